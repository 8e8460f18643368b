// The robot window's program panel: the waypoint text editor and the robot script editor
// with the language switch, the list of named scripts, and the path buttons (write to and
// read from the robot, save and load, point at the robot, clear, reverse, start point).
// The panel owns the program area's logic and is its view; the robot window lays the
// panel out and drives the logic through robot_window_part.
#pragma once

#include <QWidget>

#include <memory>

#include "robots/program/robot_program_links.h"
#include "robots/program/robot_program_area.h"

class QComboBox;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;

namespace vz {

class robot_program_panel : public QWidget, public program_editor_view {
  Q_OBJECT
 public:
  explicit robot_program_panel(robot_window_frame& frame, QWidget* parent = nullptr);
  ~robot_program_panel() override;

  robot_program_area& area() { return *area_; }

  // ---- program_editor_view ----
  std::vector<std::string> waypoint_lines() override;
  void set_waypoint_lines(const std::vector<std::string>& lines) override;
  void replace_waypoint_line(int index, const std::string& text) override;
  std::vector<std::string> script_lines() override;
  void set_script_lines(const std::vector<std::string>& lines) override;
  void put_caret_on_line(int line, bool select) override;
  int caret_line() override;
  void show_language(bool advanced) override;
  void set_script_list(const std::vector<std::string>& captions) override;
  void set_frozen_look(bool frozen) override;
  int path_number() override;

  QPlainTextEdit* program_memo = nullptr;
  QPlainTextEdit* program_memo_adv = nullptr;
  QPushButton* lang_select_button = nullptr;
  QComboBox* load_script_combo = nullptr;
  QWidget* panel_robot_buttons_path = nullptr;
  QPushButton* upload_button = nullptr;
  QPushButton* download_button = nullptr;
  QPushButton* save_button1 = nullptr;
  QPushButton* load_button = nullptr;
  QPushButton* point_at_robot_button = nullptr;
  QPushButton* clear_move_points_button = nullptr;
  QPushButton* reverse_path_button = nullptr;
  QSpinBox* start_point_change = nullptr;
  QSpinBox* path_index_edit = nullptr;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  std::unique_ptr<robot_program_area> area_;
  bool setting_text_ = false;
  int start_point_position_ = 0;
};

// The operator's file dialogs and message boxes for the program area.
class qt_program_dialogs final : public robot_program_dialogs {
 public:
  std::string ask_save_file(program_file_kind kind, const std::string& folder, const std::string& proposed) override;
  std::string ask_open_file(program_file_kind kind, const std::string& folder) override;
  bool confirm(const std::string& text) override;
  void error(const std::string& text) override;
};

}  // namespace vz
