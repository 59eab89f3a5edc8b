// The backend choice from the environment, as the windows make it: the simulated board with the
// chip and the fault switches the environment names.

#include <gmock/gmock.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "boards/driver_choice.h"
#include "common/clock.h"
#include "sim/sim_driver.h"

namespace usb::testing {
namespace {

using ::testing::HasSubstr;

// Sets the variables for one test and removes them afterwards.
class Environment : public ::testing::Test {
  protected:
    void Set(const char* name, const char* value) {
        setenv(name, value, 1);
        names_.push_back(name);
    }
    void TearDown() override {
        for (const char* name : names_) {
            unsetenv(name);
        }
    }

  private:
    std::vector<const char*> names_;
};

TEST_F(Environment, ArmsTheSimulatedBoardsFaults) {
    Set("VORNIK_DRIVER", "sim");
    Set("VORNIK_SIM_TARGET", "AT89S52");
    Set("VORNIK_SIM_FAULT", "never-finish-write,short-read=2");
    common::ManualClock clock;
    const DriverChoice choice = ChooseDriver(clock);
    auto* simulated = dynamic_cast<sim::SimDriver*>(choice.driver.get());
    ASSERT_NE(simulated, nullptr) << choice.error;
    EXPECT_TRUE(simulated->board().faults().armed());
    EXPECT_TRUE(simulated->board().at89Chip()->settings().faults.neverFinishWrites);
}

TEST_F(Environment, RefusesFaultsItCannotArm) {
    Set("VORNIK_DRIVER", "sim");
    Set("VORNIK_SIM_TARGET", "none");
    Set("VORNIK_SIM_FAULT", "bad-cell=flash:10");
    common::ManualClock clock;
    const DriverChoice choice = ChooseDriver(clock);
    EXPECT_EQ(choice.driver, nullptr);
    EXPECT_THAT(choice.error, HasSubstr("VORNIK_SIM_FAULT: bad simulated fault"));
}

}  // namespace
}  // namespace usb::testing
