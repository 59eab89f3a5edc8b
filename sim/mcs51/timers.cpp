// Timers 0 and 1 (modes 0-3, gating, counting on T0/T1) and timer 2 of the 8052 (capture,
// auto-reload with optional up/down counting, baud-rate generator), one machine cycle at a time.

#include "sim/mcs51/core.h"

namespace sim::mcs51 {
namespace {

// One count of timer 0 or 1 in mode 0 (13 bits: TL's low 5 bits below TH), 1 (16 bits) or
// 2 (TL reloads from TH). True on overflow.
bool countTimer(std::uint8_t& tl, std::uint8_t& th, int mode) {
    switch (mode) {
        case 0: {
            const int low = (tl & 0x1F) + 1;
            tl = static_cast<std::uint8_t>((tl & 0xE0) | (low & 0x1F));
            return low == 0x20 && ++th == 0;
        }
        case 1:
            return ++tl == 0 && ++th == 0;
        default:
            if (++tl == 0) {
                tl = th;
                return true;
            }
            return false;
    }
}

}  // namespace

void Core::tickCycle() {
    const auto p3 = static_cast<std::uint8_t>(sfrRaw(sfr::P3) & portInput_[3]);
    sampleExternalInterrupts(p3);
    tickTimers01(p3);
    if (is8052_) {
        tickTimer2(static_cast<std::uint8_t>(sfrRaw(sfr::P1) & portInput_[1]));
    }
    uartTickCycle();
    clock_ += kClocksPerCycle;
}

void Core::tickTimers01(std::uint8_t p3) {
    const bool t0Pin = (p3 & sfr::kT0) != 0;
    const bool t1Pin = (p3 & sfr::kT1) != 0;
    // Counters count a high sample followed by a low one.
    const bool t0Edge = pins_.t0 && !t0Pin;
    const bool t1Edge = pins_.t1 && !t1Pin;
    pins_.t0 = t0Pin;
    pins_.t1 = t1Pin;

    const std::uint8_t tmod = sfrRaw(sfr::TMOD);
    std::uint8_t& tcon = sfrRef(sfr::TCON);
    const int mode0 = tmod & sfr::kMode;
    const int mode1 = (tmod >> 4) & sfr::kMode;
    const bool gate0 = (tmod & sfr::kGATE) == 0 || (p3 & sfr::kINT0) != 0;
    const bool gate1 = (tmod & (sfr::kGATE << 4)) == 0 || (p3 & sfr::kINT1) != 0;

    if ((tcon & sfr::kTR0) != 0 && gate0 && ((tmod & sfr::kCT) == 0 || t0Edge)) {
        std::uint8_t& tl0 = sfrRef(sfr::TL0);
        const bool overflow = mode0 == 3 ? ++tl0 == 0 : countTimer(tl0, sfrRef(sfr::TH0), mode0);
        if (overflow) {
            tcon |= sfr::kTF0;
        }
    }
    // Mode 3 splits timer 0: TH0 is an 8-bit timer run by TR1 that owns TF1. Timer 1 then
    // runs whenever it is out of its own mode 3, and its overflows only clock the serial port.
    if (mode0 == 3 && (tcon & sfr::kTR1) != 0 && ++sfrRef(sfr::TH0) == 0) {
        tcon |= sfr::kTF1;
    }
    const bool run1 = mode0 == 3 || (tcon & sfr::kTR1) != 0;
    if (mode1 != 3 && run1 && gate1 && ((tmod & (sfr::kCT << 4)) == 0 || t1Edge) &&
        countTimer(sfrRef(sfr::TL1), sfrRef(sfr::TH1), mode1)) {
        if (mode0 != 3) {
            tcon |= sfr::kTF1;
        }
        timer1Overflow(clock_ + kClocksPerCycle);
    }
}

void Core::tickTimer2(std::uint8_t p1) {
    const bool t2Pin = (p1 & sfr::kT2) != 0;
    const bool exPin = (p1 & sfr::kT2EX) != 0;
    const bool t2Edge = pins_.t2 && !t2Pin;
    const bool exEdge = pins_.t2ex && !exPin;
    pins_.t2 = t2Pin;
    pins_.t2ex = exPin;

    std::uint8_t& t2con = sfrRef(sfr::T2CON);
    if ((t2con & (sfr::kTR2 | sfr::kEXEN2)) == 0) {
        return;
    }
    const bool baud = (t2con & (sfr::kRCLK | sfr::kTCLK)) != 0;
    const bool capture = (t2con & sfr::kCPRL2) != 0;
    const bool upDown = (sfrRaw(sfr::T2MOD) & sfr::kDCEN) != 0;
    auto count = static_cast<std::uint16_t>(sfrRaw(sfr::TH2) << 8 | sfrRaw(sfr::TL2));
    auto reload = static_cast<std::uint16_t>(sfrRaw(sfr::RCAP2H) << 8 | sfrRaw(sfr::RCAP2L));

    if ((t2con & sfr::kEXEN2) != 0 && exEdge) {
        if (baud) {
            t2con |= sfr::kEXF2;
        } else if (capture) {
            reload = count;
            sfrRef(sfr::RCAP2H) = static_cast<std::uint8_t>(count >> 8);
            sfrRef(sfr::RCAP2L) = static_cast<std::uint8_t>(count);
            t2con |= sfr::kEXF2;
        } else if (!upDown) {
            count = reload;
            t2con |= sfr::kEXF2;
        }
    }
    if ((t2con & sfr::kTR2) != 0) {
        // As a timer it counts machine cycles, or oscillator/2 as a baud-rate generator.
        const bool counter = (t2con & sfr::kCT2) != 0;
        const int counts = counter ? (t2Edge ? 1 : 0) : (baud ? 6 : 1);
        for (int k = 0; k < counts; ++k) {
            if (baud) {
                if (++count == 0) {
                    count = reload;
                    const std::uint64_t at =
                        clock_ +
                        (counter ? kClocksPerCycle : static_cast<std::uint64_t>(2 * (k + 1)));
                    uartBaudTick((t2con & sfr::kTCLK) != 0, (t2con & sfr::kRCLK) != 0, at);
                }
            } else if (capture) {
                if (++count == 0) {
                    t2con |= sfr::kTF2;
                }
            } else if (upDown && !exPin) {
                // Counting down: the underflow happens at RCAP2 and reloads FFFFh.
                if (count == reload) {
                    count = 0xFFFF;
                    t2con = static_cast<std::uint8_t>((t2con | sfr::kTF2) ^ sfr::kEXF2);
                } else {
                    --count;
                }
            } else if (count == 0xFFFF) {
                count = reload;
                t2con |= sfr::kTF2;
                if (upDown) {
                    t2con ^= sfr::kEXF2;
                }
            } else {
                ++count;
            }
        }
    }
    sfrRef(sfr::TH2) = static_cast<std::uint8_t>(count >> 8);
    sfrRef(sfr::TL2) = static_cast<std::uint8_t>(count);
}

void Core::timer1Overflow(std::uint64_t clock) {
    // Timer 1 clocks the serial port through a divide-by-2 that SMOD = 1 bypasses, for each
    // direction that timer 2 does not clock (RCLK, TCLK).
    if ((sfrRaw(sfr::PCON) & sfr::kSMOD) == 0) {
        baudHalf_ = !baudHalf_;
        if (baudHalf_) {
            return;
        }
    }
    const std::uint8_t t2con = is8052_ ? sfrRaw(sfr::T2CON) : 0;
    uartBaudTick((t2con & sfr::kTCLK) == 0, (t2con & sfr::kRCLK) == 0, clock);
}

}  // namespace sim::mcs51
