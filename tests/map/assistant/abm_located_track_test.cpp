// The located track's choice for each recorded sample: the smoothed quality that picks the
// cluster, the run of four nearby fixes a position needs, and the walking-speed limit that
// drops a fix jumping away from the last accepted one.
#include <gtest/gtest.h>

#include "tests/map/assistant/abm_fixture.h"
#include "map/assistant/abm_located_track.h"

namespace vz::test {
namespace {

tsimulate_record_track_item sample_at(uint64_t ms, double x, std::vector<std::pair<int32_t, float>> d = {{1, 2}, {2, 2}, {3, 2}}) {
  tsimulate_record_track_item r;
  r.time = ms;
  r.mobile_address = 40;
  r.fix_second = {x, 0, 1.5};
  for (auto [address, metres] : d) {
    tsimulate_distance_entry e;
    e.beacon_address = address;
    e.valid = true;
    e.distance = metres;
    r.distances.push_back(e);
  }
  return r;
}

// The fake fix: where the test put the walker, unless it marked the sample unlocatable.
bool locate_at_fix(tabm_beacons_cluster&, const tsimulate_record_track_item& s, tvector_3d& p) {
  if (s.excluded) return false;
  p = s.fix_second;
  return true;
}

class located_track : public abm_test {
 protected:
  tabm_beacons_cluster& solved_cluster() {
    tabm_beacons_cluster& c = cluster_with({{1, {0, 0, 2}}, {2, {4, 0, 2}}, {3, {0, 4, 2}}});
    c.solved = true;
    return c;
  }
  tlocated_track_checker checker{locate_at_fix};
};

}  // namespace

TEST_F(located_track, the_quality_scores_are_smoothed_towards_each_samples_values) {
  tabm_beacons_cluster& c = solved_cluster();
  tcluster_rovik_location_quality q;
  // Beacons 1..3 at 2 m; beacon 9 is not the cluster's and an invalid entry does not count.
  tsimulate_record_track_item s = sample_at(0, 0, {{1, 2}, {2, 2}, {3, 2}, {9, 0.5f}});
  s.distances.push_back({2, false, 30});
  update_location_quality(q, c, s);
  // a' = 1 / (6 / 3), b' = 0 (nothing to compare yet), c' = 3 / 3 · 0.5, each a fifth of it.
  EXPECT_FLOAT_EQ(q.inverse_distance, 0.1f);
  EXPECT_FLOAT_EQ(q.distance_stability, 0);
  EXPECT_FLOAT_EQ(q.beacon_count, 0.1f);
  EXPECT_FLOAT_EQ(q.total, 0);  // the product before this sample
  EXPECT_FLOAT_EQ(location_quality_total(q), 0.01f);
  // The same distances again: steady (b' = 0.01), and the located cluster's bonus.
  q.is_located_cluster = true;
  update_location_quality(q, c, s);
  EXPECT_FLOAT_EQ(q.distance_stability, 0.002f);
  EXPECT_FLOAT_EQ(q.located_bonus, 0.04f);
  EXPECT_FLOAT_EQ(q.total, 0.01f);
  // One beacon only: a' = 0.01 whatever its distance; distances below 1 m count as 1 m.
  tcluster_rovik_location_quality one, near;
  update_location_quality(one, c, sample_at(0, 0, {{1, 0.2f}}));
  EXPECT_FLOAT_EQ(one.inverse_distance, 0.002f);
  update_location_quality(near, c, sample_at(0, 0, {{1, 0.2f}, {2, 0.3f}}));
  EXPECT_FLOAT_EQ(near.inverse_distance, 0.2f * 2.0f);
  reset_location_quality(q);
  EXPECT_FLOAT_EQ(location_quality_total(q), 0);
  EXPECT_FALSE(q.is_located_cluster);
  EXPECT_TRUE(q.last_sample.distances.empty());
}

TEST_F(located_track, a_fix_counts_from_the_sixth_sample_after_three_close_predecessors) {
  solved_cluster();
  std::vector<tsimulate_record_track_item> track;
  for (int i = 0; i < 8; ++i) track.push_back(sample_at(uint64_t(i) * 1000, 0.1 * i));
  std::vector<int> located;
  for (int i = 0; i < 8; ++i)
    if (auto l = checker.check(clusters(), track, i)) located.push_back(i);
  EXPECT_EQ(located, (std::vector<int>{5, 6, 7}));
  EXPECT_TRUE(clusters().at(0).location_quality.is_located_cluster);

  // A predecessor that does not locate, or one more than 1 m from the next newer fix,
  // breaks the run.
  track[6].excluded = true;
  EXPECT_FALSE(checker.check(clusters(), track, 7));
  track[6].excluded = false;
  track[5].fix_second.x = 3;
  EXPECT_FALSE(checker.check(clusters(), track, 7));
}

TEST_F(located_track, moves_of_two_metres_a_second_or_more_are_dropped) {
  solved_cluster();
  std::vector<tsimulate_record_track_item> track;
  for (int i = 0; i < 6; ++i) track.push_back(sample_at(uint64_t(i) * 1000, 0.1 * i));
  ASSERT_TRUE(checker.check(clusters(), track, 5));  // the last accepted: x 0.5 at 5 s
  struct row {
    const char* name;
    uint64_t ms;
    double x;
    bool accepted;
  };
  const row rows[] = {
      {"same time stamp", 5000, 0.6, false},  // 0.1 m in 0 s
      {"0.9 m in 0.4 s", 5400, 1.4, false},   // 2.25 m/s
      {"0.6 m in 0.4 s", 5400, 1.1, true},    // 1.5 m/s
  };
  for (const row& r : rows) {
    std::vector<tsimulate_record_track_item> t = track;
    t.push_back(sample_at(r.ms, r.x));
    tlocated_track_checker c = checker;
    EXPECT_EQ(c.check(clusters(), t, 6).has_value(), r.accepted) << r.name;
  }
  // A new pass takes its first located sample whatever the speed.
  std::vector<tsimulate_record_track_item> t = track;
  t.push_back(sample_at(5000, 0.6));
  checker.start_pass();
  EXPECT_TRUE(checker.check(clusters(), t, 6));
}

TEST_F(located_track, without_a_solved_cluster_nothing_is_located) {
  tabm_beacons_cluster& c = solved_cluster();
  c.solved = false;
  std::vector<tsimulate_record_track_item> track;
  for (int i = 0; i < 8; ++i) track.push_back(sample_at(uint64_t(i) * 1000, 0.1 * i));
  for (int i = 0; i < 8; ++i) EXPECT_FALSE(checker.check(clusters(), track, i)) << i;
}

}  // namespace vz::test
