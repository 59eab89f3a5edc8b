#include "tests/sim/mcs51/intel_hex.h"

#include <fstream>
#include <stdexcept>

namespace sim::mcs51::test {
namespace {

int hexByte(const std::string& line, std::size_t pos) {
    if (pos + 2 > line.size()) {
        throw std::runtime_error("short HEX record: " + line);
    }
    return std::stoi(line.substr(pos, 2), nullptr, 16);
}

}  // namespace

std::vector<std::uint8_t> readIntelHex(const std::string& path) {
    std::ifstream in(path);
    if (!in) {
        throw std::runtime_error("cannot open " + path);
    }
    std::vector<std::uint8_t> image(0x10000, 0xFF);
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty()) {
            continue;
        }
        if (line[0] != ':') {
            throw std::runtime_error("not a HEX record: " + line);
        }
        const int count = hexByte(line, 1);
        const int addr = hexByte(line, 3) << 8 | hexByte(line, 5);
        const int type = hexByte(line, 7);
        int sum = count + (addr >> 8) + (addr & 0xFF) + type;
        for (int i = 0; i <= count; ++i) {
            sum += hexByte(line, 9 + 2 * i);
        }
        if ((sum & 0xFF) != 0) {
            throw std::runtime_error("bad HEX checksum: " + line);
        }
        if (type == 1) {
            break;
        }
        if (type == 0) {
            for (int i = 0; i < count; ++i) {
                image.at(static_cast<std::size_t>(addr + i) & 0xFFFF) =
                    static_cast<std::uint8_t>(hexByte(line, 9 + 2 * i));
            }
        }
    }
    return image;
}

}  // namespace sim::mcs51::test
