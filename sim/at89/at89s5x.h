#pragma once
// The AT89S51 and AT89S52: SPI mode 0, 256-byte code pages with a two-byte page header,
// lock modes written as levels E0-E3, signature bytes at 000, 100 and 200.

#include "sim/at89/at89_chip.h"

namespace sim::at89 {

class At89S5x : public At89Chip {
  protected:
    At89S5x(ChipKind kind, std::size_t codeSize, uint8_t deviceSignature,
            const ChipSettings& settings);

  private:
    FrameShape shapeOf(uint8_t opcode) const override;
    std::optional<uint8_t> answer(const Header& header, int slot) override;
    void execute(const Header& header, std::span<const uint8_t> data, Duration t) override;
    std::optional<uint8_t> enableAnswer() const override { return 0x69; }

    uint32_t codeAddress(const Header& header) const;
    uint32_t pageStart(const Header& header) const;
    uint8_t signature(const Header& header) const;
    void writeLockLevel(uint8_t level);

    std::size_t codeSize_;
    uint8_t deviceSignature_;
};

class At89S51 final : public At89S5x {
  public:
    explicit At89S51(const ChipSettings& settings = defaultSettings(ChipKind::AT89S51));
};

class At89S52 final : public At89S5x {
  public:
    explicit At89S52(const ChipSettings& settings = defaultSettings(ChipKind::AT89S52));
};

}  // namespace sim::at89
