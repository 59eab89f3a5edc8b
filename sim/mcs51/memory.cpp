// Data memory as the instructions see it: SFRs with their side effects, bits, XRAM, the stack.

#include "sim/mcs51/core.h"

namespace sim::mcs51 {
namespace {

bool isPort(std::uint8_t addr) {
    return addr == sfr::P0 || addr == sfr::P1 || addr == sfr::P2 || addr == sfr::P3;
}

// SFR addresses the core implements itself; the others belong to the chip extension.
bool coreOwns(std::uint8_t addr, bool is8052) {
    switch (addr) {
        case sfr::P0:
        case sfr::SP:
        case sfr::DPL:
        case sfr::DPH:
        case sfr::PCON:
        case sfr::TCON:
        case sfr::TMOD:
        case sfr::TL0:
        case sfr::TL1:
        case sfr::TH0:
        case sfr::TH1:
        case sfr::P1:
        case sfr::SCON:
        case sfr::SBUF:
        case sfr::P2:
        case sfr::IE:
        case sfr::P3:
        case sfr::IP:
        case sfr::PSW:
        case sfr::ACC:
        case sfr::B:
            return true;
        case sfr::T2CON:
        case sfr::T2MOD:
        case sfr::RCAP2L:
        case sfr::RCAP2H:
        case sfr::TL2:
        case sfr::TH2:
            return is8052;
        default:
            return false;
    }
}

}  // namespace

std::uint8_t Core::readSfr(std::uint8_t addr) {
    if (isPort(addr)) {
        return portPins((addr - sfr::P0) >> 4);
    }
    if (addr == sfr::PSW) {
        return psw();
    }
    std::uint8_t value = 0;
    if (extension_ != nullptr && !coreOwns(addr, is8052_) && extension_->readSfr(addr, value)) {
        return value;
    }
    return sfrRaw(addr);  // SBUF: the receive buffer
}

std::uint8_t Core::readSfrLatch(std::uint8_t addr) {
    return isPort(addr) ? sfrRaw(addr) : readSfr(addr);
}

void Core::writeSfr(std::uint8_t addr, std::uint8_t value) {
    switch (addr) {
        case sfr::SBUF:
            uartWriteSbuf(value);
            return;
        case sfr::IE:
        case sfr::IP:
            // An instruction that writes IE or IP is always followed by one more instruction
            // before an interrupt is taken.
            sfrRef(addr) = value;
            irqBlocked_ = true;
            return;
        case sfr::PCON:
            sfrRef(addr) = value;
            if ((value & sfr::kPD) != 0) {
                powerDown_ = true;
            } else if ((value & sfr::kIDL) != 0) {
                idle_ = true;
            }
            return;
        default:
            break;
    }
    if (extension_ != nullptr && !coreOwns(addr, is8052_) && extension_->writeSfr(addr, value)) {
        return;
    }
    sfrRef(addr) = value;
}

bool Core::readBit(std::uint8_t bit) {
    const std::uint8_t byte =
        bit < 0x80 ? iram_[0x20 + (bit >> 3)] : readSfr(static_cast<std::uint8_t>(bit & 0xF8));
    return ((byte >> (bit & 7)) & 1) != 0;
}

bool Core::readBitLatch(std::uint8_t bit) {
    const std::uint8_t byte =
        bit < 0x80 ? iram_[0x20 + (bit >> 3)] : readSfrLatch(static_cast<std::uint8_t>(bit & 0xF8));
    return ((byte >> (bit & 7)) & 1) != 0;
}

void Core::writeBit(std::uint8_t bit, bool value) {
    const auto mask = static_cast<std::uint8_t>(1u << (bit & 7));
    if (bit < 0x80) {
        std::uint8_t& byte = iram_[0x20 + (bit >> 3)];
        byte = static_cast<std::uint8_t>(value ? byte | mask : byte & ~mask);
        return;
    }
    const auto addr = static_cast<std::uint8_t>(bit & 0xF8);
    const std::uint8_t byte = readSfrLatch(addr);
    writeSfr(addr, static_cast<std::uint8_t>(value ? byte | mask : byte & ~mask));
}

std::uint8_t Core::readXdata(std::uint16_t addr) {
    std::uint8_t value = 0xFF;
    if (extension_ != nullptr && extension_->readXdata(addr, value)) {
        return value;
    }
    return addr < xram_.size() ? xram_[addr] : 0xFF;
}

void Core::writeXdata(std::uint16_t addr, std::uint8_t value) {
    if (extension_ != nullptr && extension_->writeXdata(addr, value)) {
        return;
    }
    if (addr < xram_.size()) {
        xram_[addr] = value;
    }
}

void Core::push(std::uint8_t value) {
    const auto sp = static_cast<std::uint8_t>(sfrRaw(sfr::SP) + 1);
    sfrRef(sfr::SP) = sp;
    writeIndirect(sp, value);
}

std::uint8_t Core::pop() {
    const std::uint8_t sp = sfrRaw(sfr::SP);
    const std::uint8_t value = readIndirect(sp);
    sfrRef(sfr::SP) = static_cast<std::uint8_t>(sp - 1);
    return value;
}

}  // namespace sim::mcs51
