// A cluster's plane carried to the map: the axis angle, the conversion of points, the merged
// track of one mobile beacon and the submap a confirmed cluster becomes.
#include <cmath>
#include <numbers>

#include "map/assistant/map_conversion.h"
#include "map/data/submap_model.h"
#include "tests/map/assistant/abm_fixture.h"

namespace vz::test {
namespace {

// Follows a cluster from its own plane to the map, starting with the bare conversion and ending
// with a submap. The conversion derives an angle, with its cosine and sine, from an origin and an
// axis point, and to_map applies them. The merged track goes through that conversion: build starts
// over with an identity one, while merge_track converts the new records with whatever is set at
// the time. The submap tests take heights from the cluster's beacons and plan positions from the
// view's items.
TEST(map_conversion, axis_point_direction_gives_the_angle_in_zero_to_360) {
  struct angle_case {
    tvector_3d origin, axis;
    float angle;
  };
  const angle_case cases[] = {
      {{0, 0, 0}, {1, 0, 0}, 0},     {{0, 0, 0}, {0, 1, 0}, 90},  {{0, 0, 0}, {-1, 0, 0}, 180},
      {{0, 0, 0}, {0, -1, 0}, 270},  {{2, 2, 0}, {3, 3, 5}, 45},  {{2, 2, 0}, {3, 1, 0}, 315},
  };
  for (const angle_case& c : cases) {
    tsimulate_map_conversion m;
    m.set_origin(float(c.origin.x), float(c.origin.y), float(c.origin.z));
    m.set_axis_point(float(c.axis.x), float(c.axis.y), float(c.axis.z));
    EXPECT_NEAR(m.angle, c.angle, 1e-4) << c.axis.x << "," << c.axis.y;
    EXPECT_NEAR(m.angle_cos, std::cos(c.angle * std::numbers::pi / 180), 1e-6);
    EXPECT_NEAR(m.angle_sin, std::sin(c.angle * std::numbers::pi / 180), 1e-6);
  }
}

// With the origin on the axis point there is no direction to measure, so the last angle stays,
// although the origin itself still moves. Only reset brings back 0 degrees and the axis point at x
// = 1.
TEST(map_conversion, an_axis_point_on_the_origin_keeps_the_angle) {
  tsimulate_map_conversion m;
  m.set_axis_point(0, 1, 0);
  ASSERT_NEAR(m.angle, 90, 1e-4);
  m.set_origin(0, 1, 0);  // now on the axis point
  EXPECT_NEAR(m.angle, 90, 1e-4);
  EXPECT_EQ(m.origin.y, 1);
  m.reset();
  EXPECT_EQ(m.angle, 0);
  EXPECT_EQ(m.axis_point.x, 1);
  EXPECT_EQ(m.angle_cos, 1);
}

TEST(map_conversion, to_map_turns_about_the_origin_then_moves_there) {
  tsimulate_map_conversion m;
  m.set_origin(10, 20, 1);
  m.set_axis_point(10, 25, 0);  // +x of the plane runs north: 90 degrees
  // Filled with 99 so that a coordinate to_map failed to write would show.
  tvector_3d out{99, 99, 99};
  // A quarter turn takes (2, 1) to (-1, 2), and adding the origin (10, 20) gives (9, 22). Height
  // is only shifted, 0.5 + 1; the axis point's different z does not tilt anything.
  m.to_map(out, {2, 1, 0.5});
  EXPECT_NEAR(out.x, 9, 1e-6);
  EXPECT_NEAR(out.y, 22, 1e-6);
  EXPECT_DOUBLE_EQ(out.z, 1.5);
}

// Only x varies, so a single number is enough to tell records apart after a merge.
tabm_track_view_record rec(int32_t mobile, uint64_t time, double x) { return {mobile, time, {x, 0, 0}}; }

TEST(map_merged, build_takes_the_three_beacons_and_the_track_in_the_map_frame) {
  tauto_build_map_merged m;
  m.conversion.set_origin(5, 5, 0);  // reset by the build
  m.track.push_back(rec(3, 1, 0));   // dropped by the build
  tabm_cluster_result r;
  r.beacons = {tabm_located_beacon{1, {0, 0, 0}}, {2, {3, 0, 0}}, {3, {1, 2, 0}}};
  r.track = {rec(40, 10, 1), rec(40, 20, 2)};
  r.counter = 7;
  EXPECT_TRUE(m.build(r));
  // The build writes to its argument too: the result's counter goes from 7 back to 0.
  EXPECT_EQ(r.counter, 0);
  ASSERT_EQ(m.beacons.size(), 3u);
  EXPECT_EQ(m.beacons[1].address, 2);
  EXPECT_EQ(m.beacons[1].position.x, 3);
  ASSERT_EQ(m.track.size(), 2u);
  EXPECT_EQ(m.track[0].position.x, 1);  // the identity conversion
  EXPECT_EQ(m.mobile_address, -1);      // nothing to compare against: no mobile beacon taken
}

TEST(map_merged, merging_an_empty_track_into_an_empty_track_takes_no_mobile_beacon) {
  tauto_build_map_merged m;
  // A null pointer is accepted together with a count of 0.
  m.merge_track(nullptr, 0);
  EXPECT_TRUE(m.track.empty());
  EXPECT_EQ(m.mobile_address, -1);
}

TEST(map_merged, merge_interleaves_by_time_converts_new_records_and_keeps_one_mobile_beacon) {
  tauto_build_map_merged m;
  // Kept records have x at ten times their time, new ones x equal to their time plus 1000 once
  // converted, so each merged x tells which list it came from and whether it was converted.
  m.track = {rec(40, 10, 100), rec(40, 20, 200), rec(41, 25, 250), rec(40, 30, 300)};
  m.conversion.set_origin(1000, 0, 0);
  // The axis point has to follow the origin to keep the angle at 0. Left at (1, 0) it would lie on
  // the other side of the origin, and the 180 degree turn would make the first record 995 instead
  // of 1005.
  m.conversion.set_axis_point(1001, 0, 0);
  const tabm_track_view_record n[] = {rec(40, 5, 5), rec(40, 20, 20), rec(41, 22, 22), rec(40, 27, 27),
                                      rec(40, 40, 40), rec(41, 50, 50)};
  m.merge_track(n, std::size(n));
  std::vector<std::pair<uint64_t, double>> got;
  for (const auto& r : m.track) got.emplace_back(r.time, r.position.x);
  // 5 first (converted); 10 kept; equal 20: the kept one; 22 and 25 of mobile beacon 41 are
  // skipped; 27 converted; 30 kept; then the rest of the new records, converted, whatever
  // their mobile beacon.
  EXPECT_EQ(got, (std::vector<std::pair<uint64_t, double>>{
                     {5, 1005}, {10, 100}, {20, 200}, {27, 1027}, {30, 300}, {40, 1040}, {50, 1050}}));
  EXPECT_EQ(m.mobile_address, 40);
}

class cluster_submap_test : public abm_test {
 protected:
  tsubmaps_list list;
};

TEST_F(cluster_submap_test, members_are_the_beacons_but_the_reference_with_their_heights) {
  tabm_beacons_cluster& c = cluster_with({{4, {0, 0, 2.5}}, {5, {3, 0, 1.25}}, {6, {1, 2, 0.5}}});
  c.reference_address = 5;
  view.items = {{4, {0, 0, 0}}, {6, {0, 4, 0}}, {5, {3, 0, 0}}};
  tsubmap* s = c.create_submap(list);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->id(), 1);
  EXPECT_EQ(s->name, "Cluster 1");
  EXPECT_TRUE(s->made_by_assistant);
  ASSERT_EQ(s->members().size(), 2u);
  EXPECT_EQ(s->members()[0].address, 4);
  EXPECT_EQ(s->members()[1].address, 6);
  // The heights are those given to cluster_with; the view's items all have z = 0 here.
  EXPECT_DOUBLE_EQ(s->members()[0].position.z, 2.5);
  EXPECT_DOUBLE_EQ(s->members()[1].position.z, 0.5);
  EXPECT_FALSE(s->members()[0].height_read_pending);
  // A second submap of the same number is refused.
  EXPECT_EQ(c.create_submap(list), nullptr);
}

// The side follows from the sign of the cross product of 1 -> 2 with 1 -> reference. For direction
// (2, 0) and reference (1, -1) it is 2 * -1 - 0 * 1 = -2, to the right, so the pair turns round to
// 2, 1. Reference (1, 1) gives +2 and (5, 0) gives 0, and both keep 1, 2.
TEST_F(cluster_submap_test, ordered_pair_runs_with_the_reference_beacon_on_its_left) {
  struct pair_case {
    const char* what;
    bool first_on_map, second_on_map, reference_on_map;
    tvector_3d reference;
    uint8_t first;
  };
  const pair_case cases[] = {
      {"reference to the right of 1 -> 2", true, true, true, {1, -1, 0}, 2},
      {"reference to the left of 1 -> 2", true, true, true, {1, 1, 0}, 1},
      {"reference on the line", true, true, true, {5, 0, 0}, 1},
      {"a member not on the map", true, false, true, {1, -1, 0}, 2},
      {"no reference on the map", false, true, false, {}, 1},
  };
  for (const pair_case& pc : cases) {
    // Each row needs its own list, as a submap whose number is already in the list would be
    // refused.
    tsubmaps_list fresh;
    SetUp();
    tabm_beacons_cluster& c = cluster_with({{1, {}}, {2, {}}, {9, {}}});
    c.reference_address = 9;
    view.items.clear();
    if (pc.first_on_map) view.items[1] = {0, 0, 0};
    if (pc.second_on_map) view.items[2] = {2, 0, 0};
    if (pc.reference_on_map) view.items[9] = pc.reference;
    tsubmap* s = c.create_submap(fresh);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->starting_beacons[0], pc.first) << pc.what;
    EXPECT_EQ(s->starting_beacons[1], pc.first == 1 ? 2 : 1) << pc.what;
    EXPECT_EQ(s->settings.trilat_start, pc.first) << pc.what;
    // Turning the pair round is expressed by the order of the beacons alone; the mirror flag stays
    // off in every row.
    EXPECT_FALSE(s->mirror);
  }
}

// Leaving out reference 8 leaves beacon 7 alone, and a pair needs two members, so both places stay
// 0.
TEST_F(cluster_submap_test, one_member_gets_no_ordered_pair) {
  tabm_beacons_cluster& c = cluster_with({{7, {}}, {8, {}}});
  c.reference_address = 8;
  view.items = {{7, {0, 0, 0}}, {8, {1, 0, 0}}};
  tsubmap* s = c.create_submap(list);
  ASSERT_NE(s, nullptr);
  ASSERT_EQ(s->members().size(), 1u);
  EXPECT_EQ(s->starting_beacons[0], 0);
  EXPECT_EQ(s->starting_beacons[1], 0);
}

}  // namespace
}  // namespace vz::test
