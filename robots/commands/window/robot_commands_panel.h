// The robot window's commands and settings: the manual motion buttons with the "Manual"
// box and the manual power, the log, calibration, light, LIDARs and sound buttons, the
// robot speed, PID, EKF and motor power edits mirroring the robot's rows, the power
// outputs and the hidden motors panel. The window lays the sub-panels out and drives the
// panel as one of its parts; the panel reaches the robot through robot_commands.
#pragma once

#include <QWidget>
#include <array>
#include <memory>
#include <vector>

#include "base/strings/enum_values.h"
#include "map/window/map_window_logic.h"
#include "robots/commands/robot_commands.h"
#include "robots/commands/robot_commands_links.h"
#include "robots/control/robot_window_part.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

namespace vz {

class tedit_wrap;
class tenumcombo_wrap;
class tfloatedit_wrap;
class tintedit_wrap;

class robot_commands_panel : public QWidget, public robot_window_part {
 public:
  robot_commands_panel(robot_window_frame& frame, QWidget* parent = nullptr);
  ~robot_commands_panel() override;

  // The robot's rows into the editors; their change handlers stay quiet meanwhile.
  void show_robot_parameters();
  // The robot's log runs: the log button offers to stop it.
  void set_log_state(bool running);
  // The first robot status enables the log button; the status time-out disables it.
  void enable_log_button(bool on);
  // The "Manual" box the map's manual driving reads.
  bool manual_checked() const;
  // The status time-out: the speed edit reads "n/d" until the rows are shown again.
  void show_speed_unknown();
  // The map window's power box changed: the manual power edit shows it (nothing sent back).
  void show_manual_power(int32_t power);

  // ---- robot_window_part ----
  // The editors show the newly bound robot's rows.
  void robot_bound(int32_t robot_address) override;
  void tick_timer1() override;
  void tick_timer3(bool visible, bool second_tick) override;

  // The sub-panels the window places.
  QWidget* robot_buttons_panel() const { return robot_buttons_panel_; }
  QWidget* panel_ext_button1() const { return panel_ext_button1_; }
  QWidget* panel_right_robot() const { return panel_right_robot_; }
  QWidget* panel_ekf() const { return panel_ekf_; }
  QWidget* panel_rmotors() const { return panel_rmotors_; }
  QCheckBox* roviks_track_check() const { return roviks_track_check_; }

  robot_commands& commands() { return commands_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  enum edit_id {
    wanted_speed,
    power_left,
    power_right,
    pid_speed_p,
    pid_speed_i,
    pid_speed_d,
    pid_angle_p,
    pid_angle_i,
    pid_angle_d,
    odo_weight,
    us_weight,
    left_ticks,
    right_ticks,
    manual_power,
    edit_count
  };

  void build_motion_buttons();
  void build_ext_buttons();
  void build_settings();
  void build_motors_panel();
  QLineEdit* add_edit(QWidget* parent, edit_id id, const char* name);
  // Any edit of the table changed: the editors into the rows, then to the robot.
  void settings_changed();
  void update_pid_panels();
  void manual_check_changed();
  void manual_power_changed();
  void power_output_changed();
  void send_motors_command();
  void follow_edit_tick();
  void show_switches();
  void motion_pressed(QPushButton* button, bool down);
  // Lets go of the held motion buttons once no mouse button is down (lost: at once).
  void release_lost_press(bool lost);
  held_motion_buttons held_buttons() const;

  robot_window_frame& frame_;
  robot_commands commands_;
  bool showing_parameters_ = false;
  bool track_guard_ = false;

  QWidget* robot_buttons_panel_ = nullptr;
  QWidget* panel_ext_button1_ = nullptr;
  QWidget* panel_right_robot_ = nullptr;
  QWidget* panel_ekf_ = nullptr;
  QWidget* panel_rmotors_ = nullptr;
  QWidget* pid_speed_panel_ = nullptr;
  QWidget* pid_angle_panel_ = nullptr;

  // Motion: forward, backward, left, right, left 90, right 90, then stop and the reserved two.
  std::array<QPushButton*, 9> motion_{};
  std::array<bool, 6> held_{};
  QPushButton* pressed_ = nullptr;
  QCheckBox* manual_check_ = nullptr;

  QPushButton* startstop_log_button_ = nullptr;
  QPushButton* calibrate_button_ = nullptr;
  std::array<QPushButton*, 2> light_buttons_{};
  QPushButton* lidars_button_ = nullptr;
  QPushButton* sound_button_ = nullptr;
  QPushButton* zero_imu_button_ = nullptr;
  QCheckBox* roviks_track_check_ = nullptr;

  std::array<QCheckBox*, 5> outputs_{};
  QCheckBox* use_pid_check_ = nullptr;
  QCheckBox* stop_same_time_check_ = nullptr;
  QPushButton* send_motors_button_ = nullptr;

  std::array<std::unique_ptr<tedit_wrap>, edit_count> edits_;
  tenumsvals ekf_modes_;
  std::unique_ptr<tenumcombo_wrap> ekf_combo_;
  // The edit being followed for its auto-apply.
  typed_value_commit follow_;
};

}  // namespace vz
