// The walking checks' intake against a scripted walker: the walker's distances to a
// cluster of three beacons at known places locate it where it stands, a steady run of
// fixes makes the cluster the located one, misses drop it only at the third, and standing
// next to the beacon the instruction names confirms the approach once. The mirror phases,
// the confirmation walk, the straight-walk heading and the verification marks follow the
// located walker.
#include <gtest/gtest.h>

#include <cmath>

#include "base/settings/global_params.h"
#include "map/assistant/abm_walking_checks.h"
#include "map/data/submap_model.h"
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
    k = &walker_layout(kWalker);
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

// Phase 2: the turn counts from 45 degrees, where the walker still stands by the end of
// phase 1; turning after stepping away starts phase 1 again.
TEST_F(walking_checks, the_mirror_turn_counts_from_45_degrees_on_the_spot) {
  struct turn_case {
    float degrees;
    double x;
    int32_t state;
  };
  for (const turn_case c : {turn_case{44.9f, 1, 3}, turn_case{45, 1, 4}, turn_case{-60, 1, 4}, turn_case{60, 2, 2}}) {
    SCOPED_TRACE(c.degrees);
    a->window.step = 5;
    k->location_streak = 0;
    k->last_fix = {};
    k->mirror_check.state = 3;
    k->mirror_check.target = {1, 1, 1.5};
    k->mirror_check.target_value = 100;
    form->heading.last_packet = 100 + c.degrees;
    walk(c.x, 1, 4);
    EXPECT_EQ(k->mirror_check.state, c.state);
    if (c.state == 4) EXPECT_FLOAT_EQ(k->mirror_check.target_value, 100 + c.degrees);
  }
}

// Phase 3: walking on to slot beacon 1 after turning left of the phase 1 walk's line is
// the cluster as built; turning the other way means the cluster is its mirror image, which
// is reflected across the middle of slot beacons 0 and 1.
TEST_F(walking_checks, the_side_turned_to_decides_whether_the_cluster_is_mirrored) {
  for (const float turned : {30.0f, -30.0f}) {
    SCOPED_TRACE(turned);
    while (form->notice_pending()) form->show_pending_notice();
    map.notices.clear();
    view.glides.clear();
    a->window.step = 5;
    k->location_streak = 0;
    k->last_fix = {};
    tcluster_mirror_check_status& m = k->mirror_check;
    m.state = 4;
    m.start_point = {2, 3, 1.5};
    m.target = {1, 1.5, 1.5};
    m.target_value = 0;
    form->heading.last_packet = turned;
    walk(2.5, 0.8, 4);
    ASSERT_EQ(m.state, 5);
    EXPECT_TRUE(k->busy);
    ASSERT_TRUE(form->notice_pending());
    form->show_pending_notice();
    const std::string& shown = map.notices.back().line1;
    if (turned > 0) {
      EXPECT_NE(shown.find("Cluster 1 mirroring checked successfully, everything\u00a0is\u00a0ok"), std::string::npos)
          << shown;
      EXPECT_TRUE(view.glides.empty());
    } else {
      EXPECT_NE(shown.find("Cluster 1 mirroring changed successfully"), std::string::npos) << shown;
      // Beacon 1 at the origin lands where beacon 2 stood, across x = 2.
      EXPECT_NEAR(view.items[1].x, 4, 1e-4);
      EXPECT_NEAR(view.items[2].x, 0, 1e-4);
      EXPECT_NEAR(view.items[3].y, 4, 1e-4);
      EXPECT_TRUE(form->apply_flag);
      // Back for the next case.
      view.items[1] = {0, 0, 2}, view.items[2] = {4, 0, 2}, view.items[3] = {0, 4, 2};
    }
  }
}

TEST_F(walking_checks, standing_by_each_beacon_confirms_it_and_the_last_builds_the_cluster) {
  auto_build_submaps().clear(false);
  a->window.step = 6;
  form->confirm_beacon = 2;
  k->beacons[0].confirmed = true;
  // A notice still showing holds the confirmation back.
  map.fresh = true;
  walk(3.7, 0.3, 4);
  EXPECT_FALSE(k->beacons[1].confirmed);
  map.fresh = false;
  // Too far: the tolerance is a tenth of the farthest beacon, at least 0.5 m.
  walk(3.2, 0.6, 4);
  EXPECT_FALSE(k->beacons[1].confirmed);
  walk(3.7, 0.3, 4);
  EXPECT_TRUE(k->beacons[1].confirmed);
  EXPECT_EQ(form->icon_colour(2), 0x8000);
  ASSERT_TRUE(form->notice_pending());
  form->show_pending_notice();
  EXPECT_NE(map.notices.back().line1.find("Beacon n2 confirmed"), std::string::npos);
  EXPECT_EQ(a->window.step, 6);
  form->confirm_beacon = 3;
  walk(0.3, 3.7, 4);
  ASSERT_TRUE(k->all_confirmed());
  form->show_pending_notice();
  EXPECT_NE(map.notices.back().line1.find("Beacon n3 confirmed. Cluster 1 built and confirmed successfully"),
            std::string::npos)
      << map.notices.back().line1;
  EXPECT_EQ(a->window.step, 7);
  EXPECT_GT(form->hold_until, abm_now());
  EXPECT_EQ(auto_build_submaps().count(), 1);
  EXPECT_TRUE(k->solution_applied);
  // The samples so far are consumed: the located track drawn from them fades within 2 s.
  EXPECT_EQ(form->track.consumed_count, form->track.size());
  EXPECT_EQ(view.located_limits, std::vector<double>{2});
}

// A straight walk's heading: points that stray 0.1 m (RMS) from a straight line still make
// one, 0.11 m does not; the heading change is measured against the estimate.
TEST_F(walking_checks, a_straight_walk_sets_the_heading_and_measures_its_change) {
  struct walk_case {
    double stray, dx, dy;
    bool straight;
    float heading, delta;
  };
  form->heading.tracked = kWalker;
  form->walker_address = kWalker;
  for (const walk_case c : {walk_case{0.0999, 0, 1, true, 90, 90}, walk_case{0.11, -1, 0, false, 90, 0},
                            walk_case{0.0, -1, 0, true, 180, 90}, walk_case{0.05, 1, -1, true, -45, 135}}) {
    SCOPED_TRACE(c.stray);
    auto& w = form->heading.walk;
    w.clear();
    for (int i = 0; i < 12; ++i) {
      // The walker strays to one side and the other of its line (+ - - +, which leaves the
      // line's direction alone), 0.1 m a step along it.
      const double side = (i % 4 == 0 || i % 4 == 3 ? 1 : -1) * c.stray, along = 0.1 * i;
      const double x = c.dx * along - c.dy * side, y = c.dy * along + c.dx * side;
      w.push_back({{x / std::hypot(c.dx, c.dy), y / std::hypot(c.dx, c.dy), 1.5}, 1000 + i * 0.3 / 86400});
    }
    float delta = -1;
    EXPECT_EQ(walking.fit_straight_walk(*form, delta), c.straight);
    EXPECT_NEAR(std::remainder(form->heading.estimate - c.heading, 360.0f), 0, 0.5);
    EXPECT_NEAR(delta, c.delta, 0.5);
  }
}

TEST_F(walking_checks, the_verification_walk_leaves_cross_marks_where_the_walker_was_located) {
  a->window.step = 15;
  // The cluster becomes the located one at the fourth sample; the fifth marks.
  walk(1, 1, 4);
  EXPECT_TRUE(k->cross_marks.empty());
  walk(1, 1, 2);
  ASSERT_EQ(k->cross_marks.size(), 1u);
  EXPECT_NEAR(k->cross_marks[0].x, 1, 1e-3);
  // Outside the verification walk nothing is marked.
  a->window.step = 6;
  walk(2, 2, 4);
  EXPECT_EQ(k->cross_marks.size(), 1u);
}

// Standing still where two solved clusters overlap merges them: the second cluster found
// moves by the difference of the two fixes (when that is 0.1 m or more) once both stayed
// within 0.3 m for more than four samples.
TEST_F(walking_checks, standing_where_two_clusters_overlap_merges_them) {
  struct merge_case {
    double offset;
    bool merged;
  };
  const tvector_3d truth[] = {{0, 5, 2}, {4, 5, 2}, {4, 1, 2}};
  for (const merge_case c : {merge_case{0.05, false}, merge_case{0.5, true}}) {
    SCOPED_TRACE(c.offset);
    clusters().merges.clear();
    while (clusters().count() > 1) clusters().clusters.pop_back();
    // The second cluster's map stands `offset` metres east of where its beacons are.
    tabm_beacons_cluster& s2 = cluster_with({{4, truth[0]}, {5, truth[1]}, {6, truth[2]}});
    for (size_t i = 0; i < 3; ++i) {
      s2.cluster_slots[i].address = int32_t(i) + 4;
      view.items[int32_t(i) + 4] = {truth[i].x + c.offset, truth[i].y, truth[i].z};
    }
    for (tabm_beacons_cluster* kc : {k, &s2}) {
      kc->solver.has_solution = true;
      kc->solved = true;
      kc->location_streak = 0;
    }
    walking.reset(*form);
    a->window.step = 8;
    a->window.merge_cluster = k->id;
    for (int i = 0; i < 12; ++i) {
      tauto_build_map_real_distances_item sm = sample_at(2, 2.5);
      for (int32_t b = 4; b <= 6; ++b) {
        const tvector_3d& t = truth[b - 4];
        sm.distances.push_back({b, float(std::sqrt(std::pow(t.x - 2, 2) + std::pow(t.y - 2.5, 2) + 0.25)), true});
      }
      form->handle_sample(sm, false);
    }
    EXPECT_EQ(clusters().merge_exists(*k, s2), c.merged);
    if (!c.merged) {
      EXPECT_EQ(a->window.step, 8);
      EXPECT_FALSE(form->notice_pending());
      continue;
    }
    EXPECT_EQ(a->window.step, 9);
    EXPECT_NEAR(view.items[4].x, 0, 1e-3);
    EXPECT_NEAR(view.items[5].x, 4, 1e-3);
    EXPECT_NEAR(clusters().merges[0].merge_point.x, 2, 1e-3);
    EXPECT_TRUE(s2.solution_applied);
    ASSERT_TRUE(form->notice_pending());
    form->show_pending_notice();
    EXPECT_NE(map.notices.back().line1.find("Clusters 2 and 1 merged successfully"), std::string::npos);
  }
}

// Walking straight between two merged clusters measures the angle between them: each walk
// adds a measurement, and the fifth turns the unrotated cluster for good, saying by how much
// when that is more than 5 degrees.
TEST_F(walking_checks, a_straight_walk_between_merged_clusters_turns_the_unrotated_one) {
  const float skew = gparams().abm_cluster2cluster_max_angle_skew;
  gparams().abm_cluster2cluster_max_angle_skew = 10;
  tabm_beacons_cluster& other = cluster_with({{4, {0, 5, 2}}, {5, {4, 5, 2}}, {6, {4, 1, 2}}});
  clusters().set_merge_point({2, 2, 0}, *k, other);
  for (const bool last : {false, true}) {
    SCOPED_TRACE(last);
    clusters().merges[0].angle_samples.assign(last ? 4 : 0, 0.0f);
    k->rotated = false;
    k->location_streak = 0;
    k->last_fix = {};
    view.items[1] = {0, 0, 2}, view.items[2] = {4, 0, 2}, view.items[3] = {0, 4, 2};
    a->window.step = 10;
    form->heading = {};
    form->heading.tracked = kWalker;
    form->heading.previous_walk_cluster = other.id;
    // The estimate says 20 degrees; the walk goes along +x.
    form->heading.estimate = 20;
    form->heading.has_estimate = true;
    const int32_t counter = form->instruction_counter;
    for (int i = 0; i < 20 && !form->notice_pending(); ++i) {
      advance(0.25);
      walk(1 + 0.15 * i, 1.5);
    }
    ASSERT_TRUE(form->notice_pending());
    EXPECT_EQ(clusters().merges[0].angle_samples.size(), last ? 5u : 1u);
    form->show_pending_notice();
    const std::string& shown = map.notices.back().line1;
    if (!last) {
      EXPECT_NE(shown.find("Heading in cluster 1 confirmed"), std::string::npos) << shown;
      EXPECT_EQ(form->instruction_counter, counter + 1);
      EXPECT_FALSE(k->rotated);
    } else {
      EXPECT_NE(shown.find("Cluster 1 rotated successfully on 20 degrees"), std::string::npos) << shown;
      EXPECT_TRUE(k->rotated);
      EXPECT_EQ(a->window.step, 11);
    }
  }
  gparams().abm_cluster2cluster_max_angle_skew = skew;
}

}  // namespace vz::test
