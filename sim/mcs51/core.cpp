#include "sim/mcs51/core.h"

#include <algorithm>
#include <bit>
#include <stdexcept>

#include "sim/mcs51/ops.h"

namespace sim::mcs51 {
namespace {

constexpr std::uint64_t kNanosPerSecond = 1'000'000'000;

// Smallest clock count whose time is at least t.
std::uint64_t clocksAtLeast(Duration t, std::uint64_t hz) {
    if (t.count() <= 0) {
        return 0;
    }
    const auto ns = static_cast<std::uint64_t>(t.count());
    const std::uint64_t whole = ns / kNanosPerSecond * hz;
    const std::uint64_t part = ns % kNanosPerSecond * hz;  // below 1e9 * hz: no overflow
    return whole + (part + kNanosPerSecond - 1) / kNanosPerSecond;
}

}  // namespace

std::uint8_t Core::portAddr(int port) {
    if (port < 0 || port > 3) {
        throw std::out_of_range("MCS-51 port " + std::to_string(port));
    }
    return static_cast<std::uint8_t>(sfr::P0 + 0x10 * port);
}

Core::Core(std::span<const std::uint8_t> code, const CoreConfig& config)
    : code_(code),
      config_(config),
      is8052_(config.variant == Variant::i8052),
      xram_(config.xramBytes, 0) {
    if (config_.crystalHz == 0) {
        config_.crystalHz = 12'000'000;
    }
    config_.crystalHz = std::min<std::uint64_t>(config_.crystalHz, 1'000'000'000);
    reset();
}

void Core::reset() {
    sfr_.fill(0);
    for (int port = 0; port < 4; ++port) {
        sfrRef(portAddr(port)) = 0xFF;
    }
    sfrRef(sfr::SP) = 0x07;
    pc_ = 0;
    pendingIrq_ = -1;
    activeLevels_ = 0;
    irqBlocked_ = false;
    idle_ = false;
    powerDown_ = false;
    pins_ = PinSamples{};
    uartReset();
}

int Core::step() {
    if (powerDown_) {
        // The oscillator is stopped: only time passes.
        clock_ += kClocksPerCycle;
        ++cycles_;
        return 1;
    }
    const bool entering = pendingIrq_ >= 0;
    const OpInfo* info = nullptr;
    std::uint8_t op = 0;
    int n = 1;
    int effectAt = 1;
    if (entering) {
        n = 2;  // the hardware LCALL
    } else if (!idle_) {
        op = fetch();
        info = &kOpTable[op];
        n = info->cycles;
        effectAt = info->effectAtEnd ? n : 1;
    }
    // The peripherals count a cycle before the instruction takes effect in it: a timer started
    // by SETB TRx counts from the next cycle, a read of a running timer sees this cycle's count.
    // Interrupt flags are latched once per cycle and polled in the next one, so what counts at
    // the end of an instruction is the flags as they stood one cycle before its end: a flag set
    // in the last cycle of an instruction waits for the next instruction.
    std::uint8_t requests = 0;
    for (int cycle = 1; cycle <= n; ++cycle) {
        if (cycle == n) {
            requests = interruptRequests();
        }
        tickCycle();
        if (cycle == effectAt) {
            if (entering) {
                enterInterrupt();
            } else if (info != nullptr) {
                info->run(*this, op);
                ++instructions_;
            }
        }
    }
    if (pendingIrq_ < 0) {
        evaluateInterrupts(requests);
    }
    cycles_ += static_cast<std::uint64_t>(n);
    return n;
}

std::uint64_t Core::runFor(std::uint64_t machineCycles) {
    const std::uint64_t start = cycles_;
    while (cycles_ - start < machineCycles) {
        step();
    }
    return cycles_ - start;
}

void Core::runUntil(Duration t) {
    const std::uint64_t target = clocksAtLeast(t, config_.crystalHz);
    while (clock_ < target) {
        step();
    }
}

int Core::nextStepCycles() const {
    if (powerDown_ || (idle_ && pendingIrq_ < 0)) {
        return 1;
    }
    return pendingIrq_ >= 0 ? 2 : kOpTable[codeAt(pc_)].cycles;
}

void Core::runWithin(Duration t) {
    const std::uint64_t target = clocksAtLeast(t, config_.crystalHz);
    while (clock_ + static_cast<std::uint64_t>(nextStepCycles()) * kClocksPerCycle <= target) {
        step();
    }
}

void Core::holdUntil(Duration t) {
    const std::uint64_t target = clocksAtLeast(t, config_.crystalHz);
    if (target <= clock_) {
        return;
    }
    // The oscillator stood still meanwhile: a character being sent goes on where it stopped,
    // at its own bit rate, rather than stretched over the pause.
    if (tx_.bit >= 0) {
        tx_.startClock += target - clock_;
    }
    clock_ = target;
}

Duration Core::clocksToTime(std::uint64_t clocks) const {
    const std::uint64_t hz = config_.crystalHz;
    const std::uint64_t ns = clocks / hz * kNanosPerSecond + clocks % hz * kNanosPerSecond / hz;
    return Duration(static_cast<Duration::rep>(ns));
}

std::uint8_t Core::psw() const {
    const bool parity = (std::popcount(a()) & 1) != 0;
    return static_cast<std::uint8_t>((sfrRaw(sfr::PSW) & ~sfr::kP) | (parity ? sfr::kP : 0));
}

std::uint8_t Core::sfr(std::uint8_t addr) const {
    return addr == sfr::PSW ? psw() : sfrRaw(addr);
}

std::uint8_t Core::portPins(int port) const {
    const std::uint8_t addr = portAddr(port);
    auto level = static_cast<std::uint8_t>(sfrRaw(addr) & portInput_[(addr >> 4) & 3]);
    if (port == 3) {
        if (!rxdLevel(clock_)) {
            level &= static_cast<std::uint8_t>(~sfr::kRXD);
        }
        if (!tx_.level) {
            level &= static_cast<std::uint8_t>(~sfr::kTXD);
        }
    }
    return level;
}

void Core::receive(const SerialFrame& frame) {
    const auto now = static_cast<double>(clock_);
    rxLine_.dropBefore(now);  // bounded even when the program never listens
    rxLine_.add(frame, static_cast<double>(config_.crystalHz), now);
}

}  // namespace sim::mcs51
