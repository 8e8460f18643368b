// The map window's player and recorder cells (and a curve cell beside them) offscreen in the
// advanced layout, with a fake track-curve pick and a fake recorder. Saves docs/map_buttons_player.png when
// VZ_SAVE_PICTURES names the repository folder.
#include "map/window/map_window.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include "base/settings/global_params.h"
#include "offscreen_form.h"
#include "support/qt_app.h"

namespace vz {
namespace {

struct fake_pick : player_track_store {
  bool active = false, play = false;
  int32_t device = -1;
  int64_t time = 0;
  std::vector<std::string> calls;
  bool pick_active() override { return active; }
  int32_t pick_device() override { return device; }
  int64_t pick_time() override { return time; }
  bool playing() override { return play; }
  void set_playing(bool on) override { play = on; }
  void pick_set(int32_t d, int64_t t) override { active = true, device = d, time = t; }
  void pick_clear() override { active = false, play = false; }
  void step(int32_t ring, int32_t dir) override { calls.push_back("step " + std::to_string(ring) + std::to_string(dir)); }
  void to_start() override { calls.push_back("start"); }
  void to_end() override { calls.push_back("end"); }
  void play_advance(int64_t) override {}
  int32_t first_device() override { return 21; }
  int64_t newest_fix_ms(int32_t) override { return 90000; }
  bool nearest_fix(int32_t, double, double, double, int64_t&) override { return false; }
  std::vector<curve_point> visible_curve(int32_t, int32_t) override { return {}; }
};

struct fake_recorder : recorder_cells_source {
  recorder_snapshot s;
  int writes = 0;
  fake_recorder() {
    s.address = 21;
    s.state = 7;
    s.switch_read = s.switch_on = s.manual = true;
    s.switch_caption = "Rec ON";
    s.start_stop_caption = "Start rec";
    s.lines = {"HELD", "rv 21", "~42 s"};
  }
  recorder_snapshot snapshot(recorder_text_fit*) override { return s; }
  bool in_device_list(int32_t) override { return true; }
  bool set_fusion_block(int32_t, bool, int32_t, int32_t, std::string&) override { return ++writes, true; }
  void set_state(int32_t, int32_t state) override { s.state = state; }
  void arm_start(int32_t) override {}
  void disarm_start(int32_t) override {}
  bool start_due(int32_t) override { return false; }
  void time_sync_event(const std::string&) override {}
};

struct fake_live : map_live_settings {
  int player_copies = 0;
  bool visible[3] = {false, false, false};
  void copy_player_settings() override { ++player_copies; }
  bool curve_window_visible(int w) override { return visible[w]; }
  void set_curve_window_visible(int w, bool on) override { visible[w] = on; }
  std::string curve_window_hint(int) override { return "curve"; }
};

class MapPlayerCellsTest : public ::testing::Test {
 protected:
  MapPlayerCellsTest() {
    testsupport::qt_app();
    gparams() = global_params();
    gparams().view_advanced = true;
    map_window_links links;
    links.player = &pick;
    links.recorder = &recorder;
    links.live = &live;
    form = maptest::offscreen_form(view, links);
    base = form->toolbar().base();
  }
  void press(int x, int y, Qt::MouseButton b = Qt::LeftButton) { form->map_mouse_down(x, y, b, Qt::NoModifier); }
  QImage picture() { return maptest::map_picture(*form); }

  trobot_map_view view;
  fake_pick pick;
  fake_recorder recorder;
  fake_live live;
  std::unique_ptr<Tvodudoduz_graph_form> form;
  int base = 0;
};

TEST_F(MapPlayerCellsTest, TransportButtonsOutsidePlayerModeTakeThePressAndDoNothing) {
  press(8 + 27 * 3 + 5, base + 400 + 5);
  EXPECT_TRUE(form->click_taken());
  EXPECT_FALSE(pick.play);
  EXPECT_TRUE(pick.calls.empty());

  gparams().view_advanced = false;  // the simple layout collapses the row: the press goes on
  press(8 + 27 * 3 + 5, base + 400 + 5);
  EXPECT_FALSE(form->click_taken());
}

TEST_F(MapPlayerCellsTest, ThePlayerCellOpensThePlayerAndTheRowThenDrivesIt) {
  press(81 + 10, base + 425 + 5);
  EXPECT_TRUE(pick.active);
  EXPECT_EQ(pick.device, 21);
  EXPECT_EQ(pick.time, 90000);
  press(8 + 27 * 3 + 5, base + 400 + 5);
  EXPECT_TRUE(pick.play);
  press(8 + 27 * 6 + 5, base + 400 + 5);
  EXPECT_EQ(pick.calls, std::vector<std::string>{"step 11"});
  press(500, 20);  // the player line at the top ends the player
  EXPECT_FALSE(pick.active);
}

TEST_F(MapPlayerCellsTest, RecorderAndCurveCellsActAndTheTimerCopiesThePlayerSettings) {
  press(81 + 10, base + 250 + 30);  // the tall cell of a held manual record: drain
  EXPECT_EQ(recorder.writes, 1);
  EXPECT_EQ(recorder.s.state, 4);
  press(8 + 10, base + 325 + 5);  // the short curve window on
  EXPECT_TRUE(live.visible[0]);
  press(154 + 10, base + 350 + 5);  // the mid real-time player curve on, saved
  EXPECT_TRUE(gparams().cp_show_vl_2);
  form->timer_500ms_tick();
  EXPECT_EQ(live.player_copies, 1);
}

TEST_F(MapPlayerCellsTest, PictureOfThePlayerRows) {
  pick.active = true;
  pick.device = 21;
  pick.play = true;
  gparams().cp_show_vl_1 = true;
  const QImage image = picture();
  // The play button, pressed while playing, in its dark green.
  EXPECT_EQ(image.pixelColor(8 + 27 * 3 + 3, base + 400 + 9), QColor(0x00, 0x8C, 0x00));
  // The player cell in player mode is blue; the first real-time player curve in its colour.
  EXPECT_EQ(image.pixelColor(81 + 60, base + 425 + 15), QColor(0x00, 0x00, 0xFF));
  EXPECT_EQ(image.pixelColor(154 + 60, base + 325 + 15), QColor(0x00, 0x8C, 0xC8));
  // The held record's tall cell in amber.
  EXPECT_EQ(image.pixelColor(81 + 62, base + 250 + 30), QColor(0xFA, 0xC8, 0x00));
  if (const char* root = std::getenv("VZ_SAVE_PICTURES"))
    image.copy(0, std::max(base + 196, 0), 320, image.height() - std::max(base + 196, 0))
        .save(QString(root) + "/docs/map_buttons_player.png", "PNG");
}

}  // namespace
}  // namespace vz
