// The channel panel's switches as the selected device's record keeps them: a press's result
// lands in the record with each changed switch waiting for the next ultrasound write, the
// receiver mode's change is stamped, the toggle row and the role change, and the panel
// reads all of it back.
#include "map/window/map_overlay_devices.h"

#include <gtest/gtest.h>

#include "devices/records/robots_list.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

class map_overlay_devices : public ::testing::Test {
 protected:
  map_overlay_devices() {
    testsupport::qt_core_app();
    testsupport::ensure_string_table();
  }
  trobot_vodudoduz_parameters& beacon() {
    trobot_vodudoduz_parameters& d = *list.device(12);
    d.active = true;
    d.type_code = 56;  // a newer four-head beacon
    return d;
  }
  trobots_list list;
};

TEST_F(map_overlay_devices, a_press_result_lands_in_the_record_and_reads_back_as_waiting) {
  trobot_vodudoduz_parameters& d = beacon();
  for (int i = 1; i <= 10; ++i) d.us_sensor[size_t(i)] = 1;
  sensor_device before = sensor_panel_link_on_device_list::read(d, false);
  ASSERT_TRUE(before.normal[2] && before.frozen[2]);

  // The header of channel 2: its normal and frozen switches go off together.
  sensor_press_result r;
  r.after = before;
  r.after.normal[2] = r.after.frozen[2] = false;
  r.changed = true;
  sensor_panel_link_on_device_list::store(d, r, 100);
  sensor_device after = sensor_panel_link_on_device_list::read(d, false);
  EXPECT_FALSE(after.normal[2] || after.frozen[2]);
  EXPECT_TRUE(after.normal_wait[2] && after.frozen_wait[2]);
  EXPECT_FALSE(after.normal_wait[1] || after.frozen_wait[3] || after.rx_wait[0]);
  EXPECT_FALSE(after.mode_pending);

  // A receiver mode chosen on the mode cell: one receiver channel, written 2 s later.
  r = {};
  r.after = after;
  r.after.rx_mode = 4;
  r.after.rx_channel = {false, true, false, false};
  r.changed = r.stamp_mode_change = true;
  sensor_panel_link_on_device_list::store(d, r, 100);
  after = sensor_panel_link_on_device_list::read(d, false);
  EXPECT_EQ(after.rx_mode, 4);
  EXPECT_TRUE(after.rx_channel[1] && after.rx_wait[1]);
  EXPECT_TRUE(after.mode_pending);
  EXPECT_DOUBLE_EQ(d.us_sensor_change_deadline, 102);

  // The toggle row waits as an operator change; the role flips.
  ASSERT_NE(d.rows.toggle_tx4, nullptr);
  r = {};
  r.after = after;
  r.after.toggle_row = true;
  r.after.role = 1;
  r.toggle_row_changed = r.role_changed = true;
  sensor_panel_link_on_device_list::store(d, r, 100);
  EXPECT_EQ(d.rows.toggle_tx4->value(), 1);
  EXPECT_TRUE(d.rows.toggle_tx4->modified);
  EXPECT_EQ(d.beacon_direction_mode, 1);
  EXPECT_TRUE(sensor_panel_link_on_device_list::read(d, false).toggle_row);
}

TEST_F(map_overlay_devices, a_result_that_changes_nothing_marks_nothing) {
  trobot_vodudoduz_parameters& d = beacon();
  sensor_press_result r;
  r.after = sensor_panel_link_on_device_list::read(d, false);
  r.after.normal[0] = true;  // a shown change that the press did not report
  sensor_panel_link_on_device_list::store(d, r, 100);
  const sensor_device s = sensor_panel_link_on_device_list::read(d, true);
  EXPECT_FALSE(s.normal[0] || s.normal_wait[0]);
  EXPECT_TRUE(s.busy);
  EXPECT_EQ(d.us_sensor_change_deadline, 0);
}

}  // namespace
