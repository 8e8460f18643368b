// A simulated modem streams positions over a pty; the stream processor's drain logs them
// to the CSV log. That file is then opened in the log player window (offscreen), played
// tick by tick on the fake clock and drawn whole on a map view, whose picture is saved as
// docs/playback_end_to_end.png when VZ_SAVE_PICTURES names the repository folder.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QImage>
#include <QListWidget>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <algorithm>
#include <map>
#include <set>
#include <thread>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/async_text_file.h"
#include "devices/records/robots_list.h"
#include "live/log/csv_log.h"
#include "live/log/loggers.h"
#include "live/player/play_log_form.h"
#include "live/player/player_window.h"
#include "live/stream/stream_processor.h"
#include "live/stream_over_pty_fixture.h"
#include "map/view/map_view_fixture.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"
#include "support/sim_port.h"
#include "support/stream_capture.h"
#include "support/temp_folder.h"
#include "tools/devsim/stream_source.h"

namespace {

using namespace vz;

// The player's samples and beacons onto the map view's device items, as the program's
// wiring plugs them.
class map_view_for_player : public playback_map {
 public:
  explicit map_view_for_player(trobot_map_view& v, maptest::fake_devices& d) : view(v), devices(d) {}
  bool view_exists() override { return true; }
  void remove_all_device_items() override { view.remove_all_device_items(); }
  void place_beacon(int32_t address, float x, float y, float z) override {
    devices.add_beacon(address);
    auto* item = view.get_or_create_device_item(address, 0);
    item->set_map_position({x, y, z});
    item->set_position({x, y, z});
    item->position_hidden = false;
  }
  void show_sample(const played_sample& s) override {
    ++samples;
    if (!s.unusable) last_shown[s.address] = {s.x, s.y}, ++dots_since_clear;
    addresses.insert(s.address);
    view.get_or_create_device_item(s.address, 0)
        ->update_from_player(s.x, s.y, s.z, kFixStream, s.unusable, s.generated ? 2 : 0, true);
  }
  void show_notice(const std::string&, int32_t, uint32_t) override {}
  void mark_repaint() override {}
  // As the map window's clear does.
  void clear_map(bool) override {
    view.clear_device_tracks();
    dots_since_clear = 0;
  }
  void centre_on_devices() override {}
  void set_fade(bool, int32_t) override {}
  void load_floor_plan(int32_t, const std::string&, double, double, double) override {}
  void load_map_offline(const std::string&) override {}
  void keep_picture(bool) override {}
  void clear_track_dots() override {}
  void add_extrapolation_dot(int32_t, double, double, double, int64_t, int64_t, int32_t) override {}

  trobot_map_view& view;
  maptest::fake_devices& devices;
  int samples = 0;
  std::set<int32_t> addresses;
  std::map<int32_t, std::pair<float, float>> last_shown;
  int dots_since_clear = 0;
};

// Live positions onto the map view's device items, as the program's wiring plugs them: only
// to the item the view gives to live positions.
class map_view_for_live : public live_map_stand_in {
 public:
  explicit map_view_for_live(trobot_map_view& v) : view(v) {}
  bool view_exists() override { return true; }
  bool update_device_position(int32_t address, const map_position_update& u) override {
    ++fixes;
    tdrawitem_ultrasound_beacon_calc* item = view.live_device_item(address);
    if (!item) return false;
    item->update_device_position(float(u.x), float(u.y), float(u.z), uint8_t(u.style),
                                 uint8_t(std::clamp(u.quality, 0, 100)), uint32_t(u.kind), false);
    return true;
  }
  trobot_map_view& view;
  int fixes = 0;
};

// The log player's hold on the map, as the program's wiring tells the view.
struct player_track_facts : map_track_facts_stand_in {
  bool log_player_active() override { return vz::log_player_active(); }
};

// A map view of 801 x 601 pixels with fakes around it.
struct map_scene {
  map_scene() {
    view.set_panel(&panel);
    view.create_map_items();
  }
  maptest::fake_panel panel{801, 601};
  maptest::fake_devices devices;
  maptest::fake_floors floors;
  maptest::fake_window window;
  maptest::fake_pictures pictures;
  maptest::fake_submaps submaps;
  maptest::fake_modem modem;
  player_track_facts facts;
  map_view_links links = [this] {
    map_view_links l;
    l.devices = &devices;
    l.floors = &floors;
    l.window = &window;
    l.pictures = &pictures;
    l.submaps = &submaps;
    l.modem = &modem;
    l.track_facts = &facts;
    return l;
  }();
  taffine_transform_screen transform;
  trobot_map_view view{links, transform};
};

// The log player window with the statistics window's log attached, as the program has them.
struct player_with_log {
  player_with_log() {
    window.set_log_owner(&statistics);
    window.attach_tick();
  }
  tlog_roviks_general& log() { return *window.attached(); }
  // Loads the log and selects all of it.
  bool load(const std::string& path) {
    if (!log().load_log(path)) return false;
    log().show_range(true);
    log().show_log_range();
    log().select_all();
    return true;
  }
  Tplayer_new_form window;
  Tplay_log_form statistics{&window};
};

// A devsim session of positions and beacons streamed over a pty into a CSV log in the
// folder; the log's path.
std::string record_devsim_log(const std::string& folder) {
  csv_log_unit unit;
  unit.stream_log.set_folder(folder);
  live_links().log = &unit;
  testsupport::sim_port sim;
  sim.open_in_registry("ttySIMA");
  tstream_process_main p;
  p.register_stream_callbacks();
  serial_stream_read_start_name("");
  devsim::stream_source source({devsim::stream_kind::positions, devsim::stream_kind::positions_ext, devsim::stream_kind::beacons});
  devsim::stream_sender sender(sim.link, source);
  sender.start(false);
  const auto start = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < start + std::chrono::milliseconds(2500)) {
    p.drain();
    unit.write_out(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  sender.stop();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  p.drain();
  serial_stream_read_pause_name("");
  unit.close_at_exit();
  async_writer_shutdown();
  reset_live_links();
  return unit.stream_log.full_path();
}

class player_end_to_end : public testsupport::stream_over_pty_test {
 protected:
  void SetUp() override {
    stream_over_pty_test::SetUp();
    build_string_table();
  }
  void TearDown() override {
    reset_playback_links();
    stream_over_pty_test::TearDown();
  }
  testsupport::temp_folder dir;
};

TEST_F(player_end_to_end, a_streamed_log_plays_back_on_the_map) {
  const std::string log_path = record_devsim_log(dir.path());
  ASSERT_FALSE(log_path.empty());

  // ---- The player window and the map view ----
  testsupport::qt_app();
  testsupport::fake_clock clock;
  map_scene scene;
  trobot_map_view& view = scene.view;
  maptest::fake_devices& devices = scene.devices;
  taffine_transform_screen& transform = scene.transform;
  map_view_for_player map(view, devices);
  playback_links().map = &map;
  trobots_list list;
  log_player_kernel_init();

  player_with_log player;
  Tplayer_new_form& player_window = player.window;
  tlog_roviks_general& log = player.log();
  ASSERT_TRUE(player.load(log_path));
  const int32_t n = log.timeline().count();
  ASSERT_GT(n, 20);
  EXPECT_EQ(player_window.track_max(), n - 1);
  EXPECT_GE(map.devices.states.size(), 4u);  // the beacons the log placed

  // Every mobile beacon of the log is on the map as a rovik.
  for (int32_t i = 0; i < n; ++i) {
    map_device_state s;
    s.active = true;
    s.rovik = true;
    devices.states[log.timeline()[i].address] = s;
  }
  // The log's own samples are drawn with "Raw track" ticked.
  player_window.raw_track_box()->setChecked(true);
  // Play from the start: every tick draws what is due, the clock stepping with the timer.
  player_window.set_track_position(0);
  log.on_play_pause();
  ASSERT_TRUE(log.playing());
  int ticks = 0;
  while (log.playing() && ticks < 10000) {
    player_window.play_tick();
    clock.advance(player_window.play_timer()->interval() / 1000.0);
    ++ticks;
  }
  EXPECT_FALSE(log.playing());
  EXPECT_EQ(player_window.track_position(), n - 1);
  EXPECT_GE(map.samples, n - 1);
  EXPECT_GT(ticks, 10);
  EXPECT_EQ(player_window.status_list()->count(), 1);

  // To the end: the whole track is drawn, and the map shows it.
  log.on_to_end();
  log.redraw_track();
  // Zoomed in on the walk and the beacons around it: 60 pixels a metre.
  transform.set_scale(60);
  view.center_view_on_devices();
  tbmp_buf buf(801, 601);
  buf.set_clip(801, 601);
  buf.fill(0, 0, 0xFFFFFFFF);
  view.render_map_view(buf, 0);
  const QImage& image = buf.image();
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF) ++coloured;
  EXPECT_GT(coloured, 500);
  if (const char* root = std::getenv("VZ_SAVE_PICTURES")) {
    image.save(QString(root) + "/docs/playback_end_to_end.png", "PNG");
    player_window.grab().save(QString(root) + "/docs/playback_player_window.png", "PNG");
  }
  playback_links().map = &shared_stand_in<playback_map_stand_in>();
}


// The stream goes on while a log plays: the live fixes once kept pulling the device item
// back to the live place, so the replay showed only with the stream paused, and the live
// track stayed under it. Now the replayed positions and their track own the map until the
// player lets go, and then the live fixes move the item again.
TEST_F(player_end_to_end, a_log_plays_over_a_running_stream_and_the_stream_takes_the_map_back) {
  const std::string log_path = record_devsim_log(dir.path());
  ASSERT_FALSE(log_path.empty());
  testsupport::qt_app();
  testsupport::fake_clock clock;
  map_scene scene;
  for (int32_t a : {10, 11}) {
    scene.devices.states[a].active = scene.devices.states[a].rovik = true;
    scene.devices.states[a].marker_colour = 0xFF0000;
  }
  map_view_for_player map(scene.view, scene.devices);
  playback_links().map = &map;
  map_view_for_live live(scene.view);
  live_links().map = &live;
  trobots_list list;
  log_player_kernel_init();

  testsupport::sim_port sim;
  sim.open_in_registry("ttySIMA");
  tstream_process_main p;
  p.register_stream_callbacks();
  serial_stream_read_start_name("");
  devsim::stream_source source({devsim::stream_kind::positions, devsim::stream_kind::beacons});
  devsim::stream_sender sender(sim.link, source);
  sender.start(false);
  auto stream_for = [&](int ms) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
      p.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  };
  auto live_dots = [&] {
    int n = 0;
    for (const track_dot* d = scene.view.track_path()->newest_dot(); d != nullptr; d = nullptr)
      n += (d->flags & (kDotUltrasoundLayer | kDotInertialLayer)) != 0;
    return n;
  };
  stream_for(1000);
  ASSERT_GT(live.fixes, 0);
  ASSERT_EQ(live_dots(), 1) << "the stream drew no live track";

  player_with_log player;
  Tplayer_new_form& player_window = player.window;
  tlog_roviks_general& log = player.log();
  ASSERT_TRUE(player.load(log_path));
  player_window.raw_track_box()->setChecked(true);
  player_window.set_track_position(0);
  log.on_play_pause();
  ASSERT_TRUE(log.playing());
  const int fixes_before = live.fixes;
  int checked = 0;
  for (int ticks = 0; log.playing() && ticks < 10000; ++ticks) {
    player_window.play_tick();
    clock.advance(player_window.play_timer()->interval() / 1000.0);
    p.drain();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    p.drain();
    const auto shown = map.last_shown.find(10);
    if (shown == map.last_shown.end()) continue;
    const tdrawitem_ultrasound_beacon_calc* item = scene.view.find_device_item(10);
    ASSERT_NE(item, nullptr);
    EXPECT_FLOAT_EQ(item->map_position().x, shown->second.first) << "a live fix moved the replayed item";
    EXPECT_FLOAT_EQ(item->map_position().y, shown->second.second);
    ++checked;
  }
  EXPECT_GT(live.fixes, fixes_before);  // the stream went on all along
  EXPECT_GT(checked, 5);
  // The track on the map is the replay's alone: the live dots went when the player took the map.
  EXPECT_EQ(scene.view.track_path()->record_count(), size_t(map.dots_since_clear))
      << "the live track stayed under the replay";
  EXPECT_GT(map.dots_since_clear, 5);

  // The player lets go: the live fixes move the item again and draw their track.
  player_map_end();
  ASSERT_FALSE(log_player_active());
  stream_for(1000);
  ASSERT_NE(scene.view.find_device_item(10), nullptr);
  EXPECT_EQ(live_dots(), 1) << "the live track did not resume";
  sender.stop();
  serial_stream_read_pause_name("");
  playback_links().map = &shared_stand_in<playback_map_stand_in>();
}

}  // namespace
