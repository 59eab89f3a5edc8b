#include "tests/sim/mcs51/s51_runner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <regex>
#include <sstream>
#include <stdexcept>

namespace sim::mcs51::test {
namespace {

namespace fs = std::filesystem;

// A scratch folder that goes away with the object.
class ScratchDir {
  public:
    ScratchDir() {
        std::random_device rd;
        path_ = fs::temp_directory_path() /
                ("mcs51-s51-" + std::to_string(rd()) + std::to_string(rd()));
        fs::create_directories(path_);
    }
    ~ScratchDir() {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    fs::path file(const std::string& name) const { return path_ / name; }

  private:
    fs::path path_;
};

std::string readAll(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// A hexadecimal dump line of 16 bytes: "0x10 00 01 ... 0f  text".
struct DumpLine {
    std::uint32_t address;
    std::array<std::uint8_t, 16> bytes;
};

}  // namespace

bool S51Runner::available() {
    return std::system("command -v s51 > /dev/null 2>&1") == 0;
}

S51Run S51Runner::run(const std::string& cpuType, const std::string& ihxPath,
                      const std::vector<int>& increments, bool withXram, int iramSize) {
    ScratchDir dir;
    const int iramEnd = iramSize - 1;
    {
        std::ofstream cmd(dir.file("commands"));
        cmd << "fill iram 0 " << iramEnd << " 0\n";
        cmd << "fill xram 0 0xffff 0\n";
        for (int n : increments) {
            cmd << "step " << n << "\n";
            cmd << "dump /h iram 0 " << iramEnd << " 16\n";
            cmd << "dump /h sfr 0x80 0xff 16\n";
            if (withXram) {
                cmd << "dump /h xram 0 0xffff 16\n";
            }
        }
        cmd << "quit\n";
    }
    const std::string command =
        "s51 -t " + cpuType + " -X 12M -S out=" + dir.file("serial").string() + " " + ihxPath +
        " < " + dir.file("commands").string() + " > " + dir.file("output").string() + " 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("s51 failed: " + readAll(dir.file("output")));
    }

    const std::regex stopRe(R"(^Stop at 0x([0-9a-fA-F]+): \(\d+\) stepped (\d+) ticks)");
    const std::regex dumpRe(R"(^0x([0-9a-fA-F]+)((?: [0-9a-fA-F]{2}){16}) )");
    std::vector<std::pair<std::uint16_t, std::uint64_t>> stops;
    std::vector<DumpLine> dumps;
    std::istringstream out(readAll(dir.file("output")));
    std::string line;
    while (std::getline(out, line)) {
        std::smatch m;
        if (std::regex_search(line, m, stopRe)) {
            stops.emplace_back(static_cast<std::uint16_t>(std::stoul(m[1], nullptr, 16)),
                               std::stoull(m[2]));
        } else if (std::regex_search(line, m, dumpRe)) {
            DumpLine d{static_cast<std::uint32_t>(std::stoul(m[1], nullptr, 16)), {}};
            std::istringstream bytes(m[2]);
            for (auto& b : d.bytes) {
                unsigned v = 0;
                bytes >> std::hex >> v;
                b = static_cast<std::uint8_t>(v);
            }
            dumps.push_back(d);
        }
    }
    const std::size_t iramLines = static_cast<std::size_t>(iramSize / 16);
    const std::size_t perCheckpoint = iramLines + 8 + (withXram ? 4096 : 0);
    if (stops.size() != increments.size() || dumps.size() != perCheckpoint * increments.size()) {
        throw std::runtime_error("unexpected s51 output: " +
                                 readAll(dir.file("output")).substr(0, 4000));
    }

    S51Run run;
    std::uint64_t clocks = 0;
    auto next = dumps.begin();
    for (const auto& [pc, ticks] : stops) {
        SimState s;
        s.pc = pc;
        clocks += ticks;
        s.clocks = clocks;
        for (std::size_t i = 0; i < iramLines; ++i, ++next) {
            std::copy(next->bytes.begin(), next->bytes.end(), s.iram.begin() + 16 * i);
        }
        for (std::size_t i = 0; i < 8; ++i, ++next) {
            std::copy(next->bytes.begin(), next->bytes.end(), s.sfr.begin() + 16 * i);
        }
        if (withXram) {
            s.xram.resize(0x10000);
            for (std::size_t i = 0; i < 4096; ++i, ++next) {
                std::copy(next->bytes.begin(), next->bytes.end(), s.xram.begin() + 16 * i);
            }
        }
        run.checkpoints.push_back(std::move(s));
    }
    run.serialOut = readAll(dir.file("serial"));
    return run;
}

}  // namespace sim::mcs51::test
