// The chart's curves: which rows become channels, how a distance fills its curve from where
// the curve stopped to the ring position, the relative curve around the absolute one's
// mean, the other modes half a metre lower, the ring's wrap, and Clear.
#include "diagnostics/distchart/distance_chart.h"

#include <gtest/gtest.h>

#include <vector>

using namespace vz;

namespace {

// A new chart starts at ring position 0, so n ticks leave it at position n as long as n stays
// below kChartRing.
void ticks(distance_chart& c, int n) {
  for (int i = 0; i < n; ++i) c.tick();
}

// Mode 0 goes to the absolute and relative curves, and the tests use a non-zero mode for the
// "other" pair of curves. second_sub must equal the channel's sub-key for the distance to be
// taken.
chart_pair pair(uint8_t first, uint8_t second, float metres, uint8_t mode = 0, uint8_t second_sub = 0) {
  return {.first = first, .second = second, .second_sub = second_sub, .metres = metres, .mode = mode};
}

// The points of a curve that are not the placeholder, as (index, value).
std::vector<std::pair<int, double>> written(const chart_points& p) {
  std::vector<std::pair<int, double>> out;
  for (int j = 0; j < kChartPoints; ++j)
    if (p[size_t(j)] != distance_placeholder) out.emplace_back(j, p[size_t(j)]);
  return out;
}

TEST(distance_chart, rows_become_channels_in_table_order_without_the_chosen_device) {
  struct {
    const char* name;
    uint8_t chosen;
    std::vector<chart_row> rows;
    std::vector<std::string> titles;
  } cases[] = {
      {"chosen 0 skips device 0's rows", 0, {{0, 0}, {5, 0}, {0, 1}, {7, 2}}, {"5", "7", "", "", "", "", "", ""}},
      {"the chosen device is skipped", 5, {{3, 0}, {5, 0}, {5, 1}, {9, 0}}, {"3", "9", "", "", "", "", "", ""}},
      {"only the first eight others",
       1,
       {{1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}},
       {"2", "3", "4", "5", "6", "7", "8", "9"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    distance_chart chart;
    // The chosen device has to be known before the rebuild, because the rebuild leaves its rows
    // out. In the last case ten rows less device 1 leave nine, so device 10 finds no channel free.
    chart.set_chosen(c.chosen);
    chart.rebuild_channels(c.rows);
    std::vector<std::string> titles;
    // Channels without a row report an empty title, which is why the expected lists are padded to
    // eight.
    for (int n = 0; n < kChartChannels; ++n) titles.push_back(chart.title(n));
    EXPECT_EQ(titles, c.titles);
  }
  distance_chart chart;
  chart.set_chosen(1);
  // Both rows would show the same title, 7, so the sub-key is what tells the two channels apart.
  chart.rebuild_channels({{7, 2}, {7, 3}});
  EXPECT_EQ(chart.channel(1).sub_key, 3) << "sub-units of one device are channels of their own";
}

TEST(distance_chart, a_distance_fills_from_where_its_curve_stopped_to_the_ring_position) {
  distance_chart chart;
  chart.set_chosen(1);
  // Device 1 is chosen and takes no channel, so device 4 gets channel 0 and device 6 gets channel
  // 1, the index pair_distance returns below.
  chart.rebuild_channels({{1, 0}, {4, 0}, {6, 0}});
  ticks(chart, 10);
  ASSERT_EQ(chart.pair_distance(pair(1, 6, 3.0f)), 1);
  EXPECT_EQ(written(chart.curve(1, chart_curve::absolute)).size(), 11u) << "points 0 .. 10, both ends included";
  EXPECT_EQ(chart.last_written(1, false), 10);
  // The relative curve is the distance less the mean of what the curve holds.
  for (auto [j, v] : written(chart.curve(1, chart_curve::relative))) EXPECT_NEAR(v, 0.0, 1e-6) << j;

  ticks(chart, 5);
  // The curve stopped at 10 and the ring is now at 15, so points 10 to 15 become 4.0. Point 10 is
  // overwritten, which gives 16 written points and not 17.
  ASSERT_EQ(chart.pair_distance(pair(1, 6, 4.0f)), 1);
  const auto abs = written(chart.curve(1, chart_curve::absolute));
  ASSERT_EQ(abs.size(), 16u);
  EXPECT_DOUBLE_EQ(abs[9].second, 3.0);
  EXPECT_DOUBLE_EQ(abs[10].second, 4.0) << "the step starts at the last written position";
  EXPECT_DOUBLE_EQ(abs[15].second, 4.0);
  // Mean over 10 points of 3 and 6 of 4.
  const double mean = (10 * 3.0 + 6 * 4.0) / 16;
  // The sum is 30 + 24 = 54 and the mean 54 / 16 = 3.375, so point 12 holds 0.625. Point 5 was
  // computed against the first mean of 3.0 and is not recalculated.
  EXPECT_NEAR(chart.curve(1, chart_curve::relative)[12], 4.0 - mean, 1e-6);
  EXPECT_NEAR(chart.curve(1, chart_curve::relative)[5], 0.0, 1e-6) << "older relative points keep their value";

  // A second distance at the same ring position writes nothing.
  ASSERT_EQ(chart.pair_distance(pair(1, 6, 9.0f)), 1);
  EXPECT_DOUBLE_EQ(chart.curve(1, chart_curve::absolute)[15], 4.0);
}

TEST(distance_chart, other_modes_draw_half_a_metre_lower_on_curves_of_their_own) {
  distance_chart chart;
  chart.set_chosen(2);
  chart.rebuild_channels({{3, 0}});
  ticks(chart, 4);
  chart.pair_distance(pair(2, 3, 3.0f, 0));
  // Both distances arrive at ring position 4. If the modes shared one write position, this second
  // one would count as a repeat and draw nothing.
  chart.pair_distance(pair(2, 3, 3.0f, 1));
  EXPECT_DOUBLE_EQ(chart.curve(0, chart_curve::absolute)[4], 3.0);
  EXPECT_DOUBLE_EQ(chart.curve(0, chart_curve::absolute_other)[4], 2.5);
  // The relative curve of the other modes takes the distance as received less the mean of
  // the lowered absolute curve.
  EXPECT_NEAR(chart.curve(0, chart_curve::relative_other)[4], 0.5, 1e-6);
  EXPECT_EQ(chart.last_written(0, true), 4);
  EXPECT_EQ(chart.last_written(0, false), 4);
}

TEST(distance_chart, dropped_distances_leave_every_curve_alone) {
  struct {
    const char* name;
    chart_pair p;
  } cases[] = {
      {"zero", pair(2, 3, 0.0f)},
      {"negative", pair(2, 3, -1.0f)},
      {"another device measured", pair(4, 3, 2.0f)},
      {"no channel for the second device", pair(2, 9, 2.0f)},
      {"no channel for the second sub-key", pair(2, 3, 2.0f, 0, 1)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    distance_chart chart;
    chart.set_chosen(2);
    chart.rebuild_channels({{3, 0}});
    ticks(chart, 3);
    // A dropped distance returns -1, which cannot be mistaken for a channel index.
    EXPECT_EQ(chart.pair_distance(c.p), -1);
    for (int k = 0; k < kChartCurves; ++k) EXPECT_TRUE(written(chart.curve(0, chart_curve(k))).empty());
    // The ring stands at 3 but the write position stays at 0, so the next accepted distance would
    // still fill from point 0.
    EXPECT_EQ(chart.last_written(0, false), 0);
  }
}

TEST(distance_chart, after_the_ring_wraps_the_first_distance_only_moves_the_write_position) {
  distance_chart chart;
  chart.set_chosen(1);
  chart.rebuild_channels({{2, 0}});
  // One tick fewer than the ring's length reaches its last position without wrapping, so the
  // following distance fills the whole ring in one go.
  ticks(chart, kChartRing - 1);
  ASSERT_EQ(chart.ring_position(), kChartRing - 1);
  chart.pair_distance(pair(1, 2, 5.0f));
  EXPECT_EQ(written(chart.curve(0, chart_curve::absolute)).size(), size_t(kChartRing));
  EXPECT_EQ(chart.curve(0, chart_curve::absolute)[kChartPoints - 1], distance_placeholder)
      << "the last point is never written";

  ticks(chart, 3);  // 1199 -> 0 -> 1 -> 2
  ASSERT_EQ(chart.ring_position(), 2);
  // The curve stopped at 1199 and the ring is at 2, so the start lies after the end and there is
  // no span to fill. Only the write position moves, to 2.
  chart.pair_distance(pair(1, 2, 7.0f));
  EXPECT_DOUBLE_EQ(chart.curve(0, chart_curve::absolute)[0], 5.0) << "nothing written on the first distance";
  EXPECT_EQ(chart.last_written(0, false), 2);
  // From here filling works as before: the curve stopped at 2 and the ring reaches 4, so points 2
  // to 4 become 7.0 while point 1 keeps 5.0.
  ticks(chart, 2);
  chart.pair_distance(pair(1, 2, 7.0f));
  EXPECT_DOUBLE_EQ(chart.curve(0, chart_curve::absolute)[1], 5.0);
  EXPECT_DOUBLE_EQ(chart.curve(0, chart_curve::absolute)[2], 7.0);
  EXPECT_DOUBLE_EQ(chart.curve(0, chart_curve::absolute)[4], 7.0);
  EXPECT_DOUBLE_EQ(chart.curve(0, chart_curve::absolute)[5], 5.0) << "older values ahead of the ring remain";
}

TEST(distance_chart, clear_empties_the_curves_and_keeps_the_positions) {
  distance_chart chart;
  chart.set_chosen(1);
  chart.rebuild_channels({{2, 0}});
  ticks(chart, 7);
  chart.pair_distance(pair(1, 2, 5.0f));
  // Mode 3 fills the other modes' curves, so clear() has something to remove in both sets.
  chart.pair_distance(pair(1, 2, 5.0f, 3));
  chart.clear();
  for (int k = 0; k < kChartCurves; ++k) EXPECT_TRUE(written(chart.curve(0, chart_curve(k))).empty());
  // The ring and both write positions survive, so drawing continues from point 7 after a clear and
  // does not refill from 0.
  EXPECT_EQ(chart.ring_position(), 7);
  EXPECT_EQ(chart.last_written(0, false), 7);
  EXPECT_EQ(chart.last_written(0, true), 7);
}

TEST(distance_chart, lines_and_legend_entries_follow_coupling_title_and_check_box) {
  using c = chart_curve;
  struct {
    c curve;
    bool titled, relative, checked, line, legend;
  } cases[] = {
      {c::absolute, true, false, true, true, true},
      {c::absolute, true, false, false, false, true},  // the box hides the line, not the entry
      {c::absolute, false, false, true, false, false},
      {c::absolute, true, true, true, false, false},
      {c::relative, true, true, true, true, false},  // no legend entry of its own
      {c::relative, true, true, false, false, false},
      {c::absolute_other, true, false, false, true, true},  // other modes ignore the box
      {c::absolute_other, true, true, true, false, false},
      {c::relative_other, true, true, false, true, true},
      {c::relative_other, false, true, true, false, false},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(::testing::Message() << int(k.curve) << k.titled << k.relative << k.checked);
    // A line needs a title and a curve kind that fits the coupling. The check box counts only for
    // the absolute and relative kinds, not for their "other" counterparts.
    EXPECT_EQ(curve_line_shown(k.titled, k.curve, k.relative, k.checked), k.line);
    // The legend function takes no check box argument, so unticking a box cannot remove an entry.
    EXPECT_EQ(curve_legend_shown(k.titled, k.curve, k.relative), k.legend);
  }
}

}  // namespace
