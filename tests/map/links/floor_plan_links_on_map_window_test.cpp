// The floor plans' questions on a real device list and submaps list: which devices count as
// nailed to a floor plan (active, nailed, and only while a floor plan is shown, in list
// order), and only a real beacon address moves a submap chain.
#include "map/links/floor_plan_links_on_map_window.h"

#include <gtest/gtest.h>

#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "map/view/map_view.h"
#include "map/view/polled_positions.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"
#include "tests/map/data/quiet_submaps_links.h"

namespace vz {
namespace {

trobots_list* g_list = nullptr;
trobots_list* list_of_test() { return g_list; }

struct plan_view : map_view_stand_in {
  bool shown = true;
  bool floor_plan_shown() override { return shown; }
};

class floor_plan_links_on_map_view_test : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    testsupport::ensure_string_table();
    saved_view_ = device_links().map_view;
    device_links().map_view = &view_link;
    g_list = &list;
  }
  void TearDown() override {
    g_list = nullptr;
    device_links().map_view = saved_view_;
    hold_coordinates_packs(0);
  }

  plan_view view_link;
  trobots_list list;

 private:
  map_view_link* saved_view_ = nullptr;
};

}  // namespace

TEST_F(floor_plan_links_on_map_view_test, the_nailed_devices_are_the_active_ones_while_a_plan_shows) {
  struct device_case {
    int address;
    bool active, nailed;
  };
  for (const device_case& d : {device_case{9, true, true}, device_case{3, true, true}, device_case{4, false, true},
                               device_case{5, true, false}}) {
    list.device(d.address)->active = d.active;
    list.device(d.address)->nailed_to_floorplan = d.nailed;
  }
  tfloors floors;
  map_floor_plans_on_floors_and_device_list window(floors, &list_of_test);
  EXPECT_EQ(nailed_beacon_addresses(&list), (std::vector<int>{3, 9}));
  EXPECT_EQ(window.nailed_beacons(), (std::vector<int>{3, 9}));
  view_link.shown = false;
  EXPECT_TRUE(nailed_beacon_addresses(&list).empty());
  view_link.shown = true;
  g_list = nullptr;
  EXPECT_TRUE(window.nailed_beacons().empty());
  EXPECT_TRUE(nailed_beacon_addresses(nullptr).empty());
}

TEST_F(floor_plan_links_on_map_view_test, only_a_beacon_address_moves_a_submap_chain) {
  trobot_map_view view;
  testsupport::quiet_submaps_links submap_links;
  tsubmaps_list submaps;
  submaps.set_links(&submap_links);
  floor_plan_links_on_map_view links(&list_of_test, view, submaps);
  EXPECT_TRUE(links.device_list_exists());
  // A chain move holds the position packs while the submaps settle: the sign that it ran.
  struct shift_case {
    int address;
    bool moved;
  };
  for (const shift_case& c : {shift_case{0, false}, shift_case{256 + 12, false}, shift_case{-3, false},
                              shift_case{12, true}, shift_case{255, true}}) {
    SCOPED_TRACE(c.address);
    hold_coordinates_packs(0);
    links.shift_submap_of_beacon(c.address, 10, 5);
    EXPECT_EQ(coordinates_pack_state().hold > 0, c.moved);
  }
  tvector_3d at;
  EXPECT_FALSE(links.device_map_position(12, at)) << "no map item";
  g_list = nullptr;
  EXPECT_FALSE(links.device_list_exists());
  submaps.set_links(nullptr);
}

}  // namespace vz
