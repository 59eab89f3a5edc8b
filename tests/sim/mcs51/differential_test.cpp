// The core against an independent 8051 simulator (s51 from Debian's sdcc-ucsim): the same
// program image, the same number of steps, then registers, SFRs, internal RAM, XRAM, the
// oscillator clocks used and the bytes sent through the UART must agree. The fixtures are
// built from the sources beside them by fixtures/build.sh.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/mcs51/core.h"
#include "tests/sim/mcs51/intel_hex.h"
#include "tests/sim/mcs51/s51_runner.h"

namespace sim::mcs51 {
namespace {

using test::S51Runner;

struct DiffCase {
    const char* name;
    const char* fixture;
    Variant variant;
    std::vector<int> increments;  // steps between the checkpoints
    bool withXram;
    // s51 charges a different number of cycles for the hardware call into an interrupt and
    // folds it into a step, so programs that take interrupts are compared at their end only,
    // once both have reached the final loop.
    bool stepAligned = true;
};

void PrintTo(const DiffCase& c, std::ostream* os) {
    *os << c.name;
}

const DiffCase kCases[] = {
    {"arith", "arith.ihx", Variant::i8052, {20, 300, 2000, 10000, 40000}, false},
    {"arith_8051", "arith.ihx", Variant::i8051, {20, 300, 2000, 10000, 40000}, false},
    {"alu", "alu.ihx", Variant::i8052, {5000, 100000, 300000, 400000}, true},
    {"timers", "timers.ihx", Variant::i8052, {50, 1000, 3000, 20000}, false},
    {"serial", "serial.ihx", Variant::i8052, {100, 5000, 30000}, false},
    {"interrupts", "interrupts.ihx", Variant::i8052, {60000}, false, false},
};

// The registers both simulators implement (SBUF holds different halves in each).
std::vector<std::uint8_t> comparedSfrs(Variant v) {
    std::vector<std::uint8_t> list = {sfr::P0,   sfr::SP,   sfr::DPL, sfr::DPH, sfr::TCON,
                                      sfr::TMOD, sfr::TL0,  sfr::TL1, sfr::TH0, sfr::TH1,
                                      sfr::P1,   sfr::SCON, sfr::P2,  sfr::IE,  sfr::P3,
                                      sfr::IP,   sfr::PSW,  sfr::ACC, sfr::B};
    if (v == Variant::i8052) {
        list.insert(list.end(), {sfr::T2CON, sfr::RCAP2L, sfr::RCAP2H, sfr::TL2, sfr::TH2});
    }
    return list;
}

class DifferentialTest : public ::testing::TestWithParam<DiffCase> {};

TEST_P(DifferentialTest, AgreesWithS51) {
    if (!S51Runner::available()) {
        GTEST_SKIP()
            << "s51 is not installed (Debian package sdcc-ucsim): differential test skipped";
    }
    const DiffCase& c = GetParam();
    const std::string path = std::string(MCS51_FIXTURES_DIR) + "/" + c.fixture;
    const int iramSize = c.variant == Variant::i8052 ? 256 : 128;
    const test::S51Run reference = S51Runner::run(c.variant == Variant::i8052 ? "52" : "51", path,
                                                  c.increments, c.withXram, iramSize);

    const std::vector<std::uint8_t> code = test::readIntelHex(path);
    Core core(code, {.variant = c.variant, .crystalHz = 12'000'000, .xramBytes = 0x10000});
    std::string sent;
    core.onTransmit([&sent](const SerialFrame& f) { sent += static_cast<char>(f.data); });

    for (std::size_t k = 0; k < c.increments.size(); ++k) {
        for (int i = 0; i < c.increments[k]; ++i) {
            core.step();
        }
        const test::SimState& want = reference.checkpoints[k];
        SCOPED_TRACE("checkpoint " + std::to_string(k));
        ASSERT_EQ(core.pc(), want.pc);
        if (c.stepAligned) {
            EXPECT_EQ(core.clocks(), want.clocks);
        }
        for (std::uint8_t addr : comparedSfrs(c.variant)) {
            EXPECT_EQ(core.sfr(addr), want.sfr[addr - 0x80]) << "SFR " << std::hex << int(addr);
        }
        for (int a = 0; a < iramSize; ++a) {
            ASSERT_EQ(core.iram(static_cast<std::uint8_t>(a)), want.iram[a])
                << "RAM " << std::hex << a;
        }
        if (c.withXram) {
            for (std::size_t a = 0; a < want.xram.size(); ++a) {
                ASSERT_EQ(core.xram()[a], want.xram[a]) << "XRAM " << std::hex << a;
            }
        }
    }
    EXPECT_EQ(sent, reference.serialOut);
}

INSTANTIATE_TEST_SUITE_P(Mcs51, DifferentialTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace sim::mcs51
