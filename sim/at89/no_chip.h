#pragma once
// An empty target socket: nothing drives MISO, so the pull-up makes it read high.

#include "sim/target.h"

namespace sim::at89 {

class NoChip final : public sim::Target {
  public:
    void drive(const TargetPins&, Duration) override {}
    bool miso() const override { return true; }
};

}  // namespace sim::at89
