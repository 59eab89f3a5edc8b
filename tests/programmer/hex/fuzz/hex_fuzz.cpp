// libFuzzer target for the Intel HEX reader. Checks for any input: only addresses below the
// limit and two hex digits per byte reach the sink; reading in pieces gives what reading at once
// gives; and what was loaded, written out again, loads back to the same bytes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "common/hex_to_int.h"
#include "programmer/hex/intel_hex_reader.h"
#include "programmer/hex/intel_hex_writer.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

struct Store {
    uint32_t address;
    std::string text;
    bool operator==(const Store&) const = default;
};

class CheckingSink final : public hex::HexRecordSink {
  public:
    explicit CheckingSink(uint32_t limit) : limit_(limit) {}
    void store(uint32_t address, std::string_view twoChars) override {
        Check(address < limit_);
        Check(twoChars.size() == 2 && common::IsHexText(twoChars));
        stores.push_back({address, std::string(twoChars)});
    }
    std::vector<Store> stores;

  private:
    uint32_t limit_;
};

void CheckLoad(std::string_view content, uint32_t limit, hex::MemoryKind kind) {
    const auto* data = reinterpret_cast<const uint8_t*>(content.data());
    const size_t size = content.size();

    CheckingSink whole(limit);
    const hex::LoadResult result = hex::ParseIntelHex(content, limit, kind, whole);
    Check(!result.message.empty());
    Check(result.line >= 0 && static_cast<size_t>(result.line) <= size);

    // Pieces of varying length, taken from the input itself.
    CheckingSink pieces(limit);
    hex::IntelHexReader reader(limit, kind, pieces);
    size_t at = 0;
    while (at < size) {
        const size_t length = std::min<size_t>(size - at, 1 + data[at] % 61);
        if (!reader.feed(content.substr(at, length))) {
            break;
        }
        at += length;
    }
    Check(reader.finish() == result);
    Check(pieces.stores == whole.stores);

    if (result.outcome == hex::LoadOutcome::Error || whole.stores.empty()) {
        return;
    }
    std::vector<uint8_t> memory;
    for (const Store& s : whole.stores) {
        if (s.address >= memory.size()) {
            memory.resize(s.address + 1, 0xFF);
        }
        memory[s.address] = static_cast<uint8_t>(common::HexToInt(s.text));
    }
    const std::string written = hex::WriteIntelHex(
        memory, {.recordBytes = 1 + data[0] % 200,
                 .lineEnd = (data[0] & 1) != 0 ? hex::LineEnd::Lf : hex::LineEnd::CrLf});
    CheckingSink again(limit);
    Check(hex::ParseIntelHex(written, limit, kind, again).outcome == hex::LoadOutcome::EndRecord);
    Check(again.stores.size() == memory.size());
    for (const Store& s : again.stores) {
        Check(common::HexToInt(s.text) == memory[s.address]);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view content(reinterpret_cast<const char*>(data), size);
    // The largest FLASH image, and a small memory whose end the fuzzer's records reach easily.
    CheckLoad(content, 0x3000, hex::MemoryKind::Flash);
    CheckLoad(content, size == 0 ? 0 : 16u * (data[size - 1] % 32), hex::MemoryKind::Eeprom);
    return 0;
}
