/*
 * Drives map_player_controls against an in-memory store, with no window or event loop. Presses,
 * hints and views go in through the controls, and the outcome is read back from the store's plain
 * fields, its call log or the view transform. Some cases set the store's state directly instead of
 * opening the player, which works because the controls ask the store for the current pick. Time is
 * passed in as millisecond arguments, so highlight and playback timing are exact. Positions are
 * chosen in pixels and turned into world coordinates through the view before they are stored.
 */
#include "map/window/map_player_controls.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>

namespace vz {
namespace {

// A store that behaves like the track curves' pick: one device with fixes at given times.
class fake_store : public player_track_store {
 public:
  // Must be in ascending time order: newest_fix_ms takes the last entry, and nearest_fix settles a
  // tie by position in the list.
  std::vector<std::pair<int64_t, std::pair<double, double>>> fixes;  // time, (x, y)
  // Keyed by window number; the device argument is ignored when curves are looked up.
  std::map<int32_t, std::vector<curve_point>> curves;
  bool active = false, play = false, end_reached = false;
  int32_t device = -1;
  int64_t time = 0;
  // Sum of the milliseconds handed to play_advance, so a single wrong interval shows up in the
  // total.
  int64_t advanced = 0;
  std::vector<std::string> calls;

  bool pick_active() override { return active; }
  int32_t pick_device() override { return device; }
  int64_t pick_time() override { return time; }
  bool playing() override { return play; }
  void set_playing(bool on) override { play = on, end_reached = false; }
  // Setting a pick also stops playback, so a newly opened moment stands still until play is
  // pressed.
  void pick_set(int32_t d, int64_t t) override { active = true, device = d, time = t, play = false; }
  void pick_clear() override { active = false, play = false; }
  void step(int32_t ring, int32_t dir) override {
    calls.push_back("step " + std::to_string(ring) + " " + std::to_string(dir));
    play = false;
  }
  void to_start() override { calls.push_back("start"), play = false; }
  void to_end() override { calls.push_back("end"), play = false; }
  void play_advance(int64_t ms) override { advanced += ms; }
  // Device 7 stands for the one device with fixes; -1 says there is nothing to open.
  int32_t first_device() override { return fixes.empty() ? -1 : 7; }
  int64_t newest_fix_ms(int32_t) override { return fixes.empty() ? 0 : fixes.back().first; }
  bool nearest_fix(int32_t, double x, double y, double radius, int64_t& t) override {
    bool found = false;
    double best = radius;
    for (auto& [ft, p] : fixes) {
      const double d = std::hypot(p.first - x, p.second - y);
      // The radius is the starting best and the comparison is inclusive, so a fix exactly on the
      // radius counts and the later of two equally distant fixes wins. The output time stays
      // untouched when nothing is found.
      if (d <= best) best = d, t = ft, found = true;
    }
    return found;
  }
  // Indexing the map gives an empty curve for a window that was never filled.
  std::vector<curve_point> visible_curve(int32_t, int32_t window) override { return curves[window]; }
};

// A view of 100 pixels a metre with the world origin at pixel (0, 0).
taffine_transform_map_view view_at(double scale, double ox, double oy) {
  taffine_transform_map_view v;
  v.set_scale(scale);
  v.set_offset_x(ox);
  v.set_offset_y(oy);
  return v;
}

TEST(PlayerTransportRow, ButtonsAreFoundInsideTheirPressAreaOnlyWhileTheRowShows) {
  // With the row at 404, y 405 to 421 hits while 404 and 422 miss. Buttons are 27 pixels apart
  // from x = 8: x 9 and 29 hit button 0, 30 falls in the gap and 36 hits button 1.
  const int row = 404;
  struct {
    int x, y;
    bool visible;
    int button;
  } cases[] = {{9, 405, true, 0},     {29, 410, true, 0},  {30, 410, true, -1}, {36, 410, true, 1},
               {8 + 27 * 7 + 1, 421, true, 7}, {20, 404, true, -1}, {20, 422, true, -1}, {20, 410, false, -1},
               {300, 410, true, -1}};
  for (auto c : cases) EXPECT_EQ(map_player_controls::button_at(c.x, c.y, row, c.visible), c.button) << c.x << "," << c.y;
}

TEST(PlayerTransportRow, OutsidePlayerModeEveryButtonIsGreyAndItsHintSaysHowToStart) {
  fake_store store;
  map_player_controls pc(store);
  for (int i = 0; i < map_player_controls::kButtons; ++i) {
    const transport_button_look l = pc.look(i, 0);
    EXPECT_EQ(l.fill, 0xE4E4E4u);
    EXPECT_EQ(l.text_colour, 0xA0A0A0u);
  }
  EXPECT_EQ(pc.row_hint(3),
            "Player is off - these buttons work only in the player.\r\n"
            "Turn it on: the \"Player off\" cell below, or Ctrl + click a dot of the track.");
  // The same controls object now gives the button's own hint, since the mode is read from the
  // store at the call.
  store.active = true;
  EXPECT_EQ(pc.row_hint(7),
            ">|  Player: to the end of what is recorded; pressed again = back to live\r\n"
            "Click a dot of the track = Player mode at that moment");
}

TEST(PlayerTransportRow, PlayTogglesAndThePressedHighlightLasts300Ms) {
  fake_store store;
  store.active = true;
  map_player_controls pc(store);
  // Stopped: the stop button is drawn pressed in its dark colour, play in the mean colour.
  EXPECT_EQ(pc.look(4, 0).fill, 0xC81E1Eu);
  EXPECT_EQ(pc.look(4, 0).text_colour, 0xFFFFFFu);
  // Per channel this is the mean of 0xD2F5D2 and 0x008C00, which gives 0x69C069.
  EXPECT_EQ(pc.look(3, 0).fill, (0xD2u + 0x00u) / 2 << 16 | (0xF5u + 0x8Cu) / 2 << 8 | (0xD2u + 0x00u) / 2);
  pc.action(3, 1000);
  EXPECT_TRUE(store.play);
  EXPECT_EQ(pc.look(3, 1000).text, "||");
  EXPECT_EQ(pc.look(3, 1000).fill, 0x008C00u);
  pc.action(3, 2000);  // play while playing = stop
  EXPECT_FALSE(store.play);
  EXPECT_EQ(pc.look(3, 2000).text, ">");
  // Playback has stopped, so the dark fill comes from the press at 2000 alone: 299 ms later it
  // still holds, at 300 ms it is gone.
  EXPECT_EQ(pc.look(3, 2299).fill, 0x008C00u);  // still the pressed highlight
  EXPECT_NE(pc.look(3, 2300).fill, 0x008C00u);
  EXPECT_EQ(pc.look(4, 2300).fill, 0xC81E1Eu);

  struct {
    int button;
    const char* call;
  } steps[] = {{0, "start"}, {1, "step 1 -1"}, {2, "step 0 -1"}, {5, "step 0 1"}, {6, "step 1 1"}, {7, "end"}};
  for (auto s : steps) {
    pc.action(s.button, 5000);
    EXPECT_EQ(store.calls.back(), s.call) << s.button;
  }
}

TEST(PlayerTransportRow, PlayStartsItsClockAtThePressNotAtThePreviousPaint) {
  fake_store store;
  store.active = true;
  map_player_controls pc(store);
  // Gives the controls an earlier time while playback is stopped. If play counted on from it, the
  // total below would be 8040 instead of 40.
  pc.advance(1000);
  pc.action(3, 9000);
  pc.advance(9040);
  EXPECT_EQ(store.advanced, 40);
}

TEST(PlayerViews, EnteringKeepsTheViewLeavingRestoresLiveAndToggleReturnsToTheMoment) {
  fake_store store;
  store.fixes = {{1000, {1, 1}}, {2000, {2, 2}}};
  map_player_controls pc(store);
  taffine_transform_map_view v = view_at(100, 10, 20);

  pc.toggle(v);  // never left: nothing
  EXPECT_FALSE(store.active);

  // The newest fix is the last one, at 2000; the view of 100, 10, 20 is remembered as the live
  // view.
  pc.cell_press(v);  // opens at the newest fix, keeps the view
  EXPECT_TRUE(store.active);
  EXPECT_EQ(store.time, 2000);
  EXPECT_EQ(v.scale(), 100);

  v.set_scale(400);
  v.set_offset_x(-5);
  v.set_offset_y(7);
  // Moved away from the newest fix, so that the toggle below proves it returns to the moment left
  // and does not reopen at 2000.
  store.time = 1500;
  // Leaving swaps views: the player's 400, -5, 7 is kept together with device and moment, and the
  // live view comes back.
  pc.leave(v);
  EXPECT_FALSE(store.active);
  EXPECT_EQ(v.scale(), 100);
  EXPECT_EQ(v.offset().x, 10);
  EXPECT_EQ(v.offset().y, 20);

  pc.toggle(v);
  EXPECT_TRUE(store.active);
  EXPECT_EQ(store.device, 7);
  EXPECT_EQ(store.time, 1500);
  EXPECT_EQ(v.scale(), 400);
  EXPECT_EQ(v.offset().x, -5);
  EXPECT_EQ(v.offset().y, 7);
}

TEST(PlayerViews, ThePlayerCellDoesNothingWithoutRecordedFixes) {
  fake_store store;
  map_player_controls pc(store);
  taffine_transform_map_view v = view_at(100, 0, 0);
  pc.cell_press(v);
  EXPECT_FALSE(store.active);
  // A press that opens nothing must not store a live view either.
  EXPECT_FALSE(pc.live_view().saved);
}

TEST(PickTrackDot, CtrlPressNearAFixOpensThePlayerThereOnlyWithCtrlAndFixes) {
  fake_store store;
  map_player_controls pc(store);
  taffine_transform_map_view v = view_at(100, 0, 0);
  const tvector_3d fix = v.back_point(tvector_3d{200, 300, 0});
  // Four pixels either side of the press, which is 0.04 in world units at this scale, well inside
  // the radius.
  const tvector_3d near_left = v.back_point(tvector_3d{196, 300, 0});
  const tvector_3d near_right = v.back_point(tvector_3d{204, 300, 0});

  EXPECT_FALSE(pc.pick_track_dot(200, 300, true, v));  // no fixes at all
  store.fixes = {{1000, {near_left.x, near_left.y}}, {2000, {near_right.x, near_right.y}}};
  EXPECT_FALSE(pc.pick_track_dot(200, 300, false, v));  // no Ctrl
  EXPECT_FALSE(store.active);
  EXPECT_FALSE(pc.pick_track_dot(200, 340, true, v));  // 40 px away: outside the 8 px radius
  // Both fixes are equally far from the press, so the store's inclusive comparison picks the
  // second, at 2000.
  ASSERT_TRUE(pc.pick_track_dot(200, 300, true, v));   // exactly between: the later one
  EXPECT_TRUE(store.active);
  EXPECT_EQ(store.time, 2000);
  (void)fix;
}

TEST(PickTrackDot, WithoutANearFixTheLaterOfEquallyNearCurvePointsWins) {
  fake_store store;
  map_player_controls pc(store);
  taffine_transform_map_view v = view_at(100, 0, 0);
  const tvector_3d far_fix = v.back_point(tvector_3d{600, 300, 0});
  // 400 pixels from the press: it gives the store a device, yet lies outside the radius, so the
  // search has to fall through to the curves.
  store.fixes = {{100, {far_fix.x, far_fix.y}}};
  const tvector_3d a = v.back_point(tvector_3d{197, 300, 0});
  const tvector_3d b = v.back_point(tvector_3d{203, 300, 0});
  // The two candidates lie 3 pixels left and right of the press in different windows, so the tie
  // between 500 and 700 is settled across windows.
  store.curves[0] = {{a.x, a.y, 500}};
  store.curves[2] = {{b.x, b.y, 700}};
  store.active = true;  // in player mode the pick moves
  store.device = 7;
  ASSERT_TRUE(pc.pick_track_dot(200, 300, true, v));
  EXPECT_EQ(store.time, 700);
}

}  // namespace
}  // namespace vz
