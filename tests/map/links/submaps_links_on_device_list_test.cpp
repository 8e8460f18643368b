// The device list and the map view under the submaps: selecting a submap selects one of its
// present non-robot members (unless the selected device is a member or a robot), brings the
// members on top of the map, names its pairs in the modem's calibrating row and asks for
// the modem's router block; the facts the submaps read of each device.
#include "map/links/submaps_links_on_device_list.h"

#include <gtest/gtest.h>

#include "base/state/global_state.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/robots_list.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }
trobot_map_view* the_view = nullptr;
trobot_map_view* view_of_test() { return the_view; }

constexpr uint8_t kModem = 48, kBeacon = 30, kRovik = 31, kRobot = 38;

class submaps_links_on_device_list_test : public ::testing::Test {
 protected:
  submaps_links_on_device_list_test() {
    testsupport::qt_core_app();
    testsupport::ensure_string_table();
    the_list = &list;
    the_view = &view;
    submaps.set_links(&links);
    place(0, kModem);
    for (uint8_t a : {5, 9, 20}) place(a, kBeacon);
    place(3, kRobot);
    for (uint8_t a : {9, 20, 5}) view.get_or_create_device_item(a, 0);  // a non-member drawn last
  }
  ~submaps_links_on_device_list_test() override {
    submaps.set_links(nullptr);
    the_list = nullptr;
    the_view = nullptr;
  }
  void place(uint8_t address, uint8_t type) {
    trobot_vodudoduz_parameters& d = address == 0 ? *list.device0() : *list.device(address);
    d.active = true;
    d.type_code = type;
  }
  int32_t selected() { return links.selected_device(); }
  // Whether the selection asked for the router block: with the program running and no
  // port, an asked write is refused for the port, a write not asked leaves the earlier
  // refusal standing.
  template <class F>
  bool router_asked(F&& select) {
    set_app_running(false);
    write_router_params(*list.device0(), false, false);
    set_app_running(true);
    select();
    set_app_running(false);
    return router_write_refusal() == "port not opened";
  }

  trobots_list list;
  trobot_map_view view;
  tsubmaps_list submaps;
  submaps_links_on_device_list links{&list_of_test, &view_of_test};
};

TEST_F(submaps_links_on_device_list_test, a_selected_submap_brings_a_member_its_pairs_and_the_router_block) {
  tsubmap* s = submaps.add_submap(7, false);
  for (uint8_t a : {20, 9}) s->add_beacon(a);
  list.set_selected_device(list.device(5));

  EXPECT_TRUE(router_asked([&] { submaps.select_submap(s); })) << "over a modem the router block is asked for";
  EXPECT_EQ(selected(), 9) << "the lowest member replaces a device outside the submap";
  const std::vector<tdrawitem_ultrasound_beacon_calc*> order = view.device_items_in_draw_order();
  ASSERT_EQ(order.size(), 3u);
  EXPECT_EQ(order[0]->address(), 5) << "the members come on top of the others";
  EXPECT_EQ(list.list_rows().calibrating_beacons_values.caption(0), "n020, n009");

  // A member or a robot stays selected.
  for (uint8_t keep : {20, 3}) {
    list.set_selected_device(list.device(keep));
    submaps.select_submap(s);
    EXPECT_EQ(selected(), keep);
  }
}

TEST_F(submaps_links_on_device_list_test, no_router_block_unless_device0_is_a_modem_and_no_member_no_selection) {
  place(0, kBeacon);
  tsubmap* s = submaps.add_submap(7, false);
  s->add_beacon(40);  // not in the list
  list.set_selected_device(list.device(5));
  EXPECT_FALSE(router_asked([&] { submaps.select_submap(s); }));
  EXPECT_EQ(selected(), -1) << "no present member: nothing is selected";

  // Without a device list the selection only reaches the distance table.
  the_list = nullptr;
  submaps.select_submap(s);
  EXPECT_FALSE(links.devices_exist());
  EXPECT_EQ(links.selected_device(), -1);
}

TEST_F(submaps_links_on_device_list_test, each_device_is_told_by_its_record) {
  place(11, kRovik);
  list.device(12)->type_code = kBeacon;  // not active
  list.device(20)->sleeping = true;
  struct row {
    uint8_t address;
    bool present, robot, sleeping, beacon, rovik;
  };
  for (const row& r : std::initializer_list<row>{{5, true, false, false, true, false},
                                                 {20, true, false, true, true, false},
                                                 {11, true, false, false, false, true},
                                                 {3, true, true, false, false, false},
                                                 {12, false, false, false, false, false},
                                                 {77, false, false, false, false, false}}) {
    const submaps_links::device_facts f = links.device(r.address);
    EXPECT_EQ(f.present, r.present) << int(r.address);
    EXPECT_EQ(f.robot, r.robot) << int(r.address);
    EXPECT_EQ(f.sleeping, r.sleeping) << int(r.address);
    EXPECT_EQ(f.beacon, r.beacon) << int(r.address);
    EXPECT_EQ(f.rovik, r.rovik) << int(r.address);
  }
  list.set_selected_device(list.device(11));
  EXPECT_TRUE(links.selected_is_rovik());

  view.get_or_create_device_item(9, 0)->set_map_position({1.5, -2, 0.75});
  tvector_3d at{};
  ASSERT_TRUE(links.map_position(9, at));
  EXPECT_DOUBLE_EQ(at.x, 1.5);
  EXPECT_DOUBLE_EQ(at.z, 0.75);
  EXPECT_FALSE(links.map_position(11, at)) << "no map item";
}

}  // namespace
