#pragma once
// A stand-in target for board tests: records every drive() with its time; MISO is a level the
// test sets, or follows the last MOSI level driven.

#include <vector>

#include "sim/target.h"

namespace sim::testing {

class RecordingTarget final : public Target {
  public:
    struct Event {
        TargetPins pins;
        Duration time;
        bool operator==(const Event&) const = default;
    };

    void drive(const TargetPins& pins, Duration t) override {
        events.push_back({pins, t});
        if (echoMosi) {
            level = pins.mosi;
        }
    }
    bool miso() const override { return level; }

    TargetPins lastPins() const { return events.empty() ? TargetPins{} : events.back().pins; }

    std::vector<Event> events;
    bool level = true;
    bool echoMosi = false;
};

}  // namespace sim::testing
