// The zoom's arithmetic: what a drag makes of the modem's window (shift, scale) and of the
// chart's levels, the levels of each display mode, the close zoom and the history.
#include <gtest/gtest.h>

#include "diagnostics/frames/frame_display.h"
#include "diagnostics/rxosc/rxosc_zoom.h"

using namespace vz;

TEST(rxosc_zoom, a_drag_gives_the_modem_window_it_shows) {
  const chart_extent full{1.0, -2050, 10.0, 200};
  struct row {
    const char* what;
    chart_extent dragged;
    int32_t shift, scale;
    bool reset;
    bool changed;
    int32_t new_shift, new_scale;
    bool vertical_range;
  };
  const row rows[] = {
      // A third of the width, 2.5 m after the start.
      {"a third from 2.5 m", {3.5, -1000, 6.5, 100}, 0, 1, true, true, 250, 3, false},
      {"narrowing again adds to the shift", {3.5, -1000, 6.5, 100}, 100, 2, true, true, 350, 6, false},
      {"a drag to the left comes back whole", full, 300, 4, true, true, 0, 1, true},
      {"a click at full size changes nothing", full, 0, 1, true, false, 0, 1, true},
      {"the scale stops at 255", {1.0, -1000, 5.5, 100}, 0, 200, true, true, 0, 255, false},
      // Without reset a plain refresh keeps the window and the mode's levels.
      {"no reset keeps shift and scale", full, 120, 3, false, true, 120, 3, true},
      // A drag starting left of the first sample shifts no further back than 0.
      {"never before the start", {0.5, -1000, 2.0, 100}, 0, 1, true, true, 0, 6, false},
      {"never past the longest shift", {8.0, -1000, 9.0, 100}, 5900, 1, true, true, 6000, 9, false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const zoom_outcome z = zoom_of(full, r.dragged, r.shift, r.scale, r.reset);
    EXPECT_EQ(z.changed, r.changed);
    EXPECT_EQ(z.shift_cm, r.new_shift);
    EXPECT_EQ(z.scale, r.new_scale);
    EXPECT_EQ(z.vertical_range, r.vertical_range);
    if (!z.vertical_range) {
      EXPECT_EQ(z.y1, r.dragged.y1);
      EXPECT_EQ(z.y2, r.dragged.y2);
    }
  }
}

TEST(rxosc_zoom, each_display_mode_and_zero_style_has_its_levels) {
  struct row {
    int32_t mode, zero;
    bool two_channel;
    double low, high;
  };
  const row rows[] = {
      {0, 0, false, -2050, 200}, {1, 0, false, -2050, 200}, {2, 0, false, -2050, 200},
      {3, 0, false, -255, 0},    {4, 0, false, -30, 0},     {0, 1, false, 0, 4096},
      {3, 1, false, 1793, 2048}, {4, 1, false, 2018, 2048},
      // The second channel of a two-channel stream sits 2048 lower.
      {0, 0, true, -4098, 200},  {4, 1, true, -30, 2048},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.mode << "/" << r.zero << "/" << r.two_channel);
    const level_range l = vertical_range_of(r.mode, r.zero, r.two_channel);
    EXPECT_EQ(l.low, r.low);
    EXPECT_EQ(l.high, r.high);
  }
}

TEST(rxosc_zoom, the_close_zoom_needs_a_detected_front) {
  int32_t shift = -5, scale = -5;
  EXPECT_FALSE(close_zoom_of(front_zoom{}, 2, shift, scale));
  EXPECT_EQ(shift, -5);  // nothing to write: the modem keeps its window
  ASSERT_TRUE(close_zoom_of(front_zoom{320, 2.6}, 2, shift, scale));
  EXPECT_EQ(shift, 320);
  EXPECT_EQ(scale, 5);
  ASSERT_TRUE(close_zoom_of(front_zoom{10, 400}, 2, shift, scale));
  EXPECT_EQ(scale, 255);
}

TEST(rxosc_zoom, the_history_undoes_and_redoes_and_forgets_what_was_undone) {
  toscill_zoom h;
  auto entry = [](float scale) { return toscill_zoom::entry{0, 0, 1, 1, scale, 0}; };
  EXPECT_EQ(h.undo(), nullptr);
  h.add(entry(1));
  EXPECT_EQ(h.undo(), nullptr);  // one entry: nothing before it
  h.add(entry(2));
  h.add(entry(3));
  EXPECT_EQ(h.redo(), nullptr);  // at the end
  const toscill_zoom::entry* e = h.undo();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->scale, 2);
  e = h.undo();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->scale, 1);
  EXPECT_EQ(h.undo(), nullptr);
  e = h.redo();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->scale, 2);
  // A new zoom after an undo drops the undone entry.
  h.add(entry(7));
  EXPECT_EQ(h.size(), 3u);
  EXPECT_EQ(h.redo(), nullptr);
  e = h.undo();
  ASSERT_TRUE(e);
  EXPECT_EQ(e->scale, 2);
}
