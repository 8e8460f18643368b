// The robot window around the program area, as small fakes: its shared state, its check
// boxes, the map window with a real waypoint editor, the UDP servers and the dialogs.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "devices/link_fakes.h"
#include "map/editors/move_points.h"
#include "map/engine/map_view_transform.h"
#include "robots/program/robot_program_links.h"
#include "robots/program/robot_program_area.h"

namespace programtest {

struct frame_fake : vz::robot_window_frame {
  int32_t address = 5;
  bool visible = true;
  int32_t state = 0;
  int guards = 0, cleared_events = 0, cleared_graphs = 0;
  bool guard_active = false;
  std::vector<int32_t> states_taken;
  std::string progress;
  int32_t robot_address() override { return address; }
  bool window_visible() override { return visible; }
  int32_t run_state() override { return state; }
  // As the window does: the state stays while the guard holds.
  void set_run_state(int32_t s, bool) override {
    // A refused state leaves no trace: neither state nor states_taken changes, so states_taken
    // lists just the changes that went through, in order.
    if (guard_active) return;
    state = s;
    states_taken.push_back(s);
  }
  // The guard is a flag, not a count. However many calls raised it, one release_run_state_guard on
  // the window fake drops it, and no time limit does so by itself.
  void guard_run_state() override {
    ++guards;
    guard_active = true;
  }
  void set_progress_text(const std::string& text) override { progress = text; }
  void clear_events() override { ++cleared_events; }
  void clear_graph() override { ++cleared_graphs; }
};

struct window_fake : vz::robot_program_window_stand_in {
  // Not owned. While it is null, releasing the guard does nothing; program_world points it at its
  // own frame.
  frame_fake* frame = nullptr;
  bool run_forever = false, run_after = false, clear_after_start = false, held = false;
  double rate = 0;
  std::string caption;
  bool run_forever_checked() override { return run_forever; }
  void set_run_forever_checked(bool c) override { run_forever = c; }
  bool run_after_upload_checked() override { return run_after; }
  bool clear_after_start_checked() override { return clear_after_start; }
  void release_run_state_guard() override {
    if (frame) frame->guard_active = false;
  }
  void set_program_caption(const std::string& text) override { caption = text; }
  bool run_button_held() override { return held; }
  double position_rate_hz() override { return rate; }
};

// Commands to the map are written to heard as short texts in call order, so a test can compare the
// whole list and so also prove that nothing else was sent.
struct map_fake : vz::robot_program_map_stand_in {
  vz::taffine_transform_screen view;
  vz::waypoint_route_links_stand_in route;
  // The editor is built from view and route, so both must stay declared above it: members are
  // constructed in declaration order.
  vz::tdrawitem_move_points editor{nullptr, view, route};
  bool frozen = false;
  bool has_position = false;
  double x = 0, y = 0, age = 0;
  std::vector<std::string> heard;
  // Holds the callback of the last start. The fake does not call it, so a test decides when the
  // start ends and with which result.
  std::function<void(bool)> start_done;
  struct item {
    double x, y, heading;
  };
  std::map<int32_t, item> items;
  vz::odometry_preview_links_stand_in preview_links;
  vz::tdrawitem_move_points_odo preview{nullptr, preview_links};
  vz::tdrawitem_move_points_odo* odometry_preview() override { return &preview; }
  // An address that is not in items returns false and leaves the three outputs as the caller had
  // them.
  bool map_item(int32_t address, double& px, double& py, double& heading) override {
    auto it = items.find(address);
    if (it == items.end()) return false;
    px = it->second.x;
    py = it->second.y;
    heading = it->second.heading;
    return true;
  }
  vz::tdrawitem_move_points* waypoint_editor() override { return &editor; }
  bool zones_frozen() override { return frozen; }
  // The address is ignored, so there is one position for all robots. Unlike map_item, this writes
  // the outputs even when it returns false.
  bool robot_position(int32_t, double& px, double& py, double& a) override {
    px = x;
    py = y;
    a = age;
    return has_position;
  }
  void run_movement_from_start(int32_t argument, std::function<void(bool)> done) override {
    heard.push_back("run from " + std::to_string(argument));
    start_done = std::move(done);
  }
  void pause_movement() override { heard.push_back("pause"); }
  void continue_movement(int32_t mode, int32_t value) override {
    // Mode 0 drops the value from the log: (0, 7) is heard as "continue", while (2, 7) is heard as
    // "continue 2 7".
    heard.push_back(mode == 0 ? "continue" : "continue " + std::to_string(mode) + " " + std::to_string(value));
  }
  void stop_movement() override { heard.push_back("stop"); }
  void stop_bench_test() override { heard.push_back("bench stop"); }
  void info_message(const std::string& t, int32_t, uint32_t) override { heard.push_back("info " + t); }
  void left_message(const std::string& t, int32_t, uint32_t) override { heard.push_back("left " + t); }
  void record_path_snapshot() override { heard.push_back("snapshot"); }
};

struct servers_fake : vz::robot_script_servers_stand_in {
  // The huge default stands for a robot that has not been heard for ages; a test lowers it to make
  // the robot look present.
  double age = 1e9;
  std::vector<uint8_t> records;
  std::vector<std::string> lines;
  int uploads = 0, downloads = 0;
  double heard_age_s(int32_t) override { return age; }
  void start_upload(int32_t, std::span<const uint8_t> r, const std::vector<std::string>& l) override {
    ++uploads;
    // The span does not own its bytes, so they are copied here to be still readable after the
    // caller's buffer is gone.
    records.assign(r.begin(), r.end());
    lines = l;
  }
  void start_download(int32_t) override { ++downloads; }
};

struct dialogs_fake : vz::robot_program_dialogs_stand_in {
  // Empty names play the operator cancelling a file dialog, and confirm_answer starts as a no, so
  // overwriting has to be allowed by the test.
  std::string save_answer, open_answer;
  bool confirm_answer = false;
  std::vector<std::string> errors, questions;
  std::string ask_save_file(vz::program_file_kind, const std::string&, const std::string&) override {
    return save_answer;
  }
  std::string ask_open_file(vz::program_file_kind, const std::string&) override { return open_answer; }
  bool confirm(const std::string& text) override {
    questions.push_back(text);
    return confirm_answer;
  }
  void error(const std::string& text) override { errors.push_back(text); }
};

// Every link of the program area plugged with a fake for the life of the object.
struct program_world {
  // Member order matters here. The fakes come first, then the plugs that refer to them, then the
  // area, so the links are in place while the area is constructed and, with destruction running in
  // reverse, still there while it is destroyed.
  frame_fake frame;
  window_fake window;
  map_fake map;
  servers_fake servers;
  dialogs_fake dialogs;
  vz::program_editor_memory view;
  testsupport::plugged<vz::robot_program_window_link> p1{vz::program_links().window, window};
  testsupport::plugged<vz::robot_program_map_link> p2{vz::program_links().map, map};
  testsupport::plugged<vz::robot_script_servers> p3{vz::program_links().servers, servers};
  testsupport::plugged<vz::robot_program_dialogs> p4{vz::program_links().dialogs, dialogs};
  vz::robot_program_area area{frame, view};
  // Plugged after the others because it hands out the area itself, which must exist first.
  testsupport::plugged<vz::movement_window_link> p5{vz::motion_links().window, area};
  // Joins the two fakes, so that a release through the window reaches the guard flag in the frame.
  program_world() { window.frame = &frame; }
};

}  // namespace programtest
