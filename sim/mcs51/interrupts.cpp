// The interrupt system: six sources polled in a fixed order within two priority levels (IP),
// vectored by a hardware LCALL, ended by RETI.

#include <bit>

#include "sim/mcs51/core.h"

namespace sim::mcs51 {
namespace {

// By source, in polling order: INT0, timer 0, INT1, timer 1, serial port, timer 2.
constexpr std::uint16_t kVectors[] = {0x0003, 0x000B, 0x0013, 0x001B, 0x0023, 0x002B};
constexpr std::uint8_t kLowActive = 0x01;
constexpr std::uint8_t kHighActive = 0x02;

}  // namespace

void Core::sampleExternalInterrupts(std::uint8_t p3) {
    // Edge mode (ITx = 1): a high sample followed by a low one sets IEx. Level mode: IEx is the
    // inverted pin, the outside source controls the request.
    std::uint8_t& tcon = sfrRef(sfr::TCON);
    const bool int0 = (p3 & sfr::kINT0) != 0;
    const bool int1 = (p3 & sfr::kINT1) != 0;
    if ((tcon & sfr::kIT0) != 0) {
        if (pins_.int0 && !int0) {
            tcon |= sfr::kIE0;
        }
    } else {
        tcon = static_cast<std::uint8_t>(int0 ? tcon & ~sfr::kIE0 : tcon | sfr::kIE0);
    }
    if ((tcon & sfr::kIT1) != 0) {
        if (pins_.int1 && !int1) {
            tcon |= sfr::kIE1;
        }
    } else {
        tcon = static_cast<std::uint8_t>(int1 ? tcon & ~sfr::kIE1 : tcon | sfr::kIE1);
    }
    pins_.int0 = int0;
    pins_.int1 = int1;
}

std::uint8_t Core::interruptRequests() const {
    const std::uint8_t tcon = sfrRaw(sfr::TCON);
    std::uint8_t requests = 0;
    if ((tcon & sfr::kIE0) != 0) {
        requests |= sfr::kEX0;
    }
    if ((tcon & sfr::kTF0) != 0) {
        requests |= sfr::kET0;
    }
    if ((tcon & sfr::kIE1) != 0) {
        requests |= sfr::kEX1;
    }
    if ((tcon & sfr::kTF1) != 0) {
        requests |= sfr::kET1;
    }
    if ((sfrRaw(sfr::SCON) & (sfr::kRI | sfr::kTI)) != 0) {
        requests |= sfr::kES;
    }
    if (is8052_ && (sfrRaw(sfr::T2CON) & (sfr::kTF2 | sfr::kEXF2)) != 0) {
        requests |= sfr::kET2;
    }
    return requests;
}

void Core::evaluateInterrupts(std::uint8_t requests) {
    if (irqBlocked_) {
        irqBlocked_ = false;
        return;
    }
    const std::uint8_t ie = sfrRaw(sfr::IE);
    if ((ie & sfr::kEA) == 0 || (activeLevels_ & kHighActive) != 0) {
        return;
    }
    requests &= ie;
    if (requests == 0) {
        return;
    }
    const auto high = static_cast<std::uint8_t>(requests & sfrRaw(sfr::IP));
    if (high != 0) {
        pendingIrq_ = std::countr_zero(high);
    } else if ((activeLevels_ & kLowActive) == 0) {
        pendingIrq_ = std::countr_zero(requests);
    }
}

void Core::enterInterrupt() {
    const int source = pendingIrq_;
    pendingIrq_ = -1;
    if (idle_) {
        idle_ = false;
        sfrRef(sfr::PCON) &= static_cast<std::uint8_t>(~sfr::kIDL);
    }
    const bool high = ((sfrRaw(sfr::IP) >> source) & 1) != 0;
    activeLevels_ |= high ? kHighActive : kLowActive;
    // The hardware clears the flags of edge-triggered external interrupts and of timers 0 and 1;
    // the serial port and timer 2 flags are left to the service routine.
    std::uint8_t& tcon = sfrRef(sfr::TCON);
    switch (source) {
        case 0:
            if ((tcon & sfr::kIT0) != 0) {
                tcon &= static_cast<std::uint8_t>(~sfr::kIE0);
            }
            break;
        case 1:
            tcon &= static_cast<std::uint8_t>(~sfr::kTF0);
            break;
        case 2:
            if ((tcon & sfr::kIT1) != 0) {
                tcon &= static_cast<std::uint8_t>(~sfr::kIE1);
            }
            break;
        case 3:
            tcon &= static_cast<std::uint8_t>(~sfr::kTF1);
            break;
        default:
            break;
    }
    push(static_cast<std::uint8_t>(pc_ & 0xFF));
    push(static_cast<std::uint8_t>(pc_ >> 8));
    pc_ = kVectors[source];
    irqBlocked_ = true;  // the first instruction of the service routine always runs
}

void Core::returnFromInterrupt() {
    if ((activeLevels_ & kHighActive) != 0) {
        activeLevels_ &= static_cast<std::uint8_t>(~kHighActive);
    } else {
        activeLevels_ &= static_cast<std::uint8_t>(~kLowActive);
    }
    irqBlocked_ = true;
}

}  // namespace sim::mcs51
