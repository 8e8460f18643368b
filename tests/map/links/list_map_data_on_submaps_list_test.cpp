// The selected submap as the device list reads it on a real submaps list: its facts, and
// whether its plane stands upright (its normal within about half a degree of the
// horizontal); a beacon the modem no longer lists leaves every submap, the broadcast
// address none; the listed devices other than robots become the distance table's rows.
#include "map/links/list_map_data_on_submaps_list.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "tests/map/data/submaps_fixture.h"

namespace vz {
namespace {

class list_map_data_on_submaps_list_test : public testsupport::quiet_submaps_test {
 protected:
  range_matrix table;
  list_map_data_on_submaps_list list_side{submaps, table};
};

}  // namespace

TEST_F(list_map_data_on_submaps_list_test, the_selected_submaps_facts_and_an_upright_plane) {
  EXPECT_FALSE(list_side.selected_submap().present);
  tsubmap* s = submaps.add_submap(2, false);
  s->add_beacon(11);
  s->add_beacon(12);
  s->limitation_distances_mode = 2;
  submaps.select_submap(s);
  const selected_submap_facts facts = list_side.selected_submap();
  EXPECT_TRUE(facts.present);
  EXPECT_EQ(facts.members, 2);
  EXPECT_EQ(facts.limitation_mode, 2);
  EXPECT_FALSE(facts.plane_vertical);

  // The normal's height is cos(roll) (radians): upright below 0.01.
  const double limit = std::acos(0.01), degree = std::numbers::pi / 180;
  struct roll_case {
    double roll;
    bool upright;
  };
  for (const roll_case& c : {roll_case{0, false}, roll_case{45 * degree, false}, roll_case{limit - 0.05 * degree, false},
                             roll_case{limit + 0.05 * degree, true}, roll_case{90 * degree, true},
                             roll_case{-90 * degree, true}}) {
    SCOPED_TRACE(c.roll);
    s->settings.roll = decltype(s->settings.roll)(c.roll);
    EXPECT_EQ(list_side.selected_submap().plane_vertical, c.upright);
  }
}

TEST_F(list_map_data_on_submaps_list_test,
       a_beacon_leaves_every_submap_and_the_listed_devices_make_the_rows) {
  tsubmap* a = submaps.add_submap(1, false);
  tsubmap* b = submaps.add_submap(2, false);
  for (tsubmap* s : {a, b}) {
    s->add_beacon(7);
    s->add_beacon(254);
  }
  list_side.remove_beacon_everywhere(7);
  list_side.remove_beacon_everywhere(255);
  list_side.remove_beacon_everywhere(-1);
  list_side.remove_beacon_everywhere(256 + 254);
  for (tsubmap* s : {a, b}) {
    EXPECT_FALSE(s->has_beacon(7));
    EXPECT_TRUE(s->has_beacon(254));
  }
  list_side.remove_beacon_everywhere(254);
  EXPECT_FALSE(a->has_beacon(254));

  list_side.devices_listed({{.address = 4, .robot = false}, {.address = 9, .robot = true}});
  EXPECT_GE(table.find_row(4, 0), 0);
  EXPECT_LT(table.find_row(9, 0), 0) << "a robot gets no row of its own";
}

}  // namespace vz
