// The tick's own steps: nothing before the program runs or while it closes; the flash
// watchdog first, then the supervisors in their fixed order under one guard that ends the
// tick's remaining supervisors when one raises.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "automation/command_file/command_file_unit.h"
#include "base/state/global_state.h"

namespace vz {
namespace {

class command_tick : public ::testing::Test {
 protected:
  std::vector<int> ran;  // -1 the watchdog, then the slots' numbers
  void SetUp() override {
    set_flash_watchdog([this] { ran.push_back(-1); });
    for (int s = 0; s < int(supervisor_slot::count); ++s)
      set_supervisor(supervisor_slot(s), [this, s] { ran.push_back(s); });
  }
  void TearDown() override {
    set_flash_watchdog(nullptr);
    for (int s = 0; s < int(supervisor_slot::count); ++s) set_supervisor(supervisor_slot(s), nullptr);
    set_app_running(false);
    set_app_closing(false);
  }
};

TEST_F(command_tick, the_watchdog_then_every_supervisor_in_order_only_while_the_program_runs) {
  set_app_running(false);
  command_file_tick();
  EXPECT_TRUE(ran.empty()) << "before the program runs";
  set_app_running(true);
  set_app_closing(true);
  command_file_tick();
  EXPECT_TRUE(ran.empty()) << "while it closes";
  set_app_closing(false);
  command_file_tick();
  std::vector<int> expected{-1};
  for (int s = 0; s < int(supervisor_slot::count); ++s) expected.push_back(s);
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(int(supervisor_slot::count), 21);
  EXPECT_EQ(int(supervisor_slot::panel_docking), 20) << "the panel's docking step comes last";
}

TEST_F(command_tick, a_raising_supervisor_ends_the_rest_of_its_tick_only) {
  set_app_running(true);
  set_supervisor(supervisor_slot::pair_distance, [this] {
    ran.push_back(int(supervisor_slot::pair_distance));
    throw std::runtime_error("supervisor fault");
  });
  EXPECT_NO_THROW(command_file_tick());
  std::vector<int> expected{-1};
  for (int s = 0; s <= int(supervisor_slot::pair_distance); ++s) expected.push_back(s);
  EXPECT_EQ(ran, expected);
  ran.clear();
  command_file_tick();
  EXPECT_EQ(ran, expected) << "the next tick runs them again from the first";
}

}  // namespace
}  // namespace vz
