#pragma once
// An MCS-51 (8051/8052) CPU core with its standard peripherals: the full instruction set with
// exact machine-cycle counts, timers 0 and 1 (and timer 2 on the 8052 class), the serial port,
// the two-level interrupt system, ports P0-P3 and idle/power-down.
//
// Time: 12 oscillator clocks make one machine cycle. The core counts its own time in oscillator
// clocks from 0; holdUntil() lets time pass while the chip is held (in reset, unpowered), so the
// core's time can follow a board clock: when RST is released at board time T, call holdUntil(T)
// and reset(), then runUntil(board time) as the board's time goes on. Nothing here allocates
// while stepping.
//
// Within an instruction the peripherals count its first machine cycle before it takes effect
// (JB and JNB test their bit after all their cycles); interrupt requests are polled at the end
// of each instruction from the flags as they stood one cycle earlier.
//
// Memories: the code memory is a view owned by the caller; fetches and MOVC beyond its end read
// FFh (no external program memory on the board). Internal RAM is 128 bytes on the 8051 and 256
// on the 8052; on the 8051 an indirect access to 80h-FFh reads FFh and writes nothing. MOVX goes
// to the chip extension if it claims it, else to an XRAM of CoreConfig::xramBytes (0: none, reads
// FFh, writes dropped); @DPTR uses the 16-bit DPTR, @Ri uses P2 as the high address byte. MOVX
// does not model the external bus on P0/P2 (the port latches are left alone).

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "common/clock.h"
#include "sim/mcs51/chip_extension.h"
#include "sim/mcs51/rx_line.h"
#include "sim/mcs51/serial_frame.h"
#include "sim/mcs51/sfr_map.h"

namespace sim::mcs51 {

using Duration = common::Clock::Duration;

enum class Variant {
    i8051,  // 128 B internal RAM, timers 0 and 1 (AT89S51)
    i8052,  // 256 B internal RAM, timer 2 (AT89S52, AT89S8253)
};

struct CoreConfig {
    Variant variant = Variant::i8052;
    std::uint64_t crystalHz = 12'000'000;  // up to 1 GHz; 0 means the default
    std::size_t xramBytes = 0;             // data memory behind MOVX; 0: none
};

class Core {
  public:
    static constexpr int kClocksPerCycle = 12;
    using TransmitHandler = std::function<void(const SerialFrame&)>;

    explicit Core(std::span<const std::uint8_t> code, const CoreConfig& config = {});

    // The view must stay valid while the core runs; the caller may change the bytes behind it.
    void setCode(std::span<const std::uint8_t> code) { code_ = code; }
    // Not owned; nullptr removes it.
    void setExtension(ChipExtension* extension) { extension_ = extension; }
    const CoreConfig& config() const { return config_; }

    // --- Running -------------------------------------------------------------------------
    // The RST pin's effect: PC, SFRs and the peripherals return to their reset state; the
    // internal RAM and XRAM keep their contents (they are zero after construction).
    void reset();
    // One instruction, or the hardware call into an accepted interrupt (2 cycles), or one
    // machine cycle of idle or power-down. Returns the machine cycles it took.
    int step();
    // Steps until at least `machineCycles` have passed; returns the cycles actually run (the
    // last instruction may overshoot by up to 3).
    std::uint64_t runFor(std::uint64_t machineCycles);
    // Steps until now() >= t.
    void runUntil(Duration t);
    // Steps only instructions that end by t (the chip is reset at t: one that would still be
    // running then never completes).
    void runWithin(Duration t);
    // Time passes up to t without anything running or counting (chip held in reset).
    void holdUntil(Duration t);

    Duration now() const { return clocksToTime(clock_); }
    std::uint64_t clocks() const { return clock_; }
    std::uint64_t cycles() const { return cycles_; }  // machine cycles run since construction
    std::uint64_t instructions() const { return instructions_; }
    Duration clocksToTime(std::uint64_t clocks) const;
    bool idle() const { return idle_; }
    bool poweredDown() const { return powerDown_; }

    // --- Registers and memories (no side effects) ----------------------------------------
    std::uint16_t pc() const { return pc_; }
    void setPc(std::uint16_t pc) { pc_ = pc; }
    std::uint8_t a() const { return sfrRaw(sfr::ACC); }
    std::uint8_t b() const { return sfrRaw(sfr::B); }
    std::uint8_t sp() const { return sfrRaw(sfr::SP); }
    std::uint16_t dptr() const {
        return static_cast<std::uint16_t>(sfrRaw(sfr::DPH) << 8 | sfrRaw(sfr::DPL));
    }
    // PSW with the parity bit of A, which the core keeps up to date.
    std::uint8_t psw() const;
    // R0-R7 (n taken modulo 8) of the bank PSW selects.
    std::uint8_t r(int n) const { return iram_[regAddr(n)]; }
    // The register behind an SFR address: port latches, the receive buffer for SBUF, PSW with
    // its live parity bit. setSfr stores without side effects (no transmission starts).
    std::uint8_t sfr(std::uint8_t addr) const;
    void setSfr(std::uint8_t addr, std::uint8_t value) { sfrRef(addr) = value; }
    std::uint8_t iram(std::uint8_t addr) const { return iram_[addr]; }
    void setIram(std::uint8_t addr, std::uint8_t value) { iram_[addr] = value; }
    std::span<std::uint8_t> xram() { return xram_; }
    std::span<const std::uint8_t> xram() const { return xram_; }

    // --- Ports -----------------------------------------------------------------------------
    // Quasi-bidirectional ports: a pin is high only while its latch bit is 1 and nothing outside
    // pulls it low. setPortInput gives what the outside does (1 released, 0 pulled low; all 1
    // after construction); pins are sampled once per machine cycle for edges and counting.
    std::uint8_t portLatch(int port) const { return sfrRaw(portAddr(port)); }
    std::uint8_t portPins(int port) const;
    void setPortInput(int port, std::uint8_t levels) {
        portInput_[(portAddr(port) >> 4) & 3] = levels;
    }

    // --- Serial port -------------------------------------------------------------------------
    // Called once per transmitted frame (modes 1-3) when its stop bit begins, that is when TI
    // is set; the frame carries the start time and the bit rate the port actually ran at.
    void onTransmit(TransmitHandler handler) { onTransmit_ = std::move(handler); }
    // A sender puts a frame on RXD. The receiver samples the line at its own rate (16 times per
    // bit, majority of 3 in mid-bit), so a frame at a different rate arrives as garbage or not
    // at all, as on a real line. A frame starting in the core's past starts now; frames that
    // arrive while the chip is held in reset are the caller's to drop.
    void receive(const SerialFrame& frame);

  private:
    friend struct Ops;

    struct PinSamples {
        bool int0 = true, int1 = true, t0 = true, t1 = true, t2 = true, t2ex = true;
    };
    struct TxState {
        bool requested = false;  // SBUF written, waiting for the next bit-clock rollover
        std::uint16_t requestedData = 0;
        int requestedBits = 8;
        int bit = -1;  // -1 idle; 0 start bit, 1..dataBits data, dataBits+1 stop
        std::uint16_t data = 0;
        int dataBits = 8;
        std::uint8_t div16 = 0;
        bool level = true;  // TXD as driven by the serial port
        std::uint64_t startClock = 0;
        int shiftCyclesLeft = 0;  // mode 0
    };
    struct RxState {
        int bit = -1;  // -1: waiting for a falling edge
        std::uint8_t phase = 0;
        std::uint8_t votes = 0;
        std::uint16_t shift = 0;
        bool lastLevel = true;
    };

    // Throws std::out_of_range for a port other than 0-3.
    static std::uint8_t portAddr(int port);
    std::uint8_t sfrRaw(std::uint8_t addr) const { return sfr_[addr - 0x80]; }
    std::uint8_t& sfrRef(std::uint8_t addr) { return sfr_[addr - 0x80]; }
    std::uint8_t codeAt(std::uint16_t addr) const {
        return addr < code_.size() ? code_[addr] : 0xFF;
    }
    std::uint8_t fetch() { return codeAt(pc_++); }
    int nextStepCycles() const;  // machine cycles the next step() takes
    std::uint16_t fetch16() {
        const std::uint8_t hi = fetch();
        return static_cast<std::uint16_t>(hi << 8 | fetch());
    }

    // Memory access as the instructions see it (memory.cpp).
    std::uint8_t regAddr(int n) const {
        return static_cast<std::uint8_t>((sfrRaw(sfr::PSW) & sfr::kRS) | (n & 7));
    }
    std::uint8_t& reg(int n) { return iram_[regAddr(n)]; }
    std::uint8_t& accRef() { return sfrRef(sfr::ACC); }
    bool carry() const { return (sfrRaw(sfr::PSW) & sfr::kCY) != 0; }
    void setCarry(bool c) {
        sfrRef(sfr::PSW) =
            static_cast<std::uint8_t>((sfrRaw(sfr::PSW) & ~sfr::kCY) | (c ? sfr::kCY : 0));
    }
    std::uint8_t readDirect(std::uint8_t addr) { return addr < 0x80 ? iram_[addr] : readSfr(addr); }
    // Read-modify-write instructions read a port's latch, not its pins.
    std::uint8_t readDirectLatch(std::uint8_t addr) {
        return addr < 0x80 ? iram_[addr] : readSfrLatch(addr);
    }
    void writeDirect(std::uint8_t addr, std::uint8_t value) {
        if (addr < 0x80) {
            iram_[addr] = value;
        } else {
            writeSfr(addr, value);
        }
    }
    std::uint8_t readIndirect(std::uint8_t addr) const {
        return (addr < 0x80 || is8052_) ? iram_[addr] : 0xFF;
    }
    void writeIndirect(std::uint8_t addr, std::uint8_t value) {
        if (addr < 0x80 || is8052_) {
            iram_[addr] = value;
        }
    }
    std::uint8_t readSfr(std::uint8_t addr);
    std::uint8_t readSfrLatch(std::uint8_t addr);
    void writeSfr(std::uint8_t addr, std::uint8_t value);
    bool readBit(std::uint8_t bit);
    bool readBitLatch(std::uint8_t bit);
    void writeBit(std::uint8_t bit, bool value);
    std::uint8_t readXdata(std::uint16_t addr);
    void writeXdata(std::uint16_t addr, std::uint8_t value);
    void push(std::uint8_t value);
    std::uint8_t pop();

    // Peripherals, one machine cycle at a time (timers.cpp, uart.cpp, interrupts.cpp).
    void tickCycle();
    void sampleExternalInterrupts(std::uint8_t p3);
    void tickTimers01(std::uint8_t p3);
    void tickTimer2(std::uint8_t p1);
    void timer1Overflow(std::uint64_t clock);
    void uartBaudTick(bool tx, bool rx, std::uint64_t clock);
    void uartTick16(bool tx, bool rx, std::uint64_t clock);
    void uartTickCycle();
    void uartTxRollover(std::uint64_t clock);
    void uartRxSample(std::uint64_t clock);
    void uartReceiveDone(bool stopBit, int dataBits);
    void uartWriteSbuf(std::uint8_t value);
    void uartReset();
    bool rxdLevel(std::uint64_t clock) const;
    std::uint8_t interruptRequests() const;
    void evaluateInterrupts(std::uint8_t requests);
    void enterInterrupt();
    void returnFromInterrupt();

    std::span<const std::uint8_t> code_;
    CoreConfig config_;
    bool is8052_;
    ChipExtension* extension_ = nullptr;

    std::array<std::uint8_t, 256> iram_{};
    std::array<std::uint8_t, 128> sfr_{};
    std::vector<std::uint8_t> xram_;
    std::array<std::uint8_t, 4> portInput_{0xFF, 0xFF, 0xFF, 0xFF};
    std::uint16_t pc_ = 0;

    std::uint64_t clock_ = 0;  // oscillator clocks; start of the next machine cycle
    std::uint64_t cycles_ = 0;
    std::uint64_t instructions_ = 0;

    int pendingIrq_ = -1;            // source accepted at the end of the last instruction
    std::uint8_t activeLevels_ = 0;  // bit 0: low-priority service running, bit 1: high
    bool irqBlocked_ = false;        // RETI or an IE/IP write: one more instruction first
    bool idle_ = false;
    bool powerDown_ = false;

    PinSamples pins_;
    bool baudHalf_ = false;  // the divide-by-2 on timer 1 overflows while SMOD = 0
    TxState tx_;
    RxState rx_;
    RxLine rxLine_;
    TransmitHandler onTransmit_;
};

}  // namespace sim::mcs51
