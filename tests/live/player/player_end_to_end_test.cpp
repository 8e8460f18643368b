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
    addresses.insert(s.address);
    view.get_or_create_device_item(s.address, 0)
        ->update_from_player(s.x, s.y, s.z, kFixStream, s.unusable, s.generated ? 2 : 0, true);
  }
  void show_notice(const std::string&, int32_t, uint32_t) override {}
  void mark_repaint() override {}
  void clear_map(bool) override {}
  void centre_on_devices() override {}
  void set_fade(bool, int32_t) override {}
  void load_floor_plan(int32_t, const std::string&, double, double, double) override {}
  void load_map_offline(const std::string&) override {}

  trobot_map_view& view;
  maptest::fake_devices& devices;
  int samples = 0;
  std::set<int32_t> addresses;
};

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
  // ---- A devsim session into the CSV log ----
  std::string log_path;
  {
    csv_log_unit unit;
    unit.stream_log.set_folder(dir.path());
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
    log_path = unit.stream_log.full_path();
    reset_live_links();
  }
  ASSERT_FALSE(log_path.empty());

  // ---- The player window and the map view ----
  testsupport::qt_app();
  testsupport::fake_clock clock;
  maptest::fake_panel panel(801, 601);
  maptest::fake_devices devices;
  maptest::fake_floors floors;
  maptest::fake_window window;
  maptest::fake_pictures pictures;
  maptest::fake_submaps submaps;
  maptest::fake_modem modem;
  map_view_links links;
  links.devices = &devices;
  links.floors = &floors;
  links.window = &window;
  links.pictures = &pictures;
  links.submaps = &submaps;
  links.modem = &modem;
  taffine_transform_screen transform;
  trobot_map_view view(links, transform);
  view.set_panel(&panel);
  view.create_map_items();
  map_view_for_player map(view, devices);
  playback_links().map = &map;
  trobots_list list;
  log_player_kernel_init();

  Tplayer_new_form player_window;
  Tplay_log_form statistics(&player_window);
  player_window.set_log_owner(&statistics);
  player_window.attach_tick();
  tlog_roviks_general& log = *player_window.attached();
  ASSERT_TRUE(log.load_log(log_path));
  log.show_range(true);
  log.show_log_range();
  log.select_all();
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

}  // namespace
