#pragma once
// The AT89S8253: SPI mode 1, 12 KB code in 64-byte pages, 2 KB data EEPROM in 32-byte pages,
// 64-byte user signature, user fuses, lock bits written and read back as 0 = programmed.

#include "sim/at89/at89_chip.h"

namespace sim::at89 {

class At89S8253 final : public At89Chip {
  public:
    explicit At89S8253(const ChipSettings& settings = defaultSettings(ChipKind::AT89S8253));

  private:
    FrameShape shapeOf(uint8_t opcode) const override;
    std::optional<uint8_t> answer(const Header& header, int slot) override;
    void execute(const Header& header, std::span<const uint8_t> data, Duration t) override;
    std::optional<uint8_t> enableAnswer() const override { return std::nullopt; }
    // Fuse F1 (0 = enabled) as it stands when RST rises.
    bool serialProgrammingAllowed() const override { return (fuses() & 0x01) == 0; }

    bool userSignatureWritable() const { return (fuses() & 0x04) == 0; }
    uint8_t signature(const Header& header) const;
    void programPage(Memory memory, uint32_t start, std::span<const uint8_t> data, Duration t);
    void control(uint8_t byte2, Duration t);
};

}  // namespace sim::at89
