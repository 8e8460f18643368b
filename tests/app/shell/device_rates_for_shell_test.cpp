// Device 0's rate rows as the status bar's rates fill them: the system rate's value, the
// mobile beacons' rate with its no-data state, and the fix-rate row that shows no value at
// all while its channel has no result; the location update mode that hides the rate texts.
#include "app/shell/device_rates_for_shell.h"

#include <gtest/gtest.h>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

using namespace vz;

namespace {

trobots_list* g_list = nullptr;
trobots_list* current_list() { return g_list; }

struct device0_rates : ::testing::Test {
  void SetUp() override { g_list = &list; }
  void TearDown() override { g_list = nullptr; }
  trobots_list list;
  device0_rate_rows rates{&current_list};
  tdevice_rows& rows() { return list.device0()->rows; }
};

}  // namespace

TEST_F(device0_rates, the_system_and_rovik_rates_reach_device_0s_rows) {
  ASSERT_NE(rows().system_update_rate, nullptr);
  rates.set_system_rate_row(12.5);
  EXPECT_DOUBLE_EQ(rows().system_update_rate->value(), 12.5);
  EXPECT_FALSE(rows().system_update_rate->no_data);

  rates.set_rovik_rate_row(9.8, false);
  EXPECT_DOUBLE_EQ(rows().rovik_update_rate->value(), 9.8);
  EXPECT_FALSE(rows().rovik_update_rate->no_data);
  rates.set_rovik_rate_row(0, true);
  EXPECT_TRUE(rows().rovik_update_rate->no_data);
  EXPECT_DOUBLE_EQ(rows().rovik_update_rate->value(), 9.8) << "the last rate kept";
}

TEST_F(device0_rates, the_fix_rate_row_shows_a_value_only_with_a_result) {
  rates.show_rovik_fix_rate_row(false, 0);
  EXPECT_EQ(rows().rovik_update_rate->grid_value_text(), "");
  rates.show_rovik_fix_rate_row(true, 19.6);
  EXPECT_TRUE(rows().rovik_update_rate->value_known);
  EXPECT_FALSE(rows().rovik_update_rate->no_data);
  EXPECT_DOUBLE_EQ(rows().rovik_update_rate->value(), 19.6);
  EXPECT_NE(rows().rovik_update_rate->grid_value_text(), "");
}

TEST_F(device0_rates, the_location_update_mode_is_device_0s_row) {
  rows().location_update_mode->set_value(1);
  EXPECT_EQ(rates.location_update_mode(), 1);
  rows().location_update_mode->set_value(0);
  EXPECT_EQ(rates.location_update_mode(), 0);
  g_list = nullptr;
  EXPECT_EQ(rates.location_update_mode(), std::nullopt) << "no device list";
  rates.set_system_rate_row(5);  // nothing to fill, nothing breaks
}
