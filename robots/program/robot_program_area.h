// The robot window's program area: the waypoint text and the robot script editors with
// the switch between them, the program files, the waypoint text read into movement items
// and put on the map's waypoint editor (and rebuilt from it), the script check, and the
// upload of the program to the robot, its run, pause, continue and stop. A waypoint
// program goes out one movement-control command per item, each only after the robot
// acknowledged the one before, paced by the device list's polling; a script goes out
// compiled, through the robot's UDP server when it was heard lately, else as device file 9.
// GUI thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/device_helpers/move_program_item.h"
#include "devices/links/robots_link.h"
#include "map/editors/move_points.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/control/robot_window_part.h"
#include "robots/motion/motion_links.h"

namespace vz {

class tmovement_program;
class trobot_vodudoduz_parameters;

// The panel's editors and controls as the program area drives them.
class program_editor_view {
 public:
  virtual ~program_editor_view() = default;
  virtual std::vector<std::string> waypoint_lines() = 0;
  virtual void set_waypoint_lines(const std::vector<std::string>& lines) = 0;
  virtual void replace_waypoint_line(int index, const std::string& text) = 0;
  virtual std::vector<std::string> script_lines() = 0;
  virtual void set_script_lines(const std::vector<std::string>& lines) = 0;
  // The waypoint editor takes the focus with the caret at the start of the line, or with
  // the line selected.
  virtual void put_caret_on_line(int line, bool select) = 0;
  // The caret's line while the waypoint editor has the focus, else -1.
  virtual int caret_line() = 0;
  virtual void show_language(bool advanced) = 0;
  virtual void set_script_list(const std::vector<std::string>& captions) = 0;
  virtual void set_frozen_look(bool frozen) = 0;
  // The path number 1 to 10.
  virtual int path_number() = 0;
};

// The editors kept as plain lines, without a panel.
class program_editor_memory : public program_editor_view {
 public:
  std::vector<std::string> waypoint_lines() override { return waypoints; }
  void set_waypoint_lines(const std::vector<std::string>& lines) override { waypoints = lines; }
  void replace_waypoint_line(int index, const std::string& text) override;
  std::vector<std::string> script_lines() override { return script; }
  void set_script_lines(const std::vector<std::string>& lines) override { script = lines; }
  void put_caret_on_line(int line, bool select) override;
  int caret_line() override { return focused ? caret : -1; }
  void show_language(bool a) override { advanced = a; }
  void set_script_list(const std::vector<std::string>& captions) override { script_list = captions; }
  void set_frozen_look(bool f) override { frozen = f; }
  int path_number() override { return path; }

  std::vector<std::string> waypoints, script, script_list;
  int caret = 0;
  bool focused = false, selected = false, advanced = false, frozen = false;
  int path = 1;
};

// Where the waypoint editor's caret stands, for the map view.
struct program_caret_state {
  int line = -1;  // -1: the editor has no focus
  bool past_last_line = false;
  bool waypoint_selected = false;
  double x = 0, y = 0;  // metres
};

class robot_program_area : public robot_window_part,
                            public movement_window_link,
                            public path_upload_pacer,
                            public robot_start_request {
 public:
  static constexpr int kNoButtonPoints = 1;
  static constexpr int kReportErrors = 2;
  // The caret stays where it is when a line does not read.
  static constexpr int kKeepCaret = 4;
  static constexpr double kGuardSeconds = 3.0;
  static constexpr double kScheduledUploadSeconds = 3.0;
  static constexpr int kItemRetries = 3;

  robot_program_area(robot_window_frame& frame, program_editor_view& view);
  robot_program_area(const robot_program_area&) = delete;
  robot_program_area& operator=(const robot_program_area&) = delete;

  // ---- the window drives the area ----
  void robot_bound(int32_t robot_address) override;
  void window_opened() override;
  void tick_timer1() override;
  void tick_timer2(bool visible) override;
  void tick_timer3(bool visible, bool second_tick) override;

  // ---- what a robot's movement program reads and sets of the window ----
  std::vector<std::string> memo_lines() override;
  void set_memo_lines(const std::vector<std::string>& lines) override;
  bool run_forever_checked() override;
  void set_run_forever_checked(bool checked) override;
  void set_updating(bool updating) override { run_forever_updating_ = updating; }
  std::vector<tmove_program_item> waypoint_items() override;

  // ---- the editors and the program files ----
  bool parse_program(int options);
  void apply_program_to_map();
  void show_program(bool highlight);
  bool check_robot_script();
  void load_demo_path(bool with_return);
  // The script read back from the robot; shown, never run here.
  void set_script_lines(const std::vector<std::string>& lines);
  void refresh_frozen_look();
  void set_advanced_language(bool advanced);
  bool advanced_language() const { return advanced_; }
  void scan_scripts();
  void choose_script(int index);
  void save_program();
  void load_program();
  void waypoint_text_changed();
  void waypoint_key_typed() { keyboard_edit_ = true; }
  void mouse_left_waypoint_editor();
  void track_caret();
  const program_caret_state& caret_state() const { return caret_; }
  // The map view moved the selected waypoint.
  void waypoint_moved() { waypoint_moved_ = true; }
  void set_point_at_robot();
  void run_forever_changed();
  void path_number_changed();
  void reverse_path();
  void start_point_step(bool up);
  void clear_path();

  // ---- upload, run and stop ----
  bool upload_program(bool run_after);
  void run_program();
  void schedule_path_upload();
  void send_next_path_item() override;
  bool is_item_acknowledged() override { return acknowledged_; }
  // "sent/total" of the waypoint upload, for the system check.
  std::string upload_counters() const;
  bool upload_script(bool run_after);
  void show_upload_progress(int32_t total, int32_t done);
  void script_upload_done(bool ok);
  void on_run_pause_continue_click();
  void on_stop_click();
  void download_program();
  // A direct motors command went out: the next Timer1 tick starts the program.
  void raise_start_request() override { start_request_ = true; }
  // Where the map view draws the odometry preview from: centimetres and degrees.
  void preview_origin(double& x_cm, double& y_cm, double& heading) const;

  // ---- the waypoint the map chose ----
  // The map's waypoint editor chose a waypoint: it blinks, on first, for half a second.
  void select_waypoint_from_map(int index, double x, double y, double now);
  // The selection as the map draws it; the blink turns over every half second.
  waypoint_selection waypoint_selection_at(double now);
  bool selection_from_map() const { return selection_from_map_; }

  int32_t robot_address() const { return robot_address_; }
  // The bound robot's movement program; none before a robot record was bound.
  tmovement_program* movement_program() const { return program_; }

  const std::vector<tmove_program_item>& program_items() const { return items_; }
  const std::vector<tmove_program_item>& uploaded_items() const { return uploaded_; }
  bool upload_finished() const { return upload_finished_; }
  bool program_active() const { return program_active_; }
  int32_t upload_index() const { return upload_index_; }
  uint8_t start_index() const { return start_index_; }

 private:
  trobot_vodudoduz_parameters* robot_device() const;
  void start_item_upload(bool run_after);
  void finish_item_upload();
  void item_answered(bool ok);
  void fail_item_upload();
  void build_odometry_preview();
  void set_run_state_now(int32_t state);
  void end_command_with_guard();
  bool refuse_frozen();

  robot_window_frame& frame_;
  program_editor_view& view_;
  int32_t robot_address_ = 0;
  tmovement_program* program_ = nullptr;  // the bound robot's, not owned
  bool last_parse_ok_ = true;
  bool advanced_ = false;
  bool scripts_scanned_ = false;
  std::vector<std::string> script_paths_;  // by combo entry; entry 0 has none
  std::string last_folder_;
  std::vector<tmove_program_item> items_, uploaded_, last_seen_;
  uint8_t start_index_ = 0;
  bool run_forever_updating_ = false;
  bool keyboard_edit_ = false;
  bool waypoint_moved_ = false;
  double last_edit_ = 0;  // mono seconds
  int last_applied_caret_line_ = -1;
  double refresh_at_ = 0;
  program_caret_state caret_;

  bool acknowledged_ = false;
  bool run_after_upload_ = false;
  bool upload_finished_ = false;
  bool program_active_ = false;
  bool sending_ = false;
  int32_t upload_index_ = -1;
  int32_t failing_index_ = -1;
  int32_t failure_count_ = 0;
  bool item_failed_ = false;
  uint32_t upload_generation_ = 0;
  double path_upload_at_ = 0;
  double reupload_at_ = 0;
  double progress_clear_at_ = 0;
  double origin_x_ = 0, origin_y_ = 0, origin_heading_ = 0;
  bool start_request_ = false;
  bool suppress_next_click_ = false;
  waypoint_selection selection_;
  double next_blink_ = 0;
  bool selection_from_map_ = false;
};

}  // namespace vz
