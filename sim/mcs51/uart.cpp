// The serial port. Modes 1 and 3 take their bit clock from timer 1 (or timer 2 with RCLK/TCLK),
// mode 2 from the oscillator; the bit clock runs at 16 times the bit rate. Transmission starts at
// a rollover of the transmitter's divide-by-16 counter after the write to SBUF; the receiver
// resets its own divide-by-16 on a falling edge of RXD and takes each bit as the majority of the
// samples at states 7, 8 and 9. Mode 0 (shift register) only sets TI 8 cycles after a write to
// SBUF; it puts nothing on the line and receives nothing.

#include "sim/mcs51/core.h"

namespace sim::mcs51 {
namespace {

int serialMode(std::uint8_t scon) {
    return scon >> 6;
}

}  // namespace

void Core::uartReset() {
    tx_ = TxState{};
    rx_ = RxState{};
    baudHalf_ = false;
}

void Core::uartWriteSbuf(std::uint8_t value) {
    const std::uint8_t scon = sfrRaw(sfr::SCON);
    const int mode = serialMode(scon);
    if (mode == 0) {
        tx_.shiftCyclesLeft = 8;
        return;
    }
    const bool ninth = mode != 1 && (scon & sfr::kTB8) != 0;
    tx_.requestedData = static_cast<std::uint16_t>(value | (ninth ? 0x100 : 0));
    tx_.requestedBits = mode == 1 ? 8 : 9;
    tx_.requested = true;
}

void Core::uartTickCycle() {
    const std::uint8_t scon = sfrRaw(sfr::SCON);
    switch (serialMode(scon)) {
        case 0:
            if (tx_.shiftCyclesLeft > 0 && --tx_.shiftCyclesLeft == 0) {
                sfrRef(sfr::SCON) |= sfr::kTI;
            }
            break;
        case 2: {
            // Bit rate oscillator/64, or /32 with SMOD: the bit clock ticks 3 or 6 times a cycle.
            const int ticks = (sfrRaw(sfr::PCON) & sfr::kSMOD) != 0 ? 6 : 3;
            const int step = kClocksPerCycle / ticks;
            for (int k = 1; k <= ticks; ++k) {
                uartTick16(true, true, clock_ + static_cast<std::uint64_t>(step * k));
            }
            break;
        }
        default:
            break;
    }
}

void Core::uartBaudTick(bool tx, bool rx, std::uint64_t clock) {
    const int mode = serialMode(sfrRaw(sfr::SCON));
    if (mode == 1 || mode == 3) {
        uartTick16(tx, rx, clock);
    }
}

void Core::uartTick16(bool tx, bool rx, std::uint64_t clock) {
    if (tx && ++tx_.div16 == 16) {
        tx_.div16 = 0;
        uartTxRollover(clock);
    }
    if (rx) {
        uartRxSample(clock);
    }
}

void Core::uartTxRollover(std::uint64_t clock) {
    TxState& t = tx_;
    if (t.bit >= 0) {
        ++t.bit;
        if (t.bit <= t.dataBits) {
            t.level = ((t.data >> (t.bit - 1)) & 1) != 0;
            return;
        }
        if (t.bit == t.dataBits + 1) {
            // TI rises as the stop bit begins.
            t.level = true;
            sfrRef(sfr::SCON) |= sfr::kTI;
            if (onTransmit_) {
                SerialFrame frame;
                frame.data = t.data;
                frame.dataBits = t.dataBits;
                frame.start = clocksToTime(t.startClock);
                frame.bitRate = (t.dataBits + 1) * static_cast<double>(config_.crystalHz) /
                                static_cast<double>(clock - t.startClock);
                onTransmit_(frame);
            }
            return;
        }
        t.bit = -1;  // stop bit done
    }
    if (t.requested) {
        t.requested = false;
        t.data = t.requestedData;
        t.dataBits = t.requestedBits;
        t.bit = 0;
        t.level = false;
        t.startClock = clock;
    }
}

bool Core::rxdLevel(std::uint64_t clock) const {
    if ((sfrRaw(sfr::P3) & portInput_[3] & sfr::kRXD) == 0) {
        return false;
    }
    return rxLine_.idle() || rxLine_.levelAt(static_cast<double>(clock));
}

void Core::uartRxSample(std::uint64_t clock) {
    const std::uint8_t scon = sfrRaw(sfr::SCON);
    RxState& r = rx_;
    if ((scon & sfr::kREN) == 0) {
        r = RxState{};
        return;
    }
    const bool level = rxdLevel(clock);
    if (r.bit < 0) {
        if (r.lastLevel && !level) {
            r = RxState{};
            r.bit = 0;
        } else {
            rxLine_.dropBefore(static_cast<double>(clock));
        }
        r.lastLevel = level;
        return;
    }
    r.lastLevel = level;
    ++r.phase;
    if (r.phase >= 7 && r.phase <= 9 && level) {
        ++r.votes;
    }
    if (r.phase == 9) {
        const bool value = r.votes >= 2;
        r.votes = 0;
        const int dataBits = serialMode(scon) == 1 ? 8 : 9;
        if (r.bit == 0) {
            if (value) {
                r.bit = -1;  // false start: the line went back high
                return;
            }
        } else if (r.bit <= dataBits) {
            if (value) {
                r.shift = static_cast<std::uint16_t>(r.shift | 1u << (r.bit - 1));
            }
        } else {
            uartReceiveDone(value, dataBits);
            r.bit = -1;  // from the middle of the stop bit on, wait for the next falling edge
            return;
        }
    }
    if (r.phase == 16) {
        r.phase = 0;
        ++r.bit;
    }
}

void Core::uartReceiveDone(bool stopBit, int dataBits) {
    // The frame is kept only if RI is clear and, with SM2 set, the stop bit (mode 1) or the
    // ninth bit (modes 2, 3) is 1. RB8 gets that bit.
    std::uint8_t& scon = sfrRef(sfr::SCON);
    const bool rb8 = dataBits == 8 ? stopBit : (rx_.shift & 0x100) != 0;
    if ((scon & sfr::kRI) != 0 || ((scon & sfr::kSM2) != 0 && !rb8)) {
        return;
    }
    sfrRef(sfr::SBUF) = static_cast<std::uint8_t>(rx_.shift);
    scon = static_cast<std::uint8_t>((rb8 ? scon | sfr::kRB8 : scon & ~sfr::kRB8) | sfr::kRI);
}

}  // namespace sim::mcs51
