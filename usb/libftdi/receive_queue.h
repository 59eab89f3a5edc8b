#pragma once
// The backend's own receive queue: the bytes taken from the chip but not yet handed to a read.
// Fixed capacity, allocated once when the device is opened; the data path allocates nothing.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace usb::libftdi {

class ReceiveQueue {
  public:
    explicit ReceiveQueue(std::size_t capacity) : bytes_(capacity) {}

    std::size_t size() const { return tail_ - head_; }
    std::size_t room() const { return bytes_.size() - size(); }

    // Appends up to room() bytes; returns how many were taken.
    std::size_t push(const uint8_t* data, std::size_t count) {
        count = std::min(count, room());
        if (count == 0) {
            return 0;
        }
        if (tail_ + count > bytes_.size()) {
            std::memmove(bytes_.data(), bytes_.data() + head_, size());
            tail_ -= head_;
            head_ = 0;
        }
        std::memcpy(bytes_.data() + tail_, data, count);
        tail_ += count;
        return count;
    }

    // Moves up to `count` of the oldest bytes to `out`; returns how many.
    std::size_t pop(uint8_t* out, std::size_t count) {
        count = std::min(count, size());
        if (count == 0) {
            return 0;
        }
        std::memcpy(out, bytes_.data() + head_, count);
        head_ += count;
        if (head_ == tail_) {
            clear();
        }
        return count;
    }

    void clear() { head_ = tail_ = 0; }

  private:
    std::vector<uint8_t> bytes_;
    std::size_t head_ = 0;
    std::size_t tail_ = 0;
};

}  // namespace usb::libftdi
