// Locating beacons from a mobile beacon's distances at known points: the trimmed mean of a
// series, what a point takes and when it completes, the intersection of two horizontal
// circles, the choice among the candidates and whole calculations with known answers
// (exact and noisy distances, collinear and coinciding points, beacons out of reach, a
// single point, a missing mobile beacon).
#include "map/data/auto_build_submap.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <set>
#include <stdexcept>
#include <algorithm>
#include <vector>

using namespace vz;

namespace {

constexpr int32_t kRovik = 7;
constexpr double kRovikHeight = 1.2;

// The distance in plan only. Heights are left out because a located beacon takes its z from the
// height it was given, so x and y are what a calculation has to find.
double horizontal(const tvector_3d& a, const tvector_3d& b) { return std::hypot(a.x - b.x, a.y - b.y); }

// The 3D distance from a mobile beacon held at (x, y) and kRovikHeight to a beacon.
float true_distance(double x, double y, const tvector_3d& beacon) {
  return float(std::sqrt((x - beacon.x) * (x - beacon.x) + (y - beacon.y) * (y - beacon.y) +
                         (kRovikHeight - beacon.z) * (kRovikHeight - beacon.z)));
}

// Measuring points with completed results for the beacons listed (a distance of -1 leaves
// the entry without a result).
struct site {
  // Ordered by address, so the entries of a point, the calculation's inputs and the expected
  // messages run from the lowest address up. With the fixture's beacons, entries[0] is beacon 2
  // wherever it was heard.
  std::map<int32_t, tvector_3d> beacons;
  auto_build_points points = make_auto_build_points();
  int used = 0;

  // Takes the next unused point and sets it straight to kComplete, without recording anything. A
  // test must not call this more often than make_auto_build_points() gives points.
  tauto_build_submap_point& point(double x, double y) {
    tauto_build_submap_point& p = points[size_t(used++)];
    p.x = x;
    p.y = y;
    p.rovik = kRovik;
    p.state = tauto_build_submap_point::kComplete;
    return p;
  }
  // A point that heard every beacon but the unheard ones, each distance changed by
  // offset(address, point number).
  void measure_at(double x, double y, std::set<int32_t> unheard = {}, float (*offset)(int32_t, int) = nullptr) {
    // point() has already counted this point in used, so offset sees the numbers 1, 2, 3 and not
    // the array index.
    tauto_build_submap_point& p = point(x, y);
    for (const auto& [a, b] : beacons) {
      const float d = true_distance(x, y, b);
      if (unheard.count(a)) continue;
      auto_build_sample_entry e;
      e.address = a;
      e.count = kAutoBuildSamples;
      e.result = d + (offset ? offset(a, used) : 0.0f);
      p.entries.push_back(e);
    }
  }
  std::vector<auto_build_beacon_input> inputs() const {
    std::vector<auto_build_beacon_input> in;
    for (const auto& [a, b] : beacons) in.push_back({a, b.z});
    return in;
  }
  auto_build_calculation calculate() const {
    return calculate_beacon_locations(inputs(), points, [](int32_t a) -> std::optional<double> {
      if (a == kRovik) return kRovikHeight;
      return std::nullopt;
    });
  }
};

// The reference points into c, so the calculation must be kept in a variable while it is used. A
// missing record throws, which fails the test at once instead of at a later comparison.
const auto_build_beacon& beacon_of(const auto_build_calculation& c, int32_t address) {
  for (const auto_build_beacon& b : c.beacons)
    if (b.address == address) return b;
  throw std::runtime_error("no beacon record");
}

}  // namespace

// The cases agree with a start at n / 4 and a length of n / 2, both rounded down: 7 samples give
// start 1 and length 3, so the sorted 2, 3 and 4 average to 3. Below three samples the answer is
// -1, the same mark a point uses for no result.
TEST(auto_build_trimmed_mean, takes_the_middle_half_of_the_sorted_series) {
  struct mean_case {
    const char* name;
    std::vector<float> samples;
    float expected;
  };
  std::vector<float> twenty_shuffled;
  for (int i = 0; i < 20; ++i) twenty_shuffled.push_back(float((i * 7) % 20 + 1));  // 1..20 in another order
  // Five wild values on each side leave the middle ten.
  std::vector<float> with_outliers = {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 9, 9, 9, 9, 9};
  for (int i = 0; i < 10; ++i) with_outliers.push_back(4.0f + 0.2f * float(i % 2));
  const mean_case cases[] = {
      {"20: positions 5 to 14", twenty_shuffled, 10.5f},
      {"20 with five outliers either side", with_outliers, 4.1f},
      {"3: the smallest alone", {5.0f, 3.0f, 4.0f}, 3.0f},
      {"4: positions 1 and 2", {8.0f, 1.0f, 4.0f, 2.0f}, 3.0f},
      {"7: positions 1 to 3", {7, 6, 5, 4, 3, 2, 1}, 3.0f},
      {"2: too few", {1.0f, 2.0f}, -1.0f},
      {"none", {}, -1.0f},
  };
  for (const mean_case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<float> s = c.samples;
    EXPECT_FLOAT_EQ(trimmed_mean(s.data(), int(s.size())), c.expected);
    EXPECT_TRUE(std::is_sorted(s.begin(), s.end()));
  }
}

// What a recording point takes of the pair distances, and when it completes.
TEST(auto_build_point, takes_the_other_end_of_its_mobile_beacons_pairs_until_one_series_is_full) {
  tauto_build_submap_point p(2);
  p.rovik = kRovik;
  EXPECT_FALSE(p.add_distance(kRovik, 3, 1.0f)) << "idle: ignored";
  EXPECT_TRUE(p.entries.empty());
  p.toggle_recording();
  // State 0 is recording with nothing counted yet. While recording, state is the length of the
  // longest series that counts, and it becomes kComplete when that reaches kAutoBuildSamples.
  ASSERT_EQ(p.state, 0);

  struct pair_case {
    int32_t tx, rx;
    float metres;
  };
  const pair_case pairs[] = {
      {3, 4, 2.0f},          // two beacons: not taken
      {8, 3, 2.0f},          // another mobile beacon: not taken
      {kRovik, 3, 3.0f},     // the mobile beacon transmits
      {5, kRovik, 4.0f},     // the mobile beacon receives
      {kRovik, 8, 6.0f},     // whatever the other end is
      {kRovik, 255, 1.0f},   // no address: listed, never counted
  };
  for (const pair_case& c : pairs) p.add_distance(c.tx, c.rx, c.metres);
  ASSERT_EQ(p.entries.size(), 4u);
  EXPECT_EQ(p.entries[0].address, 3);
  EXPECT_EQ(p.entries[1].address, 5);
  EXPECT_EQ(p.entries[2].address, 8);
  EXPECT_EQ(p.entries[3].address, 255);
  EXPECT_EQ(p.state, 1);

  // 255 filling its series does not complete the point.
  for (int i = 1; i < kAutoBuildSamples; ++i) p.add_distance(kRovik, 255, 1.0f);
  EXPECT_EQ(p.entries[3].count, kAutoBuildSamples);
  EXPECT_EQ(p.state, 1);
  // Beacon 5 gets two more (3 in all), beacon 8 stays at 1, beacon 3 fills up.
  p.add_distance(5, kRovik, 5.0f);
  p.add_distance(5, kRovik, 6.0f);
  bool completed = false;
  int adds = 0;
  // Beacon 3 already holds one sample from the table, so i is its count before each add. Beacon 5
  // leads with 3 until beacon 3 passes it, hence max(i, 3), and the 19th add here is the 20th
  // sample.
  for (int i = 1; i < kAutoBuildSamples && !completed; ++i, ++adds) {
    EXPECT_EQ(p.state, std::max(i, 3));
    completed = p.add_distance(kRovik, 3, 3.0f + 0.01f * float(i % 3));
  }
  EXPECT_TRUE(completed);
  EXPECT_EQ(adds, kAutoBuildSamples - 1) << "complete with the 20th sample of beacon 3";
  // The middle ten of beacon 3's sorted series are two of 3.00, seven of 3.01 and one of 3.02,
  // which add up to 30.09 and average 3.009.
  EXPECT_EQ(p.state, tauto_build_submap_point::kComplete);
  // 3.00 seven times, 3.01 seven times, 3.02 six times: positions 5 to 14.
  EXPECT_NEAR(p.entries[0].result, 3.009f, 1e-5);
  EXPECT_FLOAT_EQ(p.entries[1].result, 4.0f) << "three samples: the smallest";
  EXPECT_FLOAT_EQ(p.entries[2].result, -1.0f) << "one sample: no result";
  EXPECT_FLOAT_EQ(p.entries[3].result, -1.0f) << "no address: no result";

  // Complete: nothing more is taken; idle keeps the results, a new start empties them.
  EXPECT_FALSE(p.add_distance(kRovik, 3, 9.0f));
  const float kept = p.entries[0].result;
  // From complete, one toggle leads to idle and only the next one starts a recording, so the old
  // results survive until then.
  p.toggle_recording();
  EXPECT_EQ(p.state, tauto_build_submap_point::kIdle);
  EXPECT_FLOAT_EQ(p.entries[0].result, kept);
  EXPECT_EQ(p.entries.size(), 4u);
  p.toggle_recording();
  EXPECT_EQ(p.state, 0);
  EXPECT_TRUE(p.entries.empty());
}

TEST(auto_build_point, without_a_mobile_beacon_takes_nothing) {
  // Pairs are offered whose ends equal the unset value itself: with rovik 0 the pairs of 0 and 3
  // would match, with -1 the pair of -1 and 3. Neither may be taken for the mobile beacon's.
  for (int32_t none : {-1, 0}) {
    tauto_build_submap_point p;
    p.rovik = none;
    p.toggle_recording();
    p.add_distance(0, 3, 1.0f);
    p.add_distance(3, 0, 1.0f);
    p.add_distance(-1, 3, 1.0f);
    EXPECT_TRUE(p.entries.empty()) << none;
  }
}

// The letter comes from the constructor's index, 3 giving D, and the number after save is the
// samples still missing from the longest series: 20 at the start, 20 - 7 = 13 after seven.
// Completion replaces the number by the word saved.
TEST(auto_build_point, captions_follow_the_state_and_the_mobile_beacon) {
  tauto_build_submap_point p(3);
  EXPECT_EQ(p.location_caption(), "Point D");
  EXPECT_EQ(p.save_caption(), "save");
  p.rovik = 12;
  EXPECT_EQ(p.location_caption(), "Point D: n12");
  p.toggle_recording();
  EXPECT_EQ(p.save_caption(), "save:20");
  for (int i = 0; i < 7; ++i) p.add_distance(12, 4, 1.0f);
  EXPECT_EQ(p.save_caption(), "save:13");
  for (int i = 0; i < 13; ++i) p.add_distance(12, 4, 1.0f);
  EXPECT_EQ(p.save_caption(), "saved");
}

TEST(auto_build_geometry, two_circles_cross_where_the_beacon_and_its_mirror_are) {
  const tvector_3d beacon{3.0, 4.0, 2.5};
  struct circle_case {
    const char* name;
    tvector_3d p1, p2;
    float d1, d2;  // 0: the true distance from that point
    double h;
    int candidates;  // 0 none, 2 a pair
    bool tangent;
  };
  const circle_case cases[] = {
      {"along x", {0, 0, kRovikHeight}, {8, 1, kRovikHeight}, 0, 0, beacon.z, 2, false},
      {"along y", {1, -2, kRovikHeight}, {0, 9, kRovikHeight}, 0, 0, beacon.z, 2, false},
      {"diagonal", {-3, -3, kRovikHeight}, {6, 7, kRovikHeight}, 0, 0, beacon.z, 2, false},
      {"same height", {0, 0, 2.5}, {8, 0, 2.5}, 0, 0, 2.5, 2, false},
      {"touching", {0, 0, 2.5}, {4, 0, 2.5}, 2.0f, 2.0f, 2.5, 2, true},
      {"too far apart", {0, 0, 2.5}, {10, 0, 2.5}, 2.0f, 2.0f, 2.5, 0, false},
      {"one inside the other", {0, 0, 2.5}, {1, 0, 2.5}, 5.0f, 1.0f, 2.5, 0, false},
      {"height apart more than the distance", {0, 0, 0.0}, {8, 0, 0.0}, 2.0f, 7.0f, 3.0, 0, false},
      {"points 0.5 mm apart", {1, 1, 2.5}, {1.0005, 1.0004, 2.5}, 3.0f, 3.0f, 2.5, 0, false},
      {"the same point", {1, 1, 2.5}, {1, 1, 2.5}, 3.0f, 3.0f, 2.5, 0, false},
  };
  for (const circle_case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto d = [&](const tvector_3d& p, float given) {
      return given > 0 ? given
                       : float(std::sqrt((p.x - beacon.x) * (p.x - beacon.x) + (p.y - beacon.y) * (p.y - beacon.y) +
                                         (p.z - beacon.z) * (p.z - beacon.z)));
    };
    const auto both = two_circle_candidates({c.p1, d(c.p1, c.d1)}, {c.p2, d(c.p2, c.d2)}, c.h);
    // There are two candidates or none at all; touching circles still give a pair, with both
    // points in the same place. A pair is refused when the circles do not meet, when a distance is
    // shorter than the height difference (2 m against 3 m), or when the measuring points nearly
    // coincide and give no usable line between them.
    ASSERT_EQ(both.has_value(), c.candidates == 2);
    if (!both) continue;
    EXPECT_DOUBLE_EQ(both->first.z, c.h);
    EXPECT_DOUBLE_EQ(both->second.z, c.h);
    if (c.tangent) {
      EXPECT_NEAR(horizontal(both->first, both->second), 0, 1e-3);
      EXPECT_NEAR(horizontal(both->first, {2, 0, 0}), 0, 1e-3);
      continue;
    }
    // One candidate is the beacon, the other its mirror across the line of the points;
    // both lie on both circles.
    const double to_first = horizontal(both->first, beacon), to_second = horizontal(both->second, beacon);
    EXPECT_NEAR(std::min(to_first, to_second), 0, 1e-3);
    for (const tvector_3d& k : {both->first, both->second}) {
      // The slant distance is reduced to the circle's radius in the plane at height h. For the
      // first case the squared distance is 9 + 16 + 1.69 = 26.69; taking off the 1.3 m height
      // difference squared, 1.69, leaves 25, a radius of 5.
      const double r1 = std::sqrt(double(d(c.p1, c.d1)) * d(c.p1, c.d1) - (c.p1.z - c.h) * (c.p1.z - c.h));
      EXPECT_NEAR(horizontal(k, c.p1), r1, 1e-3);
    }
  }
}

// Candidates from different pairs of points gather at the true location while their mirrors
// scatter, so the two closest mark it and their midpoint is the answer. In the fourth case x =
// 5.00 and 5.02 are 2 cm apart and give 5.01. On equal distances the earlier pair wins, and fewer
// than two candidates give no location.
TEST(auto_build_geometry, the_closest_two_candidates_give_the_location) {
  struct pick_case {
    const char* name;
    std::vector<tvector_3d> candidates;
    std::optional<tvector_3d> expected;
  };
  const pick_case cases[] = {
      {"none", {}, std::nullopt},
      {"one", {{1, 1, 2}}, std::nullopt},
      {"a mirror pair: its midpoint", {{0, 3, 2}, {0, -3, 2}}, tvector_3d{0, 0, 2}},
      {"two pairs agreeing on one side",
       {{5, 5, 2}, {5, -5, 2}, {5.02, 5.0, 2}, {-3, 1, 2}},
       tvector_3d{5.01, 5.0, 2}},
      {"a tie keeps the earlier pair", {{0, 0, 1}, {1, 0, 1}, {10, 0, 1}, {11, 0, 1}}, tvector_3d{0.5, 0, 1}},
      {"farther apart than 100500 m", {{0, 0, 0}, {200000, 0, 0}}, std::nullopt},
  };
  for (const pick_case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto got = pick_closest_candidate_pair(c.candidates);
    ASSERT_EQ(got.has_value(), c.expected.has_value());
    if (!got) continue;
    EXPECT_NEAR(got->x, c.expected->x, 1e-6);
    EXPECT_NEAR(got->y, c.expected->y, 1e-6);
    EXPECT_NEAR(got->z, c.expected->z, 1e-6);
  }
}

// Whole calculations on a site of known beacons.
class auto_build_calculation_test : public ::testing::Test {
 protected:
  void SetUp() override {
    s.beacons = {{2, {0.5, 1.0, 2.8}}, {3, {9.0, 1.0, 3.1}}, {4, {8.5, 7.5, 2.6}}, {5, {1.0, 8.0, 3.0}}};
  }
  site s;
};

TEST_F(auto_build_calculation_test, exact_distances_place_every_beacon) {
  for (auto [x, y] : {std::pair{2.0, 2.0}, {7.0, 3.0}, {4.0, 6.5}, {6.0, 6.0}}) s.measure_at(x, y);
  const auto_build_calculation c = s.calculate();
  EXPECT_FALSE(c.aborted);
  EXPECT_TRUE(c.messages.empty());
  for (const auto& [a, truth] : s.beacons) {
    SCOPED_TRACE(a);
    const auto_build_beacon& b = beacon_of(c, a);
    ASSERT_TRUE(b.location);
    EXPECT_EQ(b.measurements.size(), 4u);
    EXPECT_EQ(b.candidates.size(), 12u) << "six pairs, two candidates each";
    EXPECT_NEAR(horizontal(*b.location, truth), 0, 2e-3);
    EXPECT_DOUBLE_EQ(b.location->z, truth.z) << "the height row stays";
    // The points were given x and y only; the z of a measurement comes from the height lookup for
    // the point's mobile beacon.
    EXPECT_DOUBLE_EQ(b.measurements[0].at.z, kRovikHeight);
  }
}

// Beacon 2 is 3 cm short at the first point, exact at the second and 3 cm long at the third, so
// the crossings no longer meet in one spot. The closest pair must still fall within 10 cm.
TEST_F(auto_build_calculation_test, noisy_distances_land_near_the_beacons) {
  // Up to 3 cm off, alternating per beacon and point, from points around the site.
  for (auto [x, y] : {std::pair{1.0, 5.0}, {5.0, 0.5}, {9.0, 5.0}, {5.0, 9.0}, {4.0, 4.0}})
    s.measure_at(x, y, {}, [](int32_t a, int point) { return 0.03f * float(((a + point) % 3) - 1); });
  const auto_build_calculation c = s.calculate();
  for (const auto& [a, truth] : s.beacons) {
    SCOPED_TRACE(a);
    const auto_build_beacon& b = beacon_of(c, a);
    ASSERT_TRUE(b.location);
    EXPECT_EQ(b.measurements.size(), 5u);
    EXPECT_LT(horizontal(*b.location, truth), 0.1);
  }
}

TEST_F(auto_build_calculation_test, collinear_points_leave_the_beacon_or_its_mirror) {
  for (double x : {1.0, 4.0, 7.0}) s.measure_at(x, 4.0);
  const auto_build_calculation c = s.calculate();
  for (const auto& [a, truth] : s.beacons) {
    SCOPED_TRACE(a);
    const auto_build_beacon& b = beacon_of(c, a);
    ASSERT_TRUE(b.location);
    // All points lie on y = 4, so a beacon at y and its mirror at 8 - y fit the distances equally
    // well: beacon 2 at 1.0 may come out at 7.0. Rounding decides which group of candidates is
    // tighter, so either is accepted.
    const tvector_3d mirror{truth.x, 8.0 - truth.y, truth.z};
    EXPECT_NEAR(std::min(horizontal(*b.location, truth), horizontal(*b.location, mirror)), 0, 1e-2);
  }
}

// Two failures are told apart: fewer than three distances, and enough distances but no pair of
// points whose circles give candidates. The messages run in address order, and one beacon's
// failure neither aborts the calculation nor takes away the others' locations.
TEST_F(auto_build_calculation_test, failures_are_named_and_solved_beacons_still_come_out) {
  struct failure_case {
    const char* name;
    std::vector<std::pair<double, double>> at;
    std::set<int32_t> unheard_at_first_two;
    std::vector<std::string> messages;
    std::vector<int32_t> solved;
  };
  const failure_case cases[] = {
      {"beacon 5 out of reach of two points",
       {{8.0, 1.5}, {7.0, 3.0}, {4.0, 6.5}, {3.0, 3.0}},
       {5},
       {"Beacon n5 failed. At least 3 distances should be measured"},
       {2, 3, 4}},
      {"a single point",
       {{4.0, 4.0}},
       {},
       {"Beacon n2 failed. At least 3 distances should be measured",
        "Beacon n3 failed. At least 3 distances should be measured",
        "Beacon n4 failed. At least 3 distances should be measured",
        "Beacon n5 failed. At least 3 distances should be measured"},
       {}},
      {"three points at one place",
       {{4.0, 4.0}, {4.0, 4.0}, {4.0004, 4.0}},
       {},
       {"Beacon n2 bilateration failed", "Beacon n3 bilateration failed", "Beacon n4 bilateration failed",
        "Beacon n5 bilateration failed"},
       {}},
      {"no point", {}, {}, {"Beacon n2 failed. At least 3 distances should be measured",
                             "Beacon n3 failed. At least 3 distances should be measured",
                             "Beacon n4 failed. At least 3 distances should be measured",
                             "Beacon n5 failed. At least 3 distances should be measured"},
       {}},
  };
  for (const failure_case& fc : cases) {
    SCOPED_TRACE(fc.name);
    site one;
    one.beacons = s.beacons;
    // used is read before measure_at counts the new point, so it is 0 and 1 for the first two.
    // Beacon 5 is then left with the last two points, one distance short of three.
    for (auto [x, y] : fc.at) one.measure_at(x, y, one.used < 2 ? fc.unheard_at_first_two : std::set<int32_t>{});
    const auto_build_calculation c = one.calculate();
    EXPECT_FALSE(c.aborted);
    EXPECT_EQ(c.messages, fc.messages);
    for (const auto& [a, truth] : one.beacons) {
      const bool solved = std::find(fc.solved.begin(), fc.solved.end(), a) != fc.solved.end();
      const auto_build_beacon& b = beacon_of(c, a);
      ASSERT_EQ(b.location.has_value(), solved) << a;
      if (solved) {
        EXPECT_NEAR(horizontal(*b.location, truth), 0, 2e-3) << a;
      }
    }
  }
}

TEST_F(auto_build_calculation_test, a_missing_mobile_beacon_stops_the_calculation) {
  for (auto [x, y] : {std::pair{2.0, 2.0}, {7.0, 3.0}, {4.0, 6.5}}) s.measure_at(x, y);
  s.points[1].rovik = 9;  // not in the list
  const auto_build_calculation c = s.calculate();
  EXPECT_TRUE(c.aborted);
  EXPECT_EQ(c.messages, std::vector<std::string>{"Rovik not found: n9"});
  for (const auto_build_beacon& b : c.beacons) EXPECT_FALSE(b.location);
}

TEST_F(auto_build_calculation_test, only_the_first_five_positive_results_are_used) {
  // Seven points; the second has no result for beacon 2 and the sixth and seventh lie.
  for (auto [x, y] : {std::pair{2.0, 2.0}, {3.0, 3.0}, {7.0, 3.0}, {4.0, 6.5}, {6.0, 6.0}, {3.0, 5.0}, {5.0, 2.0}})
    s.measure_at(x, y);
  // entries[0] is beacon 2, the lowest address. Dropping B leaves six positive results in the
  // point order A, C, D, E, F, G, of which G is one too many.
  s.points[1].entries[0].result = -1.0f;
  s.points[5].entries[0].result = 50.0f;
  s.points[6].entries[0].result = 60.0f;
  const auto_build_calculation c = s.calculate();
  const auto_build_beacon& b = beacon_of(c, 2);
  ASSERT_EQ(b.measurements.size(), 5u);
  EXPECT_DOUBLE_EQ(b.measurements[1].at.x, 7.0) << "point B skipped";
  EXPECT_DOUBLE_EQ(b.measurements[4].at.x, 3.0) << "point F is the fifth";
  // Points B and F share x = 3.0, so the distance of 50 is what proves that this is F.
  EXPECT_FLOAT_EQ(b.measurements[4].distance, 50.0f);
  EXPECT_EQ(b.candidates.size(), 12u) << "the four pairs with F's impossible distance do not cross";
}

TEST_F(auto_build_calculation_test, a_single_crossing_pair_gives_the_midpoint_of_its_candidates) {
  s.beacons = {{2, {4.0, 3.0, 2.0}}};
  s.measure_at(0.0, 0.0);
  s.measure_at(8.0, 0.0);
  s.measure_at(30.0, 0.0);
  // C makes up the three distances a beacon needs but adds no candidates. With the beacon 0.8 m
  // above the mobile beacon, 1 m of distance leaves a radius of 0.6 m, while C is 22 m from B,
  // whose radius is 5 m. Only A and B cross, at (4, 3) and (4, -3), and the midpoint is (4, 0).
  s.points[2].entries[0].result = 1.0f;  // far from both others: pairs with C never cross
  const auto_build_calculation c = s.calculate();
  const auto_build_beacon& b = beacon_of(c, 2);
  ASSERT_EQ(b.candidates.size(), 2u);
  ASSERT_TRUE(b.location);
  EXPECT_NEAR(b.location->x, 4.0, 1e-3);
  EXPECT_NEAR(b.location->y, 0.0, 1e-3) << "on the line between A and B";
  EXPECT_TRUE(c.messages.empty());
}
