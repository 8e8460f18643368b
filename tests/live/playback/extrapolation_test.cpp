#include <gtest/gtest.h>

#include <cmath>

#include "live/playback/extrapolation.h"
#include "live/playback/playback_fixture.h"

namespace playtest {
namespace {

class extrapolation_test : public playback_test {
 protected:
  // Address 26 walks along x at 1 m/s with a fix every 100 ms; address 30, the reference,
  // walks the same track. Extra lines go in after the fix of the given index.
  test_player& walk(int fixes, bool reference, int extra_after = -1, const std::string& extra = {}) {
    std::vector<std::string> lines;
    for (int i = 0; i < fixes; ++i) {
      lines.push_back(rovik_line(stamp_at(i * 100), 26, i * 0.1, 1.0));
      if (reference) lines.push_back(rovik_line(stamp_at(i * 100 + 50), 30, i * 0.1 + 0.05, 1.0));
      if (i == extra_after) lines.push_back(extra);
    }
    test_player& p = player ? *player : make_player();
    EXPECT_TRUE(p.load_log_for_search(write_log(lines), vz::kLoadSilent));
    return p;
  }
  // Windows of 3 fixes, no feedback.
  const std::vector<double> params{1, 0, 0, 0, 0, 0, 0, 3, 3, 3, 3};
};

TEST_F(extrapolation_test, a_straight_walk_is_predicted_along_the_track) {
  test_player& p = walk(100, true);
  for (int mode = 1; mode <= 4; ++mode) p.extrapolate_track(mode, false, false, params);
  const vz::tlog_array& v1 = p.numbered_list(1);
  ASSERT_GT(v1.count(), 900);
  EXPECT_EQ(v1[0].address, 41);
  EXPECT_EQ(v1[0].generated, 1);
  EXPECT_EQ(v1[0].time % 10, 1);
  // Variant 1 with a window of 3 fixes finds 1 m/s: between two fixes the predictions
  // move 1 cm per 10 ms along x and not at all along y.
  int32_t steps = 0;
  for (int32_t i = 500; i + 1 < v1.count() && steps < 5; ++i) {
    if ((v1[i].time - p.samples()[0].time) % 100 < 20 || (v1[i + 1].time - p.samples()[0].time) % 100 < 20) continue;
    EXPECT_NEAR(v1[i + 1].x - v1[i].x, 0.01, 1e-4) << i;
    EXPECT_NEAR(v1[i + 1].y, 1.0, 1e-4);
    ++steps;
  }
  EXPECT_EQ(steps, 5);
  // The smoothed anchor trails the walk by a bounded distance.
  const float error = p.evaluate_extrapolation(1, 0, 0, 0);
  EXPECT_LT(error, 0.5f);
  EXPECT_FALSE(std::isnan(error));
}

TEST_F(extrapolation_test, a_fix_implying_20_m_s_is_ignored) {
  test_player& p = walk(60, true);
  p.extrapolate_track(1, false, false, params);
  const std::vector<vz::tlog_item> clean = p.numbered_list(1).items();
  // 1 m off the track 50 ms after fix 30.
  walk(60, true, 30, rovik_line(stamp_at(30 * 100 + 50), 26, 4.0, 1.0));
  p.extrapolate_track(1, false, false, params);
  const vz::tlog_array& jumped = p.numbered_list(1);
  ASSERT_EQ(jumped.count(), int32_t(clean.size()));
  for (int32_t i = 1; i < jumped.count(); ++i) ASSERT_EQ(jumped[i].x, clean[size_t(i)].x) << i;
}

TEST_F(extrapolation_test, without_a_reference_the_evaluation_is_nan_and_without_fixes_predictions_stay_at_0) {
  test_player& p = walk(50, false);
  for (int mode = 1; mode <= 4; ++mode) p.extrapolate_track(mode, false, false, params);
  EXPECT_TRUE(std::isnan(p.evaluate_extrapolation(0.25, 0.25, 0.25, 0.25)));

  std::vector<std::string> lines;
  for (int i = 0; i < 20; ++i) lines.push_back(rovik_line(stamp_at(i * 100), 30, i * 0.1, 1.0));
  ASSERT_TRUE(p.load_log_for_search(write_log(lines, "ref.csv"), vz::kLoadSilent));
  p.extrapolate_track(2, false, false, params);
  ASSERT_GT(p.numbered_list(2).count(), 0);
  for (const vz::tlog_item& s : p.numbered_list(2).items()) ASSERT_EQ(s.x, 0.0);
  // Fewer predictions than the threshold asks: no reference sample counts.
  EXPECT_TRUE(std::isnan(p.evaluate_extrapolation(1, 0, 0, 0)));
}

// A drawing run empties the map's path and keeps the map's picture while it draws, and
// gives the picture back at its end, even when the log holds nothing to run over; a run
// that does not draw leaves the map alone.
TEST_F(extrapolation_test, a_drawing_run_keeps_the_picture_only_while_it_runs) {
  test_player& p = make_player();  // nothing loaded
  p.extrapolate_track(1, false, true, params);
  EXPECT_EQ(map.keeping, (std::vector<bool>{true, false}));
  EXPECT_EQ(map.dot_clears, 1);
  EXPECT_TRUE(map.dots.empty());

  walk(20, true);
  map.keeping.clear();
  p.extrapolate_track(1, false, false, params);
  EXPECT_TRUE(map.keeping.empty());
  EXPECT_TRUE(map.dots.empty());
  p.extrapolate_track(2, false, true, params);
  ASSERT_FALSE(map.dots.empty());
  EXPECT_EQ(map.keeping, (std::vector<bool>{true, false}));
  // Before the first reference dot no second is counted: no labels, the marker colour.
  EXPECT_EQ(map.dots.front().label, -1);
  EXPECT_LT(map.dots.front().colour, 0);
}

}  // namespace

}  // namespace playtest
