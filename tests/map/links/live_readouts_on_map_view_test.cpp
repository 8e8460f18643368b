// The stream's readouts on the map: the item of the address (made when missing) takes the
// telemetry, the fusion mode and the IMU attitude; an address outside 0..255, or no map
// view yet, reaches no item; no main window yet takes no rate.
#include "map/links/live_readouts_on_map_view.h"

#include <gtest/gtest.h>

#include <memory>

#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "support/looked_up_map_view.h"

using namespace vz;

namespace {

Tmainform* no_main_window() { return nullptr; }

class live_readouts_on_map_view_test : public testsupport::looked_up_map_view {
 protected:
  live_readouts_on_map_view readouts{&view_getter, &no_main_window};
};

TEST_F(live_readouts_on_map_view_test, the_item_of_the_address_takes_the_readouts) {
  readouts.set_item_telemetry(7, 3300, -61);
  tdrawitem_ultrasound_beacon_calc* item = view->find_device_item(7);
  ASSERT_NE(item, nullptr) << "made when missing";
  EXPECT_EQ(item->telemetry_vcc_mv, 3300);
  EXPECT_EQ(item->telemetry_rssi, -61);

  readouts.set_item_fusion_mode(7, 4, 1);
  EXPECT_EQ(item->fusion_mode, 4);
  EXPECT_EQ(item->from_kind_135, 1);

  fusion_attitude backwards;
  backwards.reverse = true;
  backwards.heading = 135;
  readouts.set_item_attitude(7, backwards);
  EXPECT_TRUE(item->imu_heading_available);
  EXPECT_TRUE(item->imu_reverse);
  EXPECT_FLOAT_EQ(item->reverse_heading, 135);

  readouts.set_item_fusion_mode(255, 2, 0);
  ASSERT_NE(view->find_device_item(255), nullptr) << "the last address counts";
  EXPECT_EQ(view->find_device_item(255)->fusion_mode, 2);

  readouts.set_system_rate(10);  // no main window yet: nothing to tell
  readouts.set_rovik_rate(5);
}

TEST_F(live_readouts_on_map_view_test, no_item_outside_the_addresses_or_without_a_view) {
  for (int32_t address : {-1, 256, 1000}) {
    SCOPED_TRACE(address);
    readouts.set_item_telemetry(address, 3300, -61);
    readouts.set_item_fusion_mode(address, 4, 1);
    readouts.set_item_attitude(address, fusion_attitude{});
    EXPECT_EQ(view->find_device_item(address), nullptr);
  }
  EXPECT_TRUE(view->device_items_in_draw_order().empty());
  hide_view();
  readouts.set_item_telemetry(7, 3300, -61);
  show_view();
  EXPECT_EQ(view->find_device_item(7), nullptr);
}

}  // namespace
