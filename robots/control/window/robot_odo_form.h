// The robot control window: one stay-on-top window, made at start-up and kept until exit,
// for one robot at a time. It shows the robot's status, its run state on the run button,
// its events (the events log at the top and the motor log list) and its telemetry graph,
// lays out the pieces other parts build into it (the program editor, the commands and
// settings controls) and drives them through robot_window_part: binding, opening and
// the three timers.
#pragma once

#include <QPointer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/messages/messages_list.h"
#include "robots/control/motor_log_list.h"
#include "robots/control/robot_telemetry_graph.h"
#include "robots/control/robot_window_feed.h"
#include "robots/control/robot_window_part.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSplitter;
class QTimer;

namespace vz {

class messages_panel;
class tfloatedit_wrap;
class tintedit_wrap;

// The line graph of the telemetry series over fixed axis ranges.
class robot_graph_view : public QWidget {
 public:
  explicit robot_graph_view(const robot_telemetry_graph& graph, QWidget* parent = nullptr);
  // Takes the series anew from the graph and repaints.
  void redraw();
  const std::array<std::vector<graph_xy>, kGraphFieldCount>& series() const { return series_; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  const robot_telemetry_graph& graph_;
  std::array<std::vector<graph_xy>, kGraphFieldCount> series_;
};

class Trobot_odo_form : public QWidget, public robot_window_frame, public robot_window_feed {
 public:
  // Without run_timers the three timers do not run by themselves (tests tick them).
  explicit Trobot_odo_form(QWidget* parent = nullptr, bool run_timers = true);
  ~Trobot_odo_form() override;

  // ---- Pieces built by other parts ----
  // Puts the piece's widget into the named container ("Panel4" the program area,
  // "panel_robot_buttons_path", "robot_buttons_panel", "panel_ext_button1",
  // "panel_right_robot" the settings part of the right panel) and drives its part (either
  // may be null). False for a name the window has no container for.
  bool add_piece(const std::string& container, QWidget* widget, robot_window_part* part);

  // The active robots the system check counted on its last run.
  int32_t active_robot_count = 0;

  // ---- Opening, binding, closing ----
  void open_robot_panel(bool hide_stop = false, bool opened_by_program = false, bool keep_in_background = false);
  void set_robot(int32_t address);
  void close_unless_kept(bool keep);
  void set_expanded(bool on);
  bool expanded() const { return expanded_; }

  // ---- Status, run state, telemetry (robot_window_feed and robot_window_frame) ----
  void set_robot_status(const robot_status_report& status) override;
  void show_power_labels(float supply_voltage, int32_t left_power, int32_t right_power, int32_t left_speed,
                         int32_t right_speed) override;
  void add_telemetry_sample(const robot_telemetry_sample& sample) override;
  bool telemetry_fresh() override;
  // A robot's own stream brought telemetry: it counts as fresh as a status would.
  void note_telemetry();
  void set_log_state(bool running) override;
  bool log_running() const { return log_running_; }
  void show_motor_log(const tmotors_log& log) override;
  void show_robot_parameters() override;
  int32_t robot_address() override { return robot_address_; }
  bool window_visible() override { return isVisible(); }
  int32_t run_state() override { return run_state_; }
  void set_run_state(int32_t state, bool from_telemetry) override;
  void guard_run_state() override;
  // The guard ends now: the window's own command sets the run state at once.
  void release_run_state_guard() { guard_until_ = 0; }
  void set_progress_text(const std::string& text) override;
  void clear_events() override;
  void clear_graph() override;

  // ---- Events log and motor log list ----
  // Into the window's events log and, when a map slot is given, the map window's left
  // messages.
  void post_event(tmessages_list_item* map_slot, tmessages_list_item* slot, const std::string& text,
                  double seconds, tcolor colour);
  void clear_event(tmessages_list_item* map_slot, tmessages_list_item* slot);
  // From the UDP robot server (through the GUI thread): shown on the next Timer1 tick.
  void queue_motor_log(const tmotors_log& log);
  tmessages_list& events() { return events_; }

  // ---- Telemetry graph ----
  void redraw_graph();
  // The map window's run from the start completed: the first status that reports running
  // after one that did not clears the graph.
  void request_clear_on_start() { clear_on_start_ = true; }
  // "Save": the window's picture into the odo folder; the file written, empty on failure.
  std::string save_picture();
  const robot_telemetry_graph& graph() const { return graph_; }

  // ---- Timers (tests tick them by hand) ----
  void timer1_tick();
  void timer2_tick();
  void timer3_tick();

  // ---- What other parts read ----
  bool run_forever() const;
  bool snap_to_grid() const;
  bool run_after_upload() const;
  bool show_roviks_track() const;
  bool show_odo_path() const;
  bool show_ekf_path() const;
  bool show_realsense_path() const;
  bool clear_after_start() const;
  bool kept_open() const { return kept_open_; }

  // ---- Controls ----
  messages_panel* alarm_memo_left = nullptr;
  QWidget* main_panel = nullptr;
  robot_graph_view* odo_graph = nullptr;
  QWidget* right_panel = nullptr;
  QWidget* Panel_right_odo = nullptr;
  QWidget* robot_odo_checkboxes = nullptr;
  QCheckBox* show_odo_path_check = nullptr;
  QCheckBox* show_ekf_path_check = nullptr;
  QCheckBox* show_realsense_path_check = nullptr;
  QWidget* panel_robot_buttons = nullptr;
  QCheckBox* run_forever_check = nullptr;
  QCheckBox* setka_align_check = nullptr;
  QCheckBox* run_after_upload_check = nullptr;
  QCheckBox* show_roviks_track_check = nullptr;
  QWidget* panel_robot_buttons_path = nullptr;
  QWidget* panel_robot_buttons_run = nullptr;
  QPushButton* run_pause_continue_button = nullptr;
  QPushButton* stop_button = nullptr;
  QWidget* robot_buttons_panel = nullptr;
  QWidget* panel_ext_button1 = nullptr;
  QWidget* Panel6 = nullptr;
  QWidget* panel_right_robot = nullptr;
  QLabel* fw_version_value = nullptr;
  QLabel* fw2_version_value = nullptr;
  QLabel* supply_voltage_value = nullptr;
  QLabel* supply_current_value = nullptr;
  QLabel* power_left_value = nullptr;
  QLabel* power_right_value = nullptr;
  QLabel* speed_left_value = nullptr;
  QLabel* speed_right_value = nullptr;
  QLabel* speed_robot_value = nullptr;
  QLabel* odo_path_left_value = nullptr;
  QLabel* odo_path_right_value = nullptr;
  QWidget* Panel4 = nullptr;
  QSplitter* Splitter1 = nullptr;
  QWidget* program_area = nullptr;
  QListWidget* status_listbox = nullptr;
  QWidget* panel_top = nullptr;
  QLabel* label_caption_left = nullptr;
  QLabel* label_caption_status = nullptr;
  QLabel* progress_label = nullptr;
  QLabel* udp_connected_label = nullptr;
  QWidget* bottom_panel = nullptr;
  QPushButton* short_full_size_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* close_button = nullptr;
  QLabel* update_label = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* clear_button = nullptr;
  QPushButton* mode_button = nullptr;
  // The graph's check boxes, by the group they decide.
  std::array<QCheckBox*, kGraphGroupCount> graph_checks{};
  // The coloured shape beside each check box toggles it.
  std::array<QLabel*, kGraphGroupCount> graph_shapes{};
  QCheckBox* clear_after_start_check = nullptr;
  QLineEdit* graph_time_edit = nullptr;
  QLineEdit* grpah_left_field_edit = nullptr;
  QLineEdit* graph_ymin_edit = nullptr;
  QLineEdit* graph_ymax_edit = nullptr;
  std::array<QLineEdit*, kGraphGroupCount> scale_edits{};
  std::array<QLineEdit*, kGraphGroupCount> shift_edits{};

 protected:
  void moveEvent(QMoveEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void build_controls();
  void build_graph_panel();
  void build_right_panel();
  void build_status_panel();
  QWidget* container(const std::string& name) const;
  void show_status_unknown();
  void show_motor_snapshot(const motor_log_snapshot& log);
  void set_button_colour(QPushButton* button, std::optional<tcolor> colour);
  void apply_run_face();
  void set_panels_enabled(bool on);
  void place_default();
  void apply_saved_position();
  // No taller than the screen it stands on, and its bottom edge on that screen.
  void keep_on_screen();
  void save_position();
  void lay_out_events_area();
  void request_events_layout() { events_layout_ticks_ = 2; }
  void robot_state_messages();
  void udp_indicator();
  void apply_vertical_range();
  void set_mode(bool mode2);
  void set_log_button_enabled(bool on);

  std::vector<robot_window_part*> parts_;
  std::map<std::string, QWidget*> containers_;

  int32_t robot_address_ = 0;
  int32_t run_state_ = 0;
  bool expanded_ = false;
  int stored_width_ = 875;
  bool kept_open_ = false;
  bool first_open_ = true;
  double guard_until_ = 0;    // mono seconds
  double telemetry_time_ = 0; // mono seconds; 0 none
  double position_save_at_ = 0;
  bool updating_ = false;
  bool telemetry_was_running_ = false;
  bool clear_on_start_ = false;
  bool log_running_ = false;
  bool mode2_ = false;
  bool blink_lime_ = false;
  int timer3_count_ = 0;
  int events_layout_ticks_ = 2;

  robot_telemetry_graph graph_;
  std::unique_ptr<tintedit_wrap> graph_time_wrap_, left_field_wrap_, ymin_wrap_, ymax_wrap_;
  std::array<std::unique_ptr<tfloatedit_wrap>, kGraphGroupCount> scale_wraps_;
  std::array<std::unique_ptr<tintedit_wrap>, kGraphGroupCount> shift_wraps_;

  tmessages_list events_;
  tmessages_list_item reboot_slot_;
  tmessages_list_item tracking_slot_;
  std::optional<motor_log_snapshot> queued_log_;
  std::vector<std::string> motor_lines_;
  int picture_counter_ = 0;

  QTimer* Timer1 = nullptr;
  QTimer* Timer2 = nullptr;
  QTimer* Timer3 = nullptr;
};

}  // namespace vz
