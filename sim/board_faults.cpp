#include "sim/board_faults.h"

#include <algorithm>

namespace sim {

void BoardFaults::shortWriteAt(uint64_t nth, uint32_t bytes) {
    shortWrite_ = Short{std::max<uint64_t>(nth, 1), bytes};
}

void BoardFaults::shortReadAt(uint64_t nth, uint32_t bytes) {
    shortRead_ = Short{std::max<uint64_t>(nth, 1), bytes};
}

void BoardFaults::unplugAtByte(uint64_t nth) {
    unplugBytes_ = std::max<uint64_t>(nth, 1) - 1;
}

void BoardFaults::failCall(FtCall call, usb::FtStatus status, uint64_t nth, bool sticky) {
    callFailures_.push_back({call, status, std::max<uint64_t>(nth, 1), sticky});
}

void BoardFaults::clear() {
    *this = BoardFaults{};
}

bool BoardFaults::armed() const {
    return shortWrite_ || shortRead_ || unplugBytes_ || !callFailures_.empty();
}

std::optional<uint32_t> BoardFaults::countDown(std::optional<Short>& fault) {
    if (!fault) {
        return std::nullopt;
    }
    if (--fault->remaining > 0) {
        return std::nullopt;
    }
    const uint32_t bytes = fault->bytes;
    fault.reset();
    return bytes;
}

std::optional<uint32_t> BoardFaults::onWriteTransfer() {
    return countDown(shortWrite_);
}

std::optional<uint32_t> BoardFaults::onReadTransfer() {
    return countDown(shortRead_);
}

uint32_t BoardFaults::bytesBeforeUnplug(uint32_t count) {
    if (!unplugBytes_) {
        return count;
    }
    if (*unplugBytes_ >= count) {
        *unplugBytes_ -= count;
        return count;
    }
    const auto through = static_cast<uint32_t>(*unplugBytes_);
    unplugBytes_.reset();
    return through;
}

std::optional<usb::FtStatus> BoardFaults::onCall(FtCall call) {
    std::optional<usb::FtStatus> injected;
    for (auto it = callFailures_.begin(); it != callFailures_.end();) {
        if (it->call != call) {
            ++it;
            continue;
        }
        if (it->remaining > 1) {
            --it->remaining;
            ++it;
            continue;
        }
        if (!injected) {
            injected = it->status;
        }
        if (it->sticky) {
            it->remaining = 1;
            ++it;
        } else {
            it = callFailures_.erase(it);
        }
    }
    return injected;
}

}  // namespace sim
