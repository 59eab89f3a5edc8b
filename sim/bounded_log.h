#pragma once
// A log that keeps only its newest entries, so a simulated board left running for hours keeps
// a bounded memory.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <vector>

namespace sim {

template <class T>
class BoundedLog {
  public:
    explicit BoundedLog(std::size_t capacity = 4096) : capacity_(capacity) {}

    void push(const T& entry) {
        if (capacity_ == 0) {
            ++dropped_;
            return;
        }
        if (entries_.size() == capacity_) {
            entries_.pop_front();
            ++dropped_;
        }
        entries_.push_back(entry);
    }
    void clear() {
        entries_.clear();
        dropped_ = 0;
    }

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const T& operator[](std::size_t i) const { return entries_[i]; }
    const T& back() const { return entries_.back(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    std::vector<T> entries() const { return {entries_.begin(), entries_.end()}; }
    // Entries pushed out at the front since the last clear.
    uint64_t dropped() const { return dropped_; }

  private:
    std::deque<T> entries_;
    std::size_t capacity_;
    uint64_t dropped_ = 0;
};

}  // namespace sim
