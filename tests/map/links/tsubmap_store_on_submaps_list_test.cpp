// The modem tree's submap rows on a real submaps list: each choice reaches its own field of
// the selected submap and reads it back, nothing is stored without a selection, a member's
// height is found only for a member of the selected submap, and the pending changes are
// applied through the submaps' devices.
#include "map/links/tsubmap_store_on_submaps_list.h"

#include <gtest/gtest.h>

#include <functional>

#include "map/data/submap_model.h"
#include "tests/map/data/submaps_fixture.h"

namespace vz {
namespace {

class tsubmap_store_on_submaps_list_test : public testsupport::quiet_submaps_test {
 protected:
  testsupport::recording_submap_devices devices;
  tsubmap_store_on_submaps_list rows{submaps, devices};
};

}  // namespace

TEST_F(tsubmap_store_on_submaps_list_test, each_choice_reaches_its_own_field_of_the_selected_submap) {
  struct choice_case {
    submap_choice which;
    int32_t value;
    std::function<int32_t(const tsubmap&)> field;
  };
  const choice_case cases[] = {
      {submap_choice::navigation_3d, 0, [](const tsubmap& s) { return int32_t(s.navigation_3d); }},
      {submap_choice::thickness_mode, 3, [](const tsubmap& s) { return s.thickness_mode; }},
      {submap_choice::use_for_z, 1, [](const tsubmap& s) { return int32_t(s.only_for_z); }},
      {submap_choice::max_range_mode, 2, [](const tsubmap& s) { return s.limitation_distances_mode; }},
      {submap_choice::measure_temperature, 1, [](const tsubmap& s) { return int32_t(s.measure_temperature); }},
      {submap_choice::temperature_source, 4, [](const tsubmap& s) { return int32_t(s.temperature_source); }},
      {submap_choice::calibrating_beacons, 5, [](const tsubmap& s) { return s.calibration_pair_index; }},
      {submap_choice::stat_beacons_visible, 0, [](const tsubmap& s) { return int32_t(s.stat_beacons_visible); }},
      {submap_choice::service_areas_visible, 0, [](const tsubmap& s) { return int32_t(s.service_areas_visible); }},
  };
  tsubmap* s = submaps.add_submap(7, false);
  submaps.select_submap(s);
  for (const choice_case& c : cases) {
    SCOPED_TRACE(int(c.which));
    std::vector<int32_t> before;
    for (const choice_case& other : cases) before.push_back(other.field(*s));
    rows.set_choice(c.which, c.value);
    EXPECT_EQ(c.field(*s), c.value);
    EXPECT_EQ(rows.choice(c.which), c.value);
    // No other choice moved with it.
    for (size_t i = 0; i < std::size(cases); ++i)
      if (cases[i].which != c.which) EXPECT_EQ(cases[i].field(*s), before[i]) << int(cases[i].which);
  }

  // Without a selection the rows read the list's defaults and store nothing.
  submaps.select_submap(nullptr);
  rows.set_choice(submap_choice::thickness_mode, 9);
  EXPECT_EQ(rows.choice(submap_choice::thickness_mode), 1);
  EXPECT_EQ(rows.choice(submap_choice::navigation_3d), 1);
  EXPECT_EQ(s->thickness_mode, 3);
  EXPECT_EQ(rows.selected(), nullptr);
  EXPECT_EQ(rows.selected_number(), -1);
  std::array<uint8_t, 4> starting{};
  std::vector<uint8_t> extra;
  EXPECT_FALSE(rows.beacon_sets(starting, extra));
}

TEST_F(tsubmap_store_on_submaps_list_test, a_height_is_read_only_for_a_member_of_the_selected_submap) {
  tsubmap* s = submaps.add_submap(3, false);
  s->add_beacon(12);
  s->find_beacon(12)->position.z = 2.5;
  tsubmap* other = submaps.add_submap(4, false);
  other->add_beacon(20);
  struct height_case {
    tsubmap* selected;
    int32_t address;
    bool found;
  };
  for (const height_case& c : {height_case{s, 12, true}, height_case{s, 20, false}, height_case{s, -1, false},
                               height_case{s, 256 + 12, false}, height_case{nullptr, 12, false}}) {
    SCOPED_TRACE(c.address);
    submaps.select_submap(c.selected);
    double metres = -9;
    EXPECT_EQ(rows.member_height(c.address, metres), c.found);
    EXPECT_EQ(metres, c.found ? 2.5 : -9);
  }
  submaps.select_submap(s);
  EXPECT_EQ(rows.selected_number(), 3);
  EXPECT_EQ(rows.selected(), &s->settings);
}

TEST_F(tsubmap_store_on_submaps_list_test, the_changes_are_applied_through_the_submaps_devices) {
  rows.apply_map_changes();
  EXPECT_EQ(devices.applies, 1);
}

}  // namespace vz
