// Every one of the 256 opcodes against the MCS-51 opcode map: machine cycles, and the length the
// instruction consumes.

#include <gtest/gtest.h>

#include <vector>

#include "sim/mcs51/core.h"

namespace sim::mcs51 {
namespace {

// Rows: high nibble; columns: low nibble. A5h (undefined) is taken as one byte, one cycle.
constexpr char kCycles[16][17] = {
    "1221111111111111", "2221111111111111", "2221111111111111", "2221111111111111",
    "2212111111111111", "2212111111111111", "2212111111111111", "2222121111111111",
    "2222422222222222", "2222111111111111", "2212412222222222", "2211222222222222",
    "2211111111111111", "2211121122222222", "2222111111111111", "2222111111111111",
};
constexpr char kBytes[16][17] = {
    "1231121111111111", "3231121111111111", "3211221111111111", "3211221111111111",
    "2223221111111111", "2223221111111111", "2223221111111111", "2221232222222222",
    "2221132222222222", "3221221111111111", "2221112222222222", "2221333333333333",
    "2221121111111111", "2221131122222222", "1211121111111111", "1211121111111111",
};

// Opcodes that go somewhere else than the next instruction even with all operands zero
// (a relative jump by 0 lands on the next instruction anyway).
bool leavesSequence(int op) {
    return (op & 0x0F) == 0x01 || op == 0x02 || op == 0x12 || op == 0x22 || op == 0x32 ||
           op == 0x73;
}

TEST(OpcodeMapTest, CyclesAndLengthOfEveryOpcode) {
    constexpr std::uint16_t kAt = 0x0100;
    for (int op = 0; op < 256; ++op) {
        std::vector<std::uint8_t> code(0x200, 0x00);
        code[kAt] = static_cast<std::uint8_t>(op);
        Core core(code);
        core.setPc(kAt);
        const int cycles = core.step();
        EXPECT_EQ(cycles, kCycles[op >> 4][op & 15] - '0') << "opcode " << std::hex << op;
        if (!leavesSequence(op)) {
            EXPECT_EQ(core.pc(), kAt + (kBytes[op >> 4][op & 15] - '0'))
                << "opcode " << std::hex << op;
        }
    }
}

TEST(OpcodeMapTest, AjmpAndAcallOnEveryPage) {
    for (int page = 0; page < 8; ++page) {
        std::vector<std::uint8_t> code(0x1000, 0x00);
        code[0x0800] = static_cast<std::uint8_t>(page << 5 | 0x01);
        code[0x0801] = 0x5A;
        code[0x0802] = static_cast<std::uint8_t>(page << 5 | 0x11);
        code[0x0803] = 0x5A;
        Core core(code);
        core.setPc(0x0800);
        core.step();
        EXPECT_EQ(core.pc(), 0x0800 | page << 8 | 0x5A);
        core.setPc(0x0802);
        core.step();
        EXPECT_EQ(core.pc(), 0x0800 | page << 8 | 0x5A);
        EXPECT_EQ(core.sp(), 0x09);
        EXPECT_EQ(core.iram(0x08), 0x04);
    }
}

}  // namespace
}  // namespace sim::mcs51
