// The map's position updates under the device list's rules: device 0's tracking quality
// threshold and track show mode decide the dot and the visibility of a weak fix, a mobile
// beacon's hold keeps the position it had until the hold has passed, and every fix lands
// in the device's coordinates row.
#include "map/links/map_position_rules_on_device_records.h"

#include <gtest/gtest.h>

#include <memory>

#include "base/messages/messages_list.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/robots_list.h"
#include "map/view/device_item.h"
#include "tests/devices/params/row_fixture.h"
#include "tests/map/view/map_view_fixture.h"

using namespace vz;

namespace {

trobots_list* g_list = nullptr;
trobots_list* the_list() { return g_list; }

constexpr int32_t kRovik = 7;

class map_position_rules_on_device_records_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_gui_app();
    testsupport::ensure_string_table();
    g_list = &list;
    trobot_vodudoduz_parameters& zero = *list.device(0);
    zero.active = true;
    zero.type_code = 48;
    trobot_vodudoduz_parameters& rovik = *list.device(kRovik);
    rovik.active = true;
    rovik.type_code = 57;
    devices.states[kRovik].active = devices.states[kRovik].rovik = true;
    view = std::make_unique<trobot_map_view>();
    view->links().devices = &devices;
    view->links().positions = &rules;
    view->create_map_items();
    item = view->get_or_create_device_item(kRovik, 0);
    saved_clock = messages_clock();
    messages_clock() = [this] { return now; };
  }
  void TearDown() override {
    messages_clock() = saved_clock;
    g_list = nullptr;
  }
  void set_threshold(int32_t percent, int32_t show_mode) {
    trobot_vodudoduz_parameters& zero = *list.device(0);
    ASSERT_NE(zero.rows.tracking_quality_threshold, nullptr);
    ASSERT_NE(zero.rows.track_show_mode, nullptr);
    zero.rows.tracking_quality_threshold->set_value(percent);
    zero.rows.track_show_mode->set_value(show_mode);
  }
  size_t dots() { return view->track_path()->record_count(); }

  trobots_list list;
  maptest::fake_devices devices;
  map_position_rules_on_device_records rules{&the_list, nullptr};
  std::unique_ptr<trobot_map_view> view;
  tdrawitem_ultrasound_beacon_calc* item = nullptr;
  std::function<double()> saved_clock;
  double now = 46000.5;
};

}  // namespace

// A fix below the threshold: with "High quality dots only" it leaves no dot and hides the
// item; with "Orange dots for low quality" its dot is orange and the item shows. A fix at
// the threshold is a normal one.
TEST_F(map_position_rules_on_device_records_test, a_weak_fix_follows_the_track_show_mode) {
  ASSERT_NE(item, nullptr);
  set_threshold(40, 1);
  item->update_device_position(1, 2, 0, 0, 39, kFixStream, false);
  EXPECT_TRUE(item->position_hidden);
  EXPECT_EQ(dots(), 0u);
  item->update_device_position(1.5f, 2, 0, 0, 40, kFixStream, false);
  EXPECT_FALSE(item->position_hidden);
  ASSERT_EQ(dots(), 1u);
  EXPECT_NE(view->track_path()->newest_dot()->colour, 0x0158DCu);

  set_threshold(40, 0);
  item->update_device_position(2, 2, 0, 0, 10, kFixStream, false);
  EXPECT_FALSE(item->position_hidden);
  ASSERT_EQ(dots(), 2u);
  EXPECT_EQ(view->track_path()->newest_dot()->colour, 0x0158DCu);
}

// While the hold runs the item keeps its last good position (the coordinates row still
// takes the fix); the first fix after it moves the item and clears the hold.
TEST_F(map_position_rules_on_device_records_test, the_hold_keeps_the_last_good_position_until_it_passes) {
  ASSERT_NE(item, nullptr);
  item->update_device_position(1, 1, 0, 0, 100, kFixStream, false);
  list.device(kRovik)->tracking_hold_until = now + 3.0 / 86400;
  item->update_device_position(5, 6, 0, 0, 100, kFixStream, false);
  EXPECT_FLOAT_EQ(float(item->map_position().x), 1);
  EXPECT_FLOAT_EQ(float(item->map_position().y), 1);
  const tvodudoduz_parameter_coordinates_m2* row = list.device(kRovik)->rows.coordinates;
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->x_mm, 5000);
  EXPECT_EQ(row->y_mm, 6000);

  now += 4.0 / 86400;
  item->update_device_position(5, 6, 0, 0, 100, kFixStream, false);
  EXPECT_FLOAT_EQ(float(item->map_position().x), 5);
  EXPECT_FLOAT_EQ(float(item->map_position().y), 6);
  EXPECT_EQ(list.device(kRovik)->tracking_hold_until, 0);
}

// Inertial fixes count only from a hw32 modem whose variant's high nibble is 3; the
// position outputs belong to the hw27 modem.
TEST_F(map_position_rules_on_device_records_test, the_modem_decides_inertial_fixes_and_position_outputs) {
  trobot_vodudoduz_parameters& zero = *list.device(0);
  const struct {
    uint32_t type;
    uint8_t variant;
    bool inertial, outputs;
  } cases[] = {{48, 0x30, true, false}, {48, 0x31, true, false}, {48, 0x20, false, false}, {24, 0x30, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.type) + "/" + std::to_string(c.variant));
    zero.type_code = c.type;
    zero.variant = c.variant;
    EXPECT_EQ(rules.inertial_fixes_accepted(), c.inertial);
    EXPECT_EQ(rules.position_outputs_modem(), c.outputs);
  }
  g_list = nullptr;
  EXPECT_FALSE(rules.inertial_fixes_accepted());
  EXPECT_EQ(rules.quality_threshold(), 0);
}
