#pragma once
// A simulated AT89 target at its pins. RST high: serial programming (programming enable
// first, then four-byte instructions and page frames); RST low: the chip runs its code flash on
// its CPU (chip_cpu.h), whose serial port is the target's side of the board's UART. The
// families (at89s5x.h, at89s8253.h) say what the instructions mean; this class does the
// framing, the programming-enable rules, the lock effects and owns memories, CPU, settings and
// counters. The first drive() is the moment the chip is put in the socket and powered.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

#include "sim/at89/chip_counters.h"
#include "sim/at89/chip_cpu.h"
#include "sim/at89/chip_kind.h"
#include "sim/at89/chip_memory.h"
#include "sim/at89/chip_settings.h"
#include "sim/at89/serial_shifter.h"
#include "sim/target.h"
#include "sim/uart_peer.h"

namespace sim::at89 {

enum class SerialState {
    Running,         // RST low
    AwaitingEnable,  // RST high, the first frame is the programming enable
    Enabled,         // programming enable accepted
    Refused,         // enable garbled, too early or serial programming disabled; until RST cycles
};

class At89Chip : public sim::Target, public sim::UartPeer {
  public:
    // Called while RST is low and modelled time passes; by default the chip's CPU runs the
    // code here, another hook replaces it. afterReset is true for the first interval after RST
    // fell (or after power-up): the program starts again at address 0.
    using RunHook =
        std::function<void(At89Chip& chip, Duration from, Duration to, bool afterReset)>;

    At89Chip(const At89Chip&) = delete;
    At89Chip& operator=(const At89Chip&) = delete;

    void drive(const TargetPins& pins, Duration t) override;
    void advanceTo(Duration t) override;
    bool miso() const override;
    // The board's supply comes (back) at t, a power-on reset: the program starts again at 0 and
    // nothing runs for the time before. Memories and RAM keep their contents.
    void powerUp(Duration t);

    // The UART: what the host sends reaches the CPU's serial port unless RST is high.
    void receiveFromHost(const UartByte& byte) override;
    void attachHost(UartToHost* host) override { cpu_.attachHost(host); }
    ChipCpu& cpu() { return cpu_; }
    const ChipCpu& cpu() const { return cpu_; }

    ChipKind kind() const { return kind_; }
    // Live settings: tests may change times and faults between instructions.
    ChipSettings& settings() { return settings_; }
    const ChipSettings& settings() const { return settings_; }
    const ChipCounters& counters() const { return counters_; }
    void resetCounters() { counters_ = {}; }

    // Memories as stored (no faults, no polling); presettable. EEPROM and user signature are
    // empty on the AT89S51/52.
    std::span<uint8_t> memory(Memory which) { return store_.bytes(which); }
    std::span<const uint8_t> memory(Memory which) const { return store_.bytes(which); }
    std::span<uint8_t> code() { return memory(Memory::Code); }
    std::span<uint8_t> eeprom() { return memory(Memory::Eeprom); }
    std::span<uint8_t> userSignature() { return memory(Memory::UserSignature); }

    // Programmed lock bits, bit 0 = LB1, bit 1 = LB2, bit 2 = LB3 (1 = programmed), whatever
    // the family's read-back encoding.
    uint8_t lockBits() const { return store_.lockBits(); }
    void setLockBits(uint8_t programmed) { store_.setLockBits(programmed); }
    // Lock mode 1 (unlocked) to 4: one more than the highest programmed lock bit.
    int lockMode() const;
    // User fuses F4..F1 in bits 3..0, 0 = enabled (meaningful on the AT89S8253).
    uint8_t fuses() const { return store_.fuses(); }
    void setFuses(uint8_t fuses) { store_.setFuses(fuses); }

    bool writeInProgress() const { return store_.writing(); }
    bool eraseInProgress() const { return store_.erasing(); }
    SerialState serialState() const { return state_; }
    // The last four bytes clocked in while RST was high, oldest first.
    std::array<uint8_t, 4> recentBytes() const;

    void setRunHook(RunHook hook) { runHook_ = std::move(hook); }
    // True while the run hook is called for the interval that RST's rise ends.
    bool resetAtEnd() const { return resetAtEnd_; }

  protected:
    struct Geometry {
        std::size_t codeSize = 0;
        std::size_t eepromSize = 0;
        std::size_t userSignatureSize = 0;
        SpiMode mode = SpiMode::Mode0;
    };
    // An instruction is a header, then data slots. A four-byte instruction has a header of
    // three bytes and one slot; a page frame has one slot per page byte.
    struct FrameShape {
        int headerBytes = 3;
        int dataBytes = 1;
    };
    using Header = std::array<uint8_t, 3>;

    At89Chip(ChipKind kind, const Geometry& geometry, const ChipSettings& settings);

    virtual FrameShape shapeOf(uint8_t opcode) const = 0;
    // What MISO carries during data slot `slot`; nullopt echoes the previous MOSI byte.
    virtual std::optional<uint8_t> answer(const Header& header, int slot) = 0;
    // The whole frame has been shifted in (data holds the slots' MOSI bytes).
    virtual void execute(const Header& header, std::span<const uint8_t> data, Duration t) = 0;
    // The answer during byte 4 of programming enable, if the family gives one.
    virtual std::optional<uint8_t> enableAnswer() const = 0;
    // Checked when RST rises: whether the chip will accept programming enable at all.
    virtual bool serialProgrammingAllowed() const { return true; }

    static bool isEnable(const Header& header) { return header[0] == 0xAC && header[1] == 0x53; }

    // Services for the families. Reads and writes over the serial interface, with erase,
    // range and lock rules: a read outside the memory gives FF; mode 3 and 4 lock code and
    // EEPROM reads to the locked-read value; mode 2 and above drop code and EEPROM writes.
    uint8_t serialRead(Memory memory, uint32_t address) const;
    // A byte (or user-signature) write of the cells, one byte write cycle; a page frame's
    // write as the family writes pages (ChipSettings::pageWrite).
    void program(std::span<const Cell> cells, Duration t);
    void programPage(std::span<const Cell> cells, Duration t);
    void chipErase(EraseScope scope, Duration t);
    bool programmingLocked() const { return lockBits() != 0; }
    bool verificationLocked() const { return (lockBits() & 0x06) != 0; }
    ChipMemory& store() { return store_; }
    const ChipMemory& store() const { return store_; }
    void countIgnoredWrite() { ++counters_.writesIgnored; }

  private:
    void onResetHigh(const TargetPins& pins, Duration t);
    void onClock(const TargetPins& pins, Duration t);
    // The MOSI level the chip takes at a sampling edge at t: garbled when the SCK phase that
    // ends there or the one before it was shorter than the chip can follow.
    bool sampledMosi(const TargetPins& pins, Duration t);
    void startWrite(std::span<const Cell> cells, Duration length, Duration t, bool oneByOne);
    uint8_t onByte(uint8_t value, Duration t);
    std::optional<uint8_t> slotAnswer(int slot);
    void completeFrame(Duration t);
    void refuse();

    ChipKind kind_;
    ChipSettings settings_;
    ChipCounters counters_;
    ChipMemory store_;
    ChipCpu cpu_;
    SerialShifter shifter_;
    RunHook runHook_;

    TargetPins pins_;
    bool powered_ = false;  // powerUp() or the first drive() has come
    Duration poweredAt_{0};
    Duration lastTime_{0};
    Duration resetHighAt_{0};
    Duration lastEdge_{0};    // the last SCK edge while RST was high (RST's rise to begin with)
    Duration phaseBefore_{};  // the SCK phase that ended at lastEdge_
    bool firstEdge_ = true;   // no SCK edge since RST rose
    SerialState state_ = SerialState::Running;
    bool serialAllowed_ = true;
    bool runFromReset_ = true;
    bool resetAtEnd_ = false;

    FrameShape shape_;
    Header header_{};
    std::array<uint8_t, 256> data_{};
    int position_ = 0;  // bytes of the current frame shifted in so far
    std::array<uint8_t, 4> recent_{0xFF, 0xFF, 0xFF, 0xFF};
};

}  // namespace sim::at89
