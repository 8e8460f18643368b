// Fakes of what the log player drives (the map, the player window with its control frame
// and track bar, the progress window), a player whose filter draws every sample, and
// builders of log lines as the CSV log writes them.
#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "devices/records/robots_list.h"
#include "live/playback/log_player.h"
#include "live/playback/playback_links.h"
#include "support/temp_folder.h"

namespace playtest {

class fake_playback_map : public vz::playback_map {
 public:
  bool view_exists() override { return true; }
  void remove_all_device_items() override { ++removals; }
  void place_beacon(int32_t address, float, float, float) override { beacons.push_back(address); }
  void show_sample(const vz::played_sample& s) override { drawn.push_back(s); }
  void show_notice(const std::string& text, int32_t, uint32_t) override { notices.push_back(text); }
  void mark_repaint() override {}
  void clear_map(bool) override { ++clears; }
  void centre_on_devices() override {}
  void set_fade(bool, int32_t) override {}
  void load_floor_plan(int32_t, const std::string& file, double, double, double) override { floor_plans.push_back(file); }
  void load_map_offline(const std::string& file) override { maps.push_back(file); }
  void keep_picture(bool on) override { keeping.push_back(on); }
  void clear_track_dots() override { ++dot_clears; }
  void add_extrapolation_dot(int32_t address, double x, double y, double z, int64_t, int64_t colour,
                             int32_t label) override {
    dots.push_back({address, x, y, z, colour, label});
  }

  struct dot {
    int32_t address;
    double x, y, z;
    int64_t colour;
    int32_t label;
  };
  int removals = 0, clears = 0, dot_clears = 0;
  std::vector<bool> keeping;
  std::vector<dot> dots;
  std::vector<int32_t> beacons;
  std::vector<vz::played_sample> drawn;
  std::vector<std::string> notices, floor_plans, maps;
};

// The control frame and the player window: a track bar that tells the bound player of
// each change, as the real one does.
class fake_controls : public vz::player_controls {
 public:
  void bind(vz::tlog_roviks* p) override { player = p; }
  int32_t track_min() override { return min; }
  int32_t track_max() override { return max; }
  int32_t track_position() override { return position; }
  void set_track_range(int32_t lo, int32_t hi) override {
    min = lo;
    max = hi;
    set_track_position(std::clamp(position, lo, hi));
  }
  void set_track_position(int32_t p) override {
    p = std::clamp(p, min, max);
    if (p == position) return;
    position = p;
    if (player) player->on_track_bar_change();
  }
  void show_playing(bool on) override { playing_shown = on; }
  void set_time_labels(vz::player_instant, const std::string&, const std::string&) override {}
  void set_play_state(int32_t s) override { state = s; }
  void show_counter(int64_t v) override { counter = v; }
  void set_log_file_name(const std::string& n) override { file_name = n; }
  void set_play_interval(int32_t ms) override { intervals.push_back(ms); }
  void set_view_range(double, double) override {}
  void enable_save(bool on) override { save_enabled = on; }
  int32_t dots_decimation() override { return decimation; }
  int32_t saturation_per_pass() override { return 100; }
  bool raw_track() override { return true; }
  bool smooth_track() override { return false; }
  bool average_track() override { return true; }
  bool choose_log_file(const std::string&, std::string& chosen) override {
    chosen = to_open;
    return !to_open.empty();
  }

  vz::tlog_roviks* player = nullptr;
  int32_t min = 0, max = 0, position = 0, state = 0, decimation = 1;
  int64_t counter = 0;
  bool playing_shown = false, save_enabled = false;
  std::string file_name, to_open;
  std::vector<int32_t> intervals;
};

// Cancels once the load reaches the given percent.
class fake_progress : public vz::load_progress {
 public:
  void start(const std::string&) override { ++starts; }
  void set_percent(int32_t p) override { percent = p; }
  bool cancelled() override { return cancel_at >= 0 && percent >= cancel_at; }
  void close() override { ++closes; }
  int32_t percent = 0, cancel_at = -1, starts = 0, closes = 0;
};

// Draws every sample as a raw one; the end of the timeline stops playing.
class test_player : public vz::tlog_roviks {
 public:
  using vz::tlog_roviks::tlog_roviks;
  void play_ended() override {
    ++ended;
    set_playing(false);
  }
  bool sample_filter(const vz::tlog_item& s, uint32_t& flags) override {
    flags = s.generated ? 16 : 8;
    return true;
  }
  int ended = 0;
};

// A position line of a mobile beacon as the CSV log writes it (code 17, angle 975, time
// shift 100 ms).
inline std::string rovik_line(const std::string& stamp, int address, double x, double y, int flags = 2,
                              bool user = true) {
  char buf[200];
  std::snprintf(buf, sizeof buf, "%s%s,41,17,%d,%.3f,%.3f,0.250,%d,975,100", stamp.c_str(), user ? ",user" : "",
                address, x, y, flags);
  return buf;
}

// "T2021_11_04__1730ss_mmm" for a time in ms after 17:30:00.000.
inline std::string stamp_at(int64_t ms) {
  const int64_t minutes = ms / 60000, seconds = ms / 1000 % 60, milli = ms % 1000;
  char buf[40];
  std::snprintf(buf, sizeof buf, "T2021_11_04__%02lld%02lld%02lld_%03lld", (long long)(17 + (30 + minutes) / 60),
                (long long)((30 + minutes) % 60), (long long)seconds, (long long)milli);
  return buf;
}

class playback_test : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    vz::build_string_table();
    // Another suite may have made and dropped a list of its own since: the one made here
    // is replaced, not lost.
    if (!vz::robots_list()) {
      delete list_;
      list_ = new vz::trobots_list();
    }
  }
  void SetUp() override {
    auto& l = vz::playback_links();
    l.map = &map;
    l.progress = &progress;
    vz::log_player_kernel_init();
    for (int a = 0; a < vz::trobots_list::kDeviceCount; ++a) vz::robots_list()->device(a)->active = false;
  }
  void TearDown() override {
    player.reset();
    vz::player_map_end();
    vz::reset_playback_links();
  }
  std::string write_log(const std::vector<std::string>& lines, const std::string& name = "log.csv") {
    const std::string path = dir.file(name);
    std::ofstream out(path, std::ios::binary);
    for (const auto& line : lines) out << line << "\r\n";
    return path;
  }
  test_player& make_player() {
    player = std::make_unique<test_player>(&controls);
    return *player;
  }
  // Loads the lines and puts the track bar over the timeline, the selection over all of it.
  test_player& load(const std::vector<std::string>& lines) {
    test_player& p = player ? *player : make_player();
    EXPECT_TRUE(p.load_log(write_log(lines)));
    p.show_range(true);
    p.select_all();
    return p;
  }

  testsupport::temp_folder dir;
  fake_playback_map map;
  fake_controls controls;
  fake_progress progress;
  std::unique_ptr<test_player> player;
  static inline vz::trobots_list* list_ = nullptr;
};

}  // namespace playtest
