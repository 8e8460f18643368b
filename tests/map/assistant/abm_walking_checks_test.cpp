// The walking checks' intake against a scripted walker: the walker's distances to a
// cluster of three beacons at known places locate it where it stands, a steady run of
// fixes makes the cluster the located one, misses drop it only at the third, and standing
// next to the beacon the instruction names confirms the approach once.
#include <gtest/gtest.h>

#include <cmath>

#include "base/settings/global_params.h"
#include "map/assistant/abm_walking_checks.h"
#include "tests/map/assistant/abm_form_fixture.h"

namespace vz::test {
namespace {

constexpr int32_t kWalker = 40;

class walking_checks : public abm_form_test {
 protected:
  void SetUp() override {
    abm_form_test::SetUp();
    gparams().abm_default_rovik_height = 1.5f;
    form->links.checks = &walking;
    // The layout the walker moves in: beacons 1, 2, 3 at 2 m height, the walker's item.
    k = &cluster_with({{1, {0, 0, 2}}, {2, {4, 0, 2}}, {3, {0, 4, 2}}});
    for (size_t i = 0; i < 3; ++i) k->cluster_slots[i].address = int32_t(i) + 1;
    k->solver.has_solution = true;
    view.items[1] = {0, 0, 2};
    view.items[2] = {4, 0, 2};
    view.items[3] = {0, 4, 2};
    view.items[kWalker] = {10, 10, 1.5};
  }
  // What the walker at (x, y) measures to each beacon; `without` leaves a beacon out.
  tauto_build_map_real_distances_item sample_at(double x, double y, int32_t without = 0) {
    tauto_build_map_real_distances_item s;
    s.mobile_address = kWalker;
    s.time = ++time_ms;
    for (int32_t a = 1; a <= 3; ++a) {
      if (a == without) continue;
      const tvector_3d& b = view.items[a];
      const double d = std::sqrt((b.x - x) * (b.x - x) + (b.y - y) * (b.y - y) + (b.z - 1.5) * (b.z - 1.5));
      s.distances.push_back({a, float(d), true});
    }
    return s;
  }
  void walk(double x, double y, int times = 1, int32_t without = 0) {
    for (int i = 0; i < times; ++i) form->handle_sample(sample_at(x, y, without), false);
  }

  tabm_walking_checks walking;
  tabm_beacons_cluster* k = nullptr;
  uint64_t time_ms = 0;
};

}  // namespace

TEST_F(walking_checks, the_walker_is_located_where_it_stands_on_the_clusters_side) {
  struct spot {
    double x, y;
  };
  for (const spot s : {spot{1, 1}, spot{2.5, 3}, spot{3.9, 0.4}}) {
    tsimulate_record_track_item r = make_track_record(sample_at(s.x, s.y), 1.5);
    tvector_3d p;
    ASSERT_TRUE(walking.locate_in_cluster(*form, r, p, false, *k)) << s.x << " " << s.y;
    EXPECT_NEAR(p.x, s.x, 1e-3);
    EXPECT_NEAR(p.y, s.y, 1e-3);
    EXPECT_NEAR(p.z, 1.5, 1e-6);
  }
  // Without the distance to slot beacon 1, or without a solution, there is no fix.
  tvector_3d p;
  EXPECT_FALSE(walking.locate_in_cluster(*form, make_track_record(sample_at(1, 1, 2), 1.5), p, false, *k));
  k->solver.has_solution = false;
  EXPECT_FALSE(walking.locate_in_cluster(*form, make_track_record(sample_at(1, 1), 1.5), p, false, *k));
}

TEST_F(walking_checks, a_steady_run_locates_the_cluster_and_the_third_miss_drops_it) {
  // The first fix is a jump from nowhere; three steady ones after it locate the cluster.
  walk(1, 1, 3);
  EXPECT_EQ(k->location_streak, 2);
  EXPECT_EQ(walking.located_index, -1);
  walk(1.1, 1, 1);
  EXPECT_EQ(k->location_streak, 3);
  ASSERT_EQ(walking.located_index, 0);
  ASSERT_FALSE(form->track.items.empty());
  EXPECT_EQ(form->track.items.back().cluster_id, k->id);
  EXPECT_NEAR(form->track.items.back().fix_second.x, 1.1, 1e-3);
  EXPECT_NEAR(walking.last_located.y, 1, 1e-3);
  // A jump of half a metre starts the streak over, the cluster stays located.
  walk(1.7, 1, 1);
  EXPECT_EQ(k->location_streak, 0);
  EXPECT_EQ(walking.located_index, 0);
  // Samples without slot beacon 1's distance miss: two are survived, the third drops it.
  walk(1.7, 1, 2, 2);
  EXPECT_EQ(walking.located_index, 0);
  walk(1.7, 1, 1, 2);
  EXPECT_EQ(walking.located_index, -1);
}

TEST_F(walking_checks, three_samples_next_to_the_beacon_to_approach_confirm_it_once) {
  clusters().current_cluster = k->id;
  form->approach_beacon = 2;
  // Too far (1 m away) and an impossible distance (shorter than the height difference)
  // count nothing.
  walk(5, 0, 3);
  tauto_build_map_real_distances_item below;
  below.mobile_address = kWalker;
  below.distances.push_back({2, 0.3f, true});
  for (int i = 0; i < 3; ++i) form->handle_sample(below, false);
  EXPECT_EQ(walking.approach_count, 0);
  EXPECT_FALSE(k->beacons[1].approached);
  walk(4.3, 0.2, 2);
  EXPECT_FALSE(k->beacons[1].approached);
  walk(4.3, 0.2, 1);
  EXPECT_TRUE(k->beacons[1].approached);
  ASSERT_TRUE(form->notice_pending());
  form->show_pending_notice();
  ASSERT_FALSE(map.notices.empty());
  EXPECT_NE(map.notices.back().line1.find("Moved close to beacon n2 successfully"), std::string::npos);
  const size_t shown = map.notices.size();
  walk(4.3, 0.2, 2);
  EXPECT_FALSE(form->notice_pending());
  EXPECT_EQ(map.notices.size(), shown);
  EXPECT_FALSE(k->solution_pending_check);
  // Another beacon to approach starts its own count; the last one completes the cluster.
  form->approach_beacon = 1;
  k->beacons[2].approached = true;
  walk(0.2, 0.2, 2);
  EXPECT_EQ(walking.approach_count, 2);
  walk(0.2, 0.2, 1);
  EXPECT_TRUE(k->beacons[0].approached);
  EXPECT_TRUE(k->solution_pending_check);
}

}  // namespace vz::test
