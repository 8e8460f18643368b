// A device list with a system check whose map window, submaps and live data are small
// fakes: the window keeps two chained message lists, the clock of the lists is the test's.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/messages/message_slots.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "devices/checks/system_check.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"

namespace testsupport {

// Stands in for the check's window: the calls a test cares about are counted or kept in public
// fields, the others do nothing. The two message lists are real ones, so tests read back the texts
// a run left in them.
class fake_check_window : public vz::check_window {
 public:
  // Each list is given the other as partner, which needs both to exist already; as members they
  // are constructed before this body runs.
  fake_check_window() {
    left_.set_partner(&right_);
    right_.set_partner(&left_);
  }
  vz::tmessages_list& left() override { return left_; }
  vz::tmessages_list& right() override { return right_; }
  // Shares the right list, so an info message shows up among the right texts.
  vz::tmessages_list& info() override { return right_; }
  void render_messages() override { ++renders; }
  bool stream_capture_on() override { return capture; }
  bool usb_connection_missing() override { return false; }
  void show_robot_panels(bool) override {}
  // Only the last pair is kept, joined by one space: "a" and "b" leave "a b".
  void device_counters(const std::string& a, const std::string& b) override { counters = a + " " + b; }
  void show_notice(const std::string& text, int, uint32_t, int) override { notices.push_back(text); }
  void clear_tracks_and_marks() override { ++track_clears; }
  double view_change_time() override { return view_changed; }
  void clear_view_change_time() override { view_changed = 0; }

  // The texts of a list, top to bottom.
  static std::vector<std::string> texts(const vz::tmessages_list& l) {
    std::vector<std::string> out;
    for (const auto* s : l.visible()) out.push_back(s->text);
    return out;
  }
  bool capture = false;
  int renders = 0;
  int track_clears = 0;
  double view_changed = 0;
  std::string counters;
  std::vector<std::string> notices;

 private:
  vz::tmessages_list left_{""};
  vz::tmessages_list right_{""};
};

class fake_check_map_data : public vz::check_map_data_stand_in {
 public:
  // Hands out the list itself, so a test may change it between two runs of the check.
  const std::vector<vz::check_submap>& submaps() override { return list; }
  // One flag answers both questions, so a map that is frozen while some submap is not cannot be
  // set up here.
  bool map_frozen() override { return frozen; }
  bool all_frozen() override { return frozen; }
  int32_t selected_submap() override { return selected; }
  void select_submap(int32_t number) override { selected = number; }
  std::vector<vz::check_submap> list;
  bool frozen = false;
  int32_t selected = -1;
};

class fake_check_live : public vz::check_live_stand_in {
 public:
  bool map_view_exists() override { return true; }
  bool time_sync_valid() override { return offset_valid; }
  double time_sync_offset_ms() override { return offset_ms; }
  // Calls now_seconds, which must be set first: an empty std::function throws
  // std::bad_function_call. The check_test fixture sets it; a test that makes its own fake has to
  // do so itself if the clock gets written.
  void time_sync_mark_clock_written() override { writes.push_back(now_seconds()); }
  bool track_fix_fresh(int32_t) override { return fresh; }
  void clear_track(int32_t a) override { cleared.push_back(a); }
  void restart_heading(int32_t a) override { headings.push_back(a); }
  std::function<double()> now_seconds;
  bool offset_valid = false;
  double offset_ms = 0;
  bool fresh = false;
  std::vector<double> writes;
  std::vector<int32_t> cleared;
  std::vector<int32_t> headings;
};

class check_test : public ::testing::Test {
 protected:
  static constexpr double kStart = 46000.5;  // a day-based date-time
  static constexpr uint8_t kBeacon = 30;
  static constexpr uint8_t kRovik = 31;
  static constexpr uint8_t kModem = 48;

  void SetUp() override {
    saved_params_ = vz::gparams();
    saved_clock_ = vz::messages_clock();
    // Reads the member at each call, so advance() moves the lists' time at once. It captures this
    // fixture, so TearDown has to put the old clock back before the fixture goes.
    vz::messages_clock() = [this] { return now; };
    // Days since the start turned into seconds: after advance(90) it gives about 90.
    live.now_seconds = [this] { return (now - kStart) * 86400.0; };
    vz::create_message_slots();
    // The table outlives a single test, so only the first one to find it empty builds it.
    if (vz::string_entry_count() == 0) vz::build_string_table();
    vz::reset_device_links();
    vz::check_tessaro_api([](int32_t v[4]) {  // the library the program was built with
      v[0] = vz::tsystem_check::kApiVersion;
      return true;
    });
  }
  void TearDown() override {
    vz::messages_clock() = saved_clock_;
    vz::gparams() = saved_params_;
    vz::reset_device_links();
  }

  // The links point at this fixture's own members, so a check built from them must not outlive the
  // test.
  vz::check_links links() {
    vz::check_links l;
    l.window = &window;
    l.map_data = &map;
    l.live = &live;
    return l;
  }
  // A device that answered its identification: active, awake, confirmed, every block read.
  vz::trobot_vodudoduz_parameters& device(int address, uint8_t type) {
    vz::trobot_vodudoduz_parameters& d = *list.device(address);
    d.active = true;
    d.type_code = type;
    d.firmware_major = 9;  // the program's set version: never warned of
    d.firmware_minor = 20;
    d.firmware_build = 0;
    d.set_init_confirmed(true);
    d.mark_identification_read();
    // Two answers are the least the devices problems check accepts; with 1 the device stays out of
    // its group's median.
    d.state_answer_count = 2;
    return d;
  }
  // The clock counts days: 43200 seconds add 0.5, taking 46000.5 to 46001.0.
  void advance(double seconds) { now += seconds / 86400.0; }
  std::vector<std::string> left_texts() const { return fake_check_window::texts(window_left()); }
  std::vector<std::string> right_texts() const { return fake_check_window::texts(window_right()); }
  // The window's accessors are not const; the cast lets const helpers reach the lists, and the
  // result is const again.
  const vz::tmessages_list& window_left() const { return const_cast<fake_check_window&>(window).left(); }
  const vz::tmessages_list& window_right() const { return const_cast<fake_check_window&>(window).right(); }

  double now = kStart;
  vz::trobots_list list;
  fake_check_window window;
  fake_check_map_data map;
  fake_check_live live;

 private:
  vz::global_params saved_params_;
  std::function<double()> saved_clock_;
};

}  // namespace testsupport
