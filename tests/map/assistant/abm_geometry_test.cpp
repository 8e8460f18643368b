// Clusters turned, reflected and merged into one map, the heading measurements where two
// clusters meet, and where a beacon dragged during the build ends up.
#include <gmock/gmock.h>

#include <cmath>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "map/assistant/abm_geometry.h"
#include "map/data/submap_model.h"
#include "tests/map/assistant/abm_fixture.h"

namespace vz::test {
namespace {

// Checks cluster geometry by comparing points before and after an operation. A solved cluster
// stores the same three points in its beacons, solution, track, map items and submap polygon, and
// a snapshot reads them back in a fixed order, so a place the model forgot to move shows up at its
// index. Heading measurements need a merge record for the pair first, and then turn the measured
// cluster about its merge point. The drag tests start from three fixed clusters and follow which
// one ends up with the beacon. Distances here are in the plane, so height is compared separately
// where it matters.
double dist(const tvector_3d& a, const tvector_3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The comparison is strict and ignores z. A NaN coordinate fails it, since no comparison with NaN
// is true.
MATCHER_P2(near_point, p, tolerance, "") { return dist(arg, p) < tolerance; }

class abm_geometry_test : public abm_test {
 protected:
  void SetUp() override {
    abm_test::SetUp();
    // The submaps are reached through a free function and outlive the fixture, while cluster ids
    // start again at 1 for each assistant. A submap left by an earlier test would share its id
    // with a new cluster, hence the clearing on both ends.
    auto_build_submaps().clear(false);
  }
  void TearDown() override {
    auto_build_submaps().clear(false);
    abm_test::TearDown();
  }
  // A solved three-beacon cluster whose beacons, solution, map items, track and submap
  // polygon all carry the same points.
  tabm_beacons_cluster& solved_cluster(int32_t first, std::array<tvector_3d, 3> p) {
    // The beacons take the addresses first, first + 1 and first + 2, so two clusters in one test
    // need starts at least three apart, such as 1 and 11.
    tabm_beacons_cluster& c = cluster_with({{first, p[0]}, {first + 1, p[1]}, {first + 2, p[2]}});
    for (int i = 0; i < 3; ++i) {
      c.solution[size_t(i)] = {first + i, p[size_t(i)], 0};
      view.items[first + i] = p[size_t(i)];
      c.track_view.push_back({9, uint64_t(i), p[size_t(i)]});
    }
    tsubmap* s = auto_build_submaps().add_submap(c.id, false);
    // An ASSERT cannot be used here because it returns void from a function that returns a
    // reference. The check records the failure and the next line leaves before the null pointer is
    // used.
    EXPECT_NE(s, nullptr);
    if (!s) return c;
    s->add_beacon(uint8_t(first));
    s->service_area = {p[0], p[1], p[2]};
    return c;
  }
  // Two snapshots can be compared index by index as long as no beacon or track point was added or
  // removed in between.
  std::vector<tvector_3d> everything(const tabm_beacons_cluster& c) {
    std::vector<tvector_3d> out;
    for (const auto& b : c.beacons) out.push_back(b.position);
    for (const auto& s : c.solution) out.push_back(s.position);
    // The index operator would create a missing item at the default position instead of failing,
    // so the beacons need their map items beforehand.
    for (const auto& b : c.beacons) out.push_back(view.items[b.address]);
    for (const auto& r : c.track_view) out.push_back(r.position);
    for (const auto& p : auto_build_submaps().find_submap(c.id)->service_area) out.push_back(p);
    return out;
  }
};

TEST_F(abm_geometry_test, reflecting_twice_across_a_line_gives_the_cluster_back_and_once_across_y0_flips_y) {
  tabm_beacons_cluster& c = solved_cluster(1, {{{1, 2, 3}, {4, 1, 3}, {2, 5, 3}}});
  const std::vector<tvector_3d> before = everything(c);

  // The line through (0, 0) and (5, 0) is the x axis, so (1, 2) has to land on (1, -2).
  clusters().mirror_cluster(c, {0, 0, 0}, {5, 0, 0});
  const std::vector<tvector_3d> once = everything(c);
  ASSERT_EQ(once.size(), before.size());
  for (size_t i = 0; i < once.size(); ++i) {
    EXPECT_NEAR(once[i].x, before[i].x, 1e-9) << i;
    EXPECT_NEAR(once[i].y, -before[i].y, 1e-9) << i;
    // Heights are compared exactly, because a reflection in the plane has no reason to compute
    // them anew.
    EXPECT_EQ(once[i].z, before[i].z) << i;
  }
  // The items glide there over 2.5 s, the old dots go, the map looks at the cluster.
  ASSERT_EQ(view.glides.size(), 3u);
  EXPECT_EQ(view.glides[0].seconds, 2.5);
  EXPECT_EQ(view.glides[0].threshold, 0.1);
  EXPECT_EQ(view.expired_sources, std::vector<int32_t>{c.dot_source()});
  EXPECT_EQ(view.focus, (std::vector<int32_t>{1, 2, 3}));
  // The y values 2, 1 and 5 become -2, -1 and -5, so the box starts at -5 - 1 = -6.
  EXPECT_FLOAT_EQ(c.track_box[2], -6);  // min y of the reflected track less 1 m

  // A slanted line: a second reflection lands every point where it was.
  clusters().mirror_cluster(c, {-1, 3, 0}, {2, -4, 0});
  // The pair of reflections is compared with `once`, as the cluster was already flipped when they
  // began.
  clusters().mirror_cluster(c, {-1, 3, 0}, {2, -4, 0});
  const std::vector<tvector_3d> back = everything(c);
  for (size_t i = 0; i < back.size(); ++i) EXPECT_THAT(back[i], near_point(once[i], 1e-9)) << i;
}

TEST_F(abm_geometry_test, a_line_of_one_point_reflects_nothing) {
  // Two equal points give a direction of length zero. Dividing by that length would make NaN, so
  // the reflection has to leave points where they are.
  const abm_reflection r({1, 1, 0}, {1, 1, 0});
  EXPECT_THAT(r({3, 4, 0}), near_point(tvector_3d{3, 4, 0}, 1e-12));
}

TEST_F(abm_geometry_test, turning_about_a_point_keeps_distances_and_glides_for_its_angle) {
  struct row {
    float degrees;
    double glide_seconds;
  };
  // The time grows with the size of the turn and not with its sign: 90 and -90 degrees both take
  // 3.75 s, 200 degrees takes 7.5 s.
  for (const row& r : {row{30, 2.5}, row{90, 3.75}, row{-90, 3.75}, row{200, 7.5}}) {
    SCOPED_TRACE(r.degrees);
    // Each row starts without clusters, submaps or recorded glides, so the three glides counted
    // below belong to this turn. The map items are overwritten, since the addresses repeat.
    clusters().clusters.clear();
    auto_build_submaps().clear(false);
    view.glides.clear();
    tabm_beacons_cluster& c = solved_cluster(1, {{{1, 0, 2}, {4, 0, 2}, {2, 3, 2}}});
    const tvector_3d centre{1, 1, 0};
    const std::vector<tvector_3d> before = everything(c);
    // The deadline is taken from the clock inside the call, so readings before and after it give
    // the bounds for the checks below.
    const double t0 = abm_now();
    clusters().rotate_cluster(c, centre, r.degrees);
    const double t1 = abm_now();
    const std::vector<tvector_3d> after = everything(c);
    for (size_t i = 0; i < after.size(); ++i) {
      EXPECT_NEAR(dist(after[i], centre), dist(before[i], centre), 1e-5) << i;
      EXPECT_EQ(after[i].z, before[i].z) << i;
      // Equal distances to the centre would still allow points to turn by different angles; equal
      // distances between the points rule that out.
      for (size_t j = 0; j < i; ++j) EXPECT_NEAR(dist(after[i], after[j]), dist(before[i], before[j]), 1e-5);
    }
    // The turn runs counter-clockwise: (2, 1) about (1, 1) by 90 degrees lands on (1, 2).
    if (r.degrees == 90) EXPECT_THAT(abm_rotation(centre, 90)({2, 1, 0}), near_point(tvector_3d{1, 2, 0}, 1e-6));
    EXPECT_TRUE(c.busy);
    ASSERT_EQ(view.glides.size(), 3u);
    EXPECT_DOUBLE_EQ(view.glides[0].seconds, r.glide_seconds);
    // The map follows no cluster until the glide is well over.
    EXPECT_EQ(a->window.focus_cluster, -1);
    // The clock counts in days, hence the division by 86400. A glide of 3.75 s keeps the map from
    // following for 1.5 x 3.75 = 5.625 s.
    EXPECT_GE(a->window.focus_deadline, t0 + 1.5 * r.glide_seconds / 86400 - 1e-9);
    EXPECT_LE(a->window.focus_deadline, t1 + 1.5 * r.glide_seconds / 86400 + 1e-9);
  }
}

TEST(abm_robust_mean, stray_angles_do_not_tilt_the_mean) {
  struct row {
    std::vector<float> degrees;
    float expected;
    float tolerance;
  };
  // In the last row 11.5 is the mean of 10 to 13, so 14 is dropped along with 95. Rows with
  // tolerance 0 need the exact value, including 0 for an empty list.
  const row rows[] = {
      {{}, 0, 0},
      {{5}, 5, 0},
      {{350, 10}, 0, 1e-4f},  // across north, not 180
      {{0, 90}, 45, 1e-4f},
      {{10, 10, 100}, 10, 1e-4f},  // three: the middle one
      {{20, 20, 20, 20, 90}, 20, 1e-4f},  // a plain mean would give about 33
      {{170, -170, 175, -175, 100}, -176.66f, 0.01f},  // across south; the nearest drops too
      {{10, 11, 12, 13, 14, 95}, 11.5f, 1e-3f},  // the nearest and the stray both drop
  };
  for (const row& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.degrees));
    const float m = robust_mean_angle(r.degrees);
    // 180 and -180 are one direction.
    EXPECT_NEAR(std::remainder(m - r.expected, 360.0f), 0, r.tolerance);
  }
}

TEST_F(abm_geometry_test, merge_records_are_kept_per_pair_in_id_order) {
  tabm_beacons_cluster& c1 = cluster_with({{1, {0, 0, 0}}});
  tabm_beacons_cluster& c2 = cluster_with({{2, {5, 0, 0}}});
  tabm_beacons_cluster& c3 = cluster_with({{3, {9, 0, 0}}});
  EXPECT_FALSE(clusters().merge_exists(c1, c2));
  // The two calls name the clusters in opposite order, yet they reach one record, with the lower
  // id as cluster_a and the later point replacing the earlier one.
  clusters().set_merge_point({1, 1, 0}, c2, c1);
  clusters().set_merge_point({2, 2, 0}, c1, c2);
  ASSERT_EQ(clusters().merges.size(), 1u);
  EXPECT_EQ(clusters().merges[0].cluster_a, 1);
  EXPECT_EQ(clusters().merges[0].cluster_b, 2);
  EXPECT_EQ(clusters().merges[0].merge_point.x, 2);
  EXPECT_TRUE(clusters().merge_exists(c2, c1));
  EXPECT_FALSE(clusters().merge_exists(c1, c3));
  // Clearing the records also has to reset the window's merge cluster, which would otherwise name
  // a merge that is gone.
  a->window.merge_cluster = 2;
  clusters().clear_merges();
  EXPECT_TRUE(clusters().merges.empty());
  EXPECT_EQ(a->window.merge_cluster, -1);
}

TEST_F(abm_geometry_test, heading_measurements_turn_the_cluster_to_the_robust_mean_of_the_merge) {
  tabm_beacons_cluster& c1 = solved_cluster(1, {{{0, 0, 0}, {4, 0, 0}, {2, 3, 0}}});
  tabm_beacons_cluster& c2 = solved_cluster(11, {{{6, 0, 0}, {10, 0, 0}, {8, 3, 0}}});
  bool large = false, ready = false;
  // Without a merge nothing turns.
  EXPECT_FALSE(clusters().add_rotation_measurement(c1, c2.id, 8, large, ready));
  // The size of the reading is judged even when the call returns false, so 8 degrees is reported
  // as large though no cluster turned.
  EXPECT_TRUE(large);
  EXPECT_EQ(c1.beacons[1].position.x, 4);
  const tvector_3d merge_point{5, 1, 0};
  clusters().set_merge_point(merge_point, c1, c2);
  // No cluster, the cluster itself and an unknown id are refused even with a merge present. None
  // of them may leave a sample, as exactly six are counted after the walk.
  EXPECT_FALSE(clusters().add_rotation_measurement(c1, -1, 1, large, ready));
  EXPECT_FALSE(clusters().add_rotation_measurement(c1, c1.id, 1, large, ready));
  EXPECT_FALSE(clusters().add_rotation_measurement(c1, 77, 1, large, ready));

  // Each measurement is what is still missing; one stray reading among them.
  const std::array<tvector_3d, 3> start{c1.beacons[0].position, c1.beacons[1].position, c1.beacons[2].position};
  struct row {
    float measured;
    bool large, ready;
  };
  // A sample is the current angle plus the reading. The first gives 4, the second 4 + 1 = 5 and
  // moves the angle to 4.5, the third 4.5 - 40 = -35.5, where the middle of three samples puts the
  // angle back at 4. The flag for a large reading looks at that reading alone, while ready first
  // comes with the fifth.
  const row walk[] = {{4, false, false}, {1, false, false}, {-40, true, false}, {0.5f, false, false}, {0, false, true}, {0, false, true}};
  for (const row& r : walk) {
    SCOPED_TRACE(r.measured);
    ASSERT_TRUE(clusters().add_rotation_measurement(c1, c2.id, r.measured, large, ready));
    EXPECT_EQ(large, r.large);
    EXPECT_EQ(ready, r.ready);
  }
  const tabm_merge_record& m = clusters().merges[0];
  ASSERT_EQ(m.angle_samples.size(), 6u);
  // The cluster stands turned by the merge's angle about the merge point, whatever path the
  // angle took; the stray -40 did not pull it far from the 4 to 5 degrees the others tell.
  EXPECT_NEAR(m.angle, robust_mean_angle(m.angle_samples), 1e-5);
  EXPECT_GT(m.angle, 3.5f);
  EXPECT_LT(m.angle, 6);
  // One turn by the final angle, applied to the starting points, has to match the sum of the six
  // small turns; the tolerance leaves room for their rounding.
  const abm_rotation turned(merge_point, m.angle);
  for (size_t i = 0; i < 3; ++i) EXPECT_THAT(c1.beacons[i].position, near_point(turned(start[i]), 1e-4)) << i;
  // The other cluster never moved.
  EXPECT_EQ(c2.beacons[1].position.x, 10);
}

TEST_F(abm_geometry_test, a_measurement_on_the_higher_cluster_counts_backwards_in_the_merge) {
  tabm_beacons_cluster& c1 = solved_cluster(1, {{{0, 0, 0}, {4, 0, 0}, {2, 3, 0}}});
  tabm_beacons_cluster& c2 = solved_cluster(11, {{{6, 0, 0}, {10, 0, 0}, {8, 3, 0}}});
  clusters().set_merge_point({5, 0, 0}, c1, c2);
  bool large, ready;
  ASSERT_TRUE(clusters().add_rotation_measurement(c2, c1.id, 10, large, ready));
  // The record holds one angle for the pair, seen from the lower cluster. Turning the higher one
  // by 10 changes their relative heading as much as turning the lower one by -10.
  EXPECT_FLOAT_EQ(clusters().merges[0].angle, -10);
  // The cluster measured still turns by what was measured.
  EXPECT_THAT(c2.beacons[1].position, near_point(abm_rotation({5, 0, 0}, 10)({10, 0, 0}), 1e-5));
  // On the lower cluster it counts forwards: the samples -10 and 0 meet at -5, and that
  // cluster turns by the 5 degrees the angle moved.
  ASSERT_TRUE(clusters().add_rotation_measurement(c1, c2.id, 10, large, ready));
  EXPECT_NEAR(clusters().merges[0].angle, -5, 1e-4);
  EXPECT_THAT(c1.beacons[1].position, near_point(abm_rotation({5, 0, 0}, 5)({4, 0, 0}), 1e-5));
}

TEST_F(abm_geometry_test, without_the_skew_setting_the_merge_angle_is_never_ready) {
  tabm_beacons_cluster& c1 = solved_cluster(1, {{{0, 0, 0}, {4, 0, 0}, {2, 3, 0}}});
  tabm_beacons_cluster& c2 = solved_cluster(11, {{{6, 0, 0}, {10, 0, 0}, {8, 3, 0}}});
  clusters().set_merge_point({5, 0, 0}, c1, c2);
  // The parameters are global, so the old value is put back before the check. No assertion that
  // could leave the test early stands in between.
  const float saved = gparams().abm_cluster2cluster_max_angle_skew;
  gparams().abm_cluster2cluster_max_angle_skew = 0;
  // Starting from true shows that the calls themselves clear the flag.
  bool large, ready = true;
  // Six readings of 0 are more than the five after which the walk with the setting in place was
  // ready.
  for (int i = 0; i < 6; ++i) clusters().add_rotation_measurement(c2, c1.id, 0, large, ready);
  gparams().abm_cluster2cluster_max_angle_skew = saved;
  EXPECT_FALSE(ready);
}

// Clusters for the drags: 1 = {1, 2} two beacons 2 m apart (reach 3 m from either), 2 = {5,
// 6, 7} around (10, 0) (reach about 3 m), 3 = {9} a lone beacon at (0, 20).
class abm_drag_test : public abm_geometry_test {
 protected:
  void SetUp() override {
    abm_geometry_test::SetUp();
    // The order of creation fixes the ids 1, 2 and 3 that the rows expect; a cluster started by a
    // drag then gets 4.
    cluster_with({{1, {0, 0, 0}}, {2, {2, 0, 0}}});
    cluster_with({{5, {10, 0, 0}}, {6, {12, 0, 0}}, {7, {10, 2, 0}}});
    cluster_with({{9, {0, 20, 0}}});
  }
  // Gives -1 when no cluster holds the address.
  int32_t cluster_id_of(int32_t address) {
    tabm_beacons_cluster* c = clusters().cluster_of_beacon(address);
    return c ? c->id : -1;
  }
};

TEST_F(abm_drag_test, a_dragged_beacon_stays_joins_the_nearest_accepting_cluster_or_starts_one) {
  struct row {
    const char* what;
    int32_t address;
    double x, y;
    int32_t cluster;  // where it ends
    int32_t clusters;  // how many clusters then
    bool notice;
  };
  // The distances decide: at x = 2.9 beacon 2 is 2.9 m from beacon 1 and stays, at x = 5 it is 5 m
  // from both neighbours and starts a cluster. At (0, 17.5) it is 2.5 m from the lone beacon and
  // joins it. Beacon 30 at (0, 12) is 8 m from it, inside the 9 m that hold for a beacon of no
  // cluster.
  const row rows[] = {
      {"within its own cluster's reach", 2, 2.9, 0, 1, 3, false},
      {"3 x radius from each beacon: leaves, nobody near, a new cluster", 2, 5, 0, 4, 4, true},
      {"near the three-beacon cluster", 2, 9, 0, 2, 3, true},
      {"near the lone beacon, within 3 x its own cluster's radius", 2, 0, 17.5, 3, 3, true},
      {"the lone beacon near another cluster: its cluster goes", 9, 1, 1, 1, 2, true},
      {"the lone beacon far from all: it stays alone", 9, 40, 40, 3, 3, false},
      {"a beacon of no cluster far from all: a new cluster", 30, -30, 0, 4, 4, true},
      {"a beacon of no cluster near the lone one (3 x 3 m)", 30, 0, 12, 3, 3, true},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    SetUp();
    // Zeroed once the clusters are built, so the count below comes from the drag alone.
    progress.rebuilt = 0;
    clusters().place_dragged_beacon(r.address, r.x, r.y);
    EXPECT_EQ(cluster_id_of(r.address), r.cluster);
    EXPECT_EQ(clusters().count(), r.clusters);
    tabm_beacons_cluster* c = clusters().cluster_of_beacon(r.address);
    ASSERT_NE(c, nullptr);
    const tabm_cluster_beacon& b = c->beacons[size_t(c->beacon_index(r.address))];
    // Holds for beacon 30 as well, which no cluster knew before: a drag makes the position known.
    EXPECT_FALSE(b.position_unknown);
    EXPECT_EQ(b.position.x, r.x);
    EXPECT_EQ(b.position.y, r.y);
    EXPECT_EQ(clusters().cluster_of_beacon(r.address), c) << "in one cluster only";
    int32_t holders = 0;
    // The lookup by address returns a single cluster, so counting over the whole list is what
    // reveals a beacon also left in its old one.
    for (const auto& k : clusters().clusters) holders += k->has_beacon(r.address);
    EXPECT_EQ(holders, 1);
    if (r.notice) {
      ASSERT_FALSE(window.notices.empty());
      EXPECT_EQ(window.notices.back().first,
                "Beacon n" + std::to_string(r.address) + " moved to cluster " + std::to_string(r.cluster));
      EXPECT_EQ(window.notices.back().second, 0xFF0000);
      EXPECT_GT(progress.rebuilt, 0);
    } else {
      EXPECT_TRUE(window.notices.empty());
    }
    // SetUp does not empty the fake window, and a row that expects no notice would trip over one
    // from the row before.
    window.notices.clear();
  }
}

TEST_F(abm_drag_test, the_cluster_left_behind_takes_its_new_corner) {
  clusters().place_dragged_beacon(1, 9, 1);
  const tabm_beacons_cluster& left = *clusters().cluster_by_id(1);
  ASSERT_EQ(left.beacons.size(), 1u);
  // Beacon 2 at (2, 0) is the one left, so the corner moves from x = 0 to x = 2.
  EXPECT_EQ(left.origin.x, 2);
  EXPECT_EQ(left.anchor.x, 2);
  // The cluster that took it has its corner at the lowest x and y of its beacons.
  EXPECT_EQ(clusters().cluster_by_id(2)->origin.x, 9);
}

TEST_F(abm_drag_test, the_map_drag_reaches_the_assistant) {
  // The free function is given no assistant, so it has to find the one SetUp made.
  auto_map_build_set_beacon_position(2, 9, 0);
  EXPECT_EQ(cluster_id_of(2), 2);
}

TEST_F(abm_drag_test, list_lookups_nearest_cluster_removal_and_focus) {
  tauto_build_map_real_distances_item s;
  // Beacon 77 is closest but belongs to no cluster and does not count. Of the rest, beacon 5 at 3
  // m beats beacon 2 at 4 m, which makes cluster 2 the nearest.
  s.distances = {{1, 6}, {2, 4}, {5, 3}, {9, 40}, {77, 0.5f}};
  ASSERT_NE(clusters().nearest_cluster(s), nullptr);
  EXPECT_EQ(clusters().nearest_cluster(s)->id, 2);
  s.distances = {{77, 0.5f}};
  EXPECT_EQ(clusters().nearest_cluster(s), nullptr);

  a->window.keep_in_view = 40;
  clusters().focus_on_clusters(3, 1);
  // The address kept in view comes first, then the beacons of clusters 1 and 3; those of cluster 2
  // stay out.
  EXPECT_EQ(view.focus, (std::vector<int32_t>{40, 1, 2, 9}));
  EXPECT_EQ(view.focus_seconds, 3);
  EXPECT_EQ(clusters().focus_addresses, view.focus);
  EXPECT_EQ(view.centred, 1);

  // Beacon 5 is entered a second time, so a removal that stopped at the first entry would leave
  // the lookup below something to find.
  clusters().at(2).add_beacon(5);
  clusters().remove_beacon_everywhere(5);
  EXPECT_EQ(clusters().cluster_of_beacon(5), nullptr);
}

TEST(abm_mirror_check, states_deadlines_and_the_walked_notices) {
  tcluster_mirror_check_status s;
  s.stage_flag = true;
  // A new status is already in state 0, so setting it again is no change.
  s.set_state(0);
  EXPECT_FALSE(s.changed);
  const double t0 = abm_now();
  s.set_state(1);
  EXPECT_TRUE(s.changed);
  // The difference in days times 86400 gives seconds, and anything from 3 to 4 s passes.
  EXPECT_NEAR((s.deadline - t0) * 86400, 3.5, 0.5);
  s.changed = false;
  // An old deadline of 0 makes the renewal visible, while `changed` was put back by hand to show
  // that the repeat leaves it alone.
  s.deadline = 0;
  s.set_state(1);  // the due state again: a fresh deadline, no change
  EXPECT_FALSE(s.changed);
  EXPECT_GT(s.deadline, t0);
  EXPECT_TRUE(s.stage_flag);
  s.set_state(2);
  // The flag lived through states 0 and 1; entering state 2 clears it.
  EXPECT_FALSE(s.stage_flag);

  // The window is passed in as an argument, so the status can be tested without an assistant.
  fake_abm_window w;
  s.moved_towards({1, 2, 3}, 0.7f, 12, w);
  EXPECT_EQ(s.state, 3);
  EXPECT_EQ(s.target[1], 2);
  EXPECT_FLOAT_EQ(s.target_value, 0.7f);
  // Follows the move in the order of a walk: state 3 becomes 4, and the second notice is added
  // after the first.
  s.rotated_towards({4, 5, 6}, 0.2f, 12, w);
  EXPECT_EQ(s.state, 4);
  ASSERT_EQ(w.notices.size(), 2u);
  EXPECT_EQ(w.notices[0].first, "Moved towards n12 successfully");
  EXPECT_EQ(w.notices[0].second, 0x008000);
  EXPECT_EQ(w.notices[1].first, "Rotated towards to n12 successfully");
  EXPECT_EQ(w.notices[1].second, 0x008000);
}

}  // namespace
}  // namespace vz::test
