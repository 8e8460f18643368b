/*
 * Checks the map toolbar's geometry, press handling, cell looks and hint texts without opening a
 * window. A layout is built from a map height and a set of switches, and then answers where a cell
 * lies, whether it is present or visible, and which cell a press hits. Looks and hints come from
 * separate functions that take their own facts. Two layouts run through the tests: the plain one
 * from default switches and the advanced one from layout_a.
 */
#include "map/window/toolbar_cells.h"

#include <gtest/gtest.h>

#include <set>

namespace vz {
namespace {

using C = toolbar_cell;

// Starts from the default switches and turns on the advanced view, giving the layout that the
// tests call a.
toolbar_switches layout_a() {
  toolbar_switches s;
  s.view_advanced = true;
  return s;
}

TEST(ToolbarLayout, BasesKeepTheirFloorOnSmallMaps) {
  // The expected bases are the height less 503 for the advanced layout and less 353 for the plain
  // one, with floors of 4 and 29. For 400 that gives -103, raised to 4, and 47; for 300 the plain
  // base would be -53 and becomes 29.
  struct {
    int h, a, b;
  } cases[] = {{400, 4, 47}, {300, 4, 29}, {1000, 497, 647}};
  for (auto c : cases) {
    EXPECT_EQ(toolbar_base(c.h, true), c.a) << c.h;
    EXPECT_EQ(toolbar_base(c.h, false), c.b) << c.h;
  }
}

TEST(ToolbarLayout, PlainLayoutMovesTheThirdColumnAndLeavesCellsOut) {
  const toolbar_layout b(1000, toolbar_switches{});
  // Offsets count down from the plain base of 647, and rows are 25 pixels apart. Track mode, at
  // 154 in the advanced layout, stands at 81 here.
  struct {
    C cell;
    int left, offset;
  } placed[] = {{C::clear_map, 8, 0},         {C::dots_timeout, 81, 0},  {C::refresh_rate, 8, 25},
                {C::freeze, 81, 50},          {C::realtime_player, 81, 125}, {C::new_log, 81, 150},
                {C::track_mode, 81, 200},     {C::post_processing, 81, 225}, {C::axes, 81, 175}};
  for (auto p : placed) {
    EXPECT_TRUE(b.present(p.cell)) << int(p.cell);
    EXPECT_EQ(b.left(p.cell), p.left) << int(p.cell);
    EXPECT_EQ(b.top(p.cell), 647 + p.offset) << int(p.cell);
  }
  for (C absent : {C::stream, C::robots_sound, C::robots_view, C::curve_us0, C::curve_rt2, C::transport_row, C::player,
                   C::recorder_start, C::recorder_switch, C::recorder_tall})
    EXPECT_FALSE(b.present(absent)) << int(absent);
  // The hand-over cell shows only while the hand-over runs.
  EXPECT_FALSE(b.visible(C::handover));
  // Present and visible are separate questions: switching the hand-over on is what makes its cell
  // visible.
  toolbar_switches running;
  running.handover_active = true;
  EXPECT_TRUE(toolbar_layout(1000, running).visible(C::handover));
}

TEST(ToolbarLayout, AdvancedLayoutHasEveryCellInItsColumn) {
  const toolbar_layout a(1000, layout_a());
  EXPECT_EQ(a.left(C::track_mode), 154);
  EXPECT_EQ(a.top(C::track_mode), 497 + 300);
  EXPECT_EQ(a.left(C::curve_imu1), 81);
  EXPECT_EQ(a.height(C::recorder_tall), 68);
  for (int i = 0; i < kToolbarCells; ++i) EXPECT_TRUE(a.present(C(i))) << i;
}

TEST(ToolbarLayout, PressAreaIsTheCellsInsideOnly) {
  const toolbar_layout b(400, toolbar_switches{});  // clear map at (8, 47)
  // The border does not count as a hit. With the corner at (8, 47), x takes presses from 9 to 72
  // and y from 48 to 64.
  struct {
    int x, y;
    bool hit;
  } cases[] = {{8, 50, false}, {9, 50, true}, {72, 50, true}, {73, 50, false},
               {30, 47, false}, {30, 48, true}, {30, 64, true}, {30, 65, false}};
  for (auto c : cases) {
    const auto got = b.press_at(c.x, c.y);
    EXPECT_EQ(got.has_value() && *got == C::clear_map, c.hit) << c.x << "," << c.y;
  }
  // The tall recorder cell takes 68 pixels down.
  const toolbar_layout a(1000, layout_a());
  EXPECT_EQ(a.press_at(100, a.top(C::recorder_tall) + 60), C::recorder_tall);
}

TEST(ToolbarLayout, LocationSwitchActsOnlyForUpdatesByRequestOrTriggered) {
  const toolbar_layout a(1000, layout_a()), b(1000, toolbar_switches{});
  EXPECT_EQ(a.location_row(), 497);
  // The plain layout puts this row 25 pixels above its base, which is why its floor is 29: the row
  // still starts at 4 on a small map.
  EXPECT_EQ(b.location_row(), 647 - 25);
  // Modes 1 and 2 accept a press. Across, 82 and 128 are the last hits before the misses at 81 and
  // 129; downwards, 21 still hits and 22 does not.
  struct {
    int mode, x, dy;
    bool taken;
  } cases[] = {{2, 82, 0, true},   {1, 128, 21, true}, {2, 81, 0, false}, {2, 129, 0, false},
               {2, 100, -4, false}, {2, 100, 22, false}, {0, 100, 0, false}, {-1, 100, 0, false}};
  for (auto c : cases)
    for (const toolbar_layout* l : {&a, &b})
      EXPECT_EQ(l->location_press(c.mode, c.x, l->location_row() + c.dy), c.taken) << c.mode << " " << c.x << " " << c.dy;
}

TEST(ToolbarLayout, SwitchesHideTheirGroups) {
  toolbar_switches s;
  s.all = false;
  const toolbar_layout none(1000, s);
  // A step of 3 is finer than a cell's 17 by 64 pixel inside, so the scan cannot jump over one,
  // and 240 reaches past the third column at 154.
  for (int y = 0; y < 1000; y += 3)
    for (int x = 0; x < 240; x += 3) ASSERT_FALSE(none.press_at(x, y)) << x << "," << y;
  // Resetting the switches brings back the default for all, so the next checks see the screen
  // switch alone.
  s = {};
  s.screen = false;
  const toolbar_layout b(1000, s);
  EXPECT_FALSE(b.visible(C::clear_map));
  EXPECT_TRUE(b.visible(C::dots_timeout));  // in the plain layout it belongs to the visibility group
  EXPECT_TRUE(b.visible(C::post_processing));
  s = layout_a();
  // In the advanced layout the same cell belongs to the screen group, so it disappears here.
  s.screen = false;
  EXPECT_FALSE(toolbar_layout(1000, s).visible(C::dots_timeout));
}

TEST(ToolbarCells, PaintOrderHoldsEveryCellOnce) {
  // A set drops repeats, so a cell missing from the order leaves the count short. The begin and
  // end calls must refer to the same container.
  std::set<C> seen(toolbar_paint_order().begin(), toolbar_paint_order().end());
  EXPECT_EQ(int(seen.size()), kToolbarCells);
}

TEST(ToolbarCells, TrackModeAndDotSizeStepBothWays) {
  // The left button steps forward and the right one back, wrapping around four modes: right from 0
  // gives 3, left from 3 gives 0.
  struct {
    int mode;
    bool right;
    int next;
  } modes[] = {{0, true, 3}, {3, false, 0}, {1, false, 2}, {2, true, 1}};
  for (auto m : modes) EXPECT_EQ(next_track_mode(m.mode, m.right), m.next) << m.mode << m.right;

  // An index of -1, meaning no selection, counts as 0, so a left step gives 1. An empty list has
  // no next index.
  struct {
    int index, n;
    bool right;
    std::optional<int> next;
  } dots[] = {{0, 4, true, 3}, {3, 4, false, 0}, {1, 4, true, 0}, {-1, 4, false, 1}, {0, 0, false, std::nullopt}};
  for (auto d : dots) EXPECT_EQ(next_dot_size_index(d.index, d.n, d.right), d.next) << d.index << d.right;
  EXPECT_EQ(dot_size_text({"dot 5 px", "10 cm"}, 1), "10 cm");
  EXPECT_EQ(dot_size_text({"dot 5 px"}, 0), "Dot 5 px");
  // An index past the end gives the same text as index 0 instead of reading outside the list.
  EXPECT_EQ(dot_size_text({"dot 5 px"}, 3), "Dot 5 px");
}

TEST(ToolbarCells, RobotsSoundModeFromTheFirstActiveRobot) {
  // The flags are tested in order: either of the first two being false gives 4, even with the rest
  // true, and a false third gives 3. With all five true the mode is 0.
  struct {
    robot_sound_facts r;
    int mode;
  } cases[] = {{{false, true, true, true, true}, 4}, {{true, false, true, true, true}, 4},
               {{true, true, false, true, true}, 3}, {{true, true, true, true, true}, 0},
               {{true, true, true, true, false}, 1}, {{true, true, true, false, true}, 2}};
  for (auto c : cases) EXPECT_EQ(robots_sound_mode(c.r), c.mode);
}

TEST(ToolbarCells, TextsAndFills) {
  toolbar_facts f;
  f.rt_curve_on = {true, false, false};
  // Values 7 and 9 are outside the known views: one cell answers with a question mark, the other
  // with empty text, and both keep a fill.
  f.robots_view = 7;
  f.beacons_view = 9;
  f.track_mode = 2;
  f.handover_state = 1;
  f.now_ms = 400;
  struct {
    C cell;
    std::string text;
    uint32_t fill;
  } cases[] = {{C::curve_us1, "Mid off", kBackgroundFill},
               {C::curve_imu2, "IMU L off", kBackgroundFill},
               {C::curve_rt0, "V 2+2", 0x008CC8},
               {C::curve_rt1, "V 3+2 off", kBackgroundFill},
               {C::robots_view, "RV?", 0x60A010},
               {C::beacons_view, "", 0x60A010},
               {C::track_mode, "Track: IMU", 0x783CB4},
               {C::handover, "", 0xFFFF00},
               {C::player, "Player off", kBackgroundFill},
               {C::robots_sound, "Sound off", kBackgroundFill}};
  for (auto c : cases) {
    const auto look = toolbar_cell_look(c.cell, f);
    ASSERT_TRUE(look) << int(c.cell);
    EXPECT_EQ(look->text, c.text) << int(c.cell);
    EXPECT_EQ(look->fill, c.fill) << int(c.cell);
  }
  // The hand-over fill alternates with time: at 400 ms it was 0xFFFF00, and at 800 ms it is the
  // paler colour.
  f.now_ms = 800;
  EXPECT_EQ(toolbar_cell_look(C::handover, f)->fill, 0xFFF8C0u);
  // Cells that draw nothing without their lists.
  EXPECT_FALSE(toolbar_cell_look(C::floor_plan, f));
  EXPECT_FALSE(toolbar_cell_look(C::waypoints, f));
  EXPECT_TRUE(text_on_dark(0x407040));
  EXPECT_FALSE(text_on_dark(0x00D2FF));
}

TEST(ToolbarCells, SwitchHintTexts) {
  EXPECT_EQ(roviks_view_text(2), "Roviks view: fast disappear by radio; show sleeping");
  EXPECT_EQ(roviks_view_text(3), "-");
  EXPECT_EQ(paired_mics_text(1), "Show paired mics: raw");
  // Without the first flag the text is empty whatever the mode, and an unknown mode such as 5 is
  // empty too.
  EXPECT_EQ(location_update_mode_text(false, 1), "");
  EXPECT_EQ(location_update_mode_text(true, 2), "Triggered location update");
  EXPECT_EQ(location_update_mode_text(true, 5), "");
}

TEST(ToolbarHints, CurrentChoiceMarkedAndFallbackLine) {
  hint_facts h;
  h.track_mode = 1;
  h.us_fallback_line = true;
  h.us_fallback_delay_s = 10;
  const std::string t = toolbar_cell_hint(C::track_mode, h)->text;
  EXPECT_NE(t.find("  2) US = ultrasound only  <- current"), std::string::npos) << t;
  EXPECT_NE(t.find("absent for over 10 s, its"), std::string::npos) << t;
  // A fractional delay keeps its decimal, while the whole number 10 was printed without one.
  h.us_fallback_delay_s = 1.5;
  EXPECT_NE(toolbar_cell_hint(C::track_mode, h)->text.find("over 1.5 s"), std::string::npos);

  h.dot_items = {"dot 5 px", "10 cm"};
  h.dot_index = 1;
  const cell_hint dots = *toolbar_cell_hint(C::dot_size, h);
  EXPECT_EQ(dots.id, 55);
  // The chosen item swaps its three-space indent for a marker and gains a suffix, and lines are
  // joined with CR LF.
  EXPECT_NE(dots.text.find("\r\n   dot 5 px\r\n> 10 cm   (now)"), std::string::npos) << dots.text;
  EXPECT_EQ(toolbar_cell_hint(C::robots_sound, h)->text, "Robots sound mode: no active robots.");
  EXPECT_FALSE(toolbar_cell_hint(C::curve_us0, h));  // its hint is the curve window's own
}

}  // namespace
}  // namespace vz
