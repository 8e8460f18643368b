// The log player window: the operator's console for replaying a recorded position log on
// the map. It hosts the control frame and adds the status list (play state and short
// messages), the view range that limits playback, the drawing settings of the played
// track, a copy of the loaded log under a new name and two screenshots. The log object
// itself belongs to the robot statistics window; this window attaches it a second after
// start-up and drives its play step from its play timer.
#pragma once

#include <QColor>
#include <QWidget>
#include <string>
#include <vector>

#include "live/playback/playback_links.h"

class QCheckBox;
class QDateEdit;
class QLabel;
class QListWidget;
class QPushButton;
class QSpinBox;
class QTimeEdit;
class QTimer;

namespace vz {

class Tplayer_ctrl_frame;
class tlog_roviks_general;

// What the window asks of the map window besides the map link of the log player.
class player_map_window {
 public:
  virtual ~player_map_window() = default;
  // Saves the map's picture as a PNG file; false without a map window.
  virtual bool save_map_picture(const std::string& path) = 0;
};

class player_map_window_stand_in : public player_map_window, public stand_in {
 public:
  player_map_window_stand_in() : stand_in("log player window -> map window picture") {}
  bool save_map_picture(const std::string&) override { return false; }
};

// Where the window finds the log object it attaches (the robot statistics window's).
class player_log_owner {
 public:
  virtual ~player_log_owner() = default;
  virtual tlog_roviks_general* log() = 0;
};

class Tplayer_new_form : public QWidget, public player_controls {
 public:
  explicit Tplayer_new_form(QWidget* parent = nullptr);
  ~Tplayer_new_form() override;

  void set_map_window(player_map_window* w) { map_window_ = w; }
  void set_log_owner(player_log_owner* owner) { owner_ = owner; }

  // ---- player_controls ----
  void bind(tlog_roviks* player) override;
  int32_t track_min() override;
  int32_t track_max() override;
  int32_t track_position() override;
  void set_track_range(int32_t min, int32_t max) override;
  void set_track_position(int32_t position) override;
  void show_playing(bool playing) override;
  void set_time_labels(player_instant which, const std::string& date, const std::string& time) override;
  void set_play_state(int32_t state) override { play_state_ = state; }
  void show_counter(int64_t value) override;
  void set_log_file_name(const std::string& name) override;
  void set_play_interval(int32_t ms) override;
  void set_view_range(double first, double last) override;
  void enable_save(bool on) override;
  int32_t dots_decimation() override;
  int32_t saturation_per_pass() override;
  bool raw_track() override;
  bool smooth_track() override { return false; }
  bool average_track() override;
  bool choose_log_file(const std::string& folder, std::string& chosen) override;

  // ---- The window's own operations ----
  void show_window();
  void show_message(const std::string& text, double seconds, uint32_t colour);
  // What the window and the map say while a play draws none of the log's samples.
  static constexpr const char* kNothingDrawn =
      "Nothing of this log is drawn: tick \"Raw track\" to see its positions";
  void apply_view_range(bool is_start, bool by_user);
  void redraw_track();
  bool save_log_copy(const std::string& target);
  void save_screenshots();
  void apply_defaults();
  // One tick of the play timer / of the attaching timer.
  void play_tick();
  void attach_tick();

  Tplayer_ctrl_frame* frame() const { return frame_; }
  QListWidget* status_list() const { return status_; }
  QLabel* counter_label() const { return counter_; }
  QTimer* play_timer() const { return play_timer_; }
  QCheckBox* raw_track_box() const { return raw_track_; }
  tlog_roviks_general* attached() const { return log_; }
  int32_t first_index() const { return first_index_; }
  int32_t last_index() const { return last_index_; }
  QDateEdit* start_date_edit() const { return start_date_; }
  QTimeEdit* start_time_edit() const { return start_time_; }
  QDateEdit* end_date_edit() const { return end_date_; }
  QTimeEdit* end_time_edit() const { return end_time_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void tell_when_nothing_is_drawn();
  void picker_changed(bool is_start);
  void settings_changed();
  double picker_value(bool is_start) const;
  void show_picker(bool is_start, double when);
  void restore_position();

  Tplayer_ctrl_frame* frame_;
  QListWidget* status_;
  QDateEdit* start_date_;
  QTimeEdit* start_time_;
  QDateEdit* end_date_;
  QTimeEdit* end_time_;
  QCheckBox* raw_track_;
  QCheckBox* average_track_;
  QPushButton* colour_button_;
  QLabel* colour_box_;
  QSpinBox* saturation_;
  QSpinBox* dots_size_;
  QSpinBox* decimation_;
  QLabel* file_name_;
  QLabel* counter_;
  QPushButton* save_;
  QPushButton* save_and_close_;
  QTimer* play_timer_;
  QTimer* attach_timer_;

  player_map_window* map_window_;
  player_log_owner* owner_ = nullptr;
  tlog_roviks_general* log_ = nullptr;
  int32_t play_state_ = 1;
  int32_t shown_state_ = 0;
  std::string message_text_;
  double message_until_ = 0;
  bool nothing_drawn_told_ = false;
  uint32_t message_colour_ = 0;
  std::string log_file_name_;
  std::string save_folder_;
  double view_start_prev_ = 0, view_end_prev_ = 0;
  int32_t first_index_ = 0, last_index_ = 0;
  bool range_guard_ = false;
  bool initialising_ = true;
  QColor smooth_colour_;
};

// Day-based date-times (days since 1899-12-30, local, no zone) and Qt's dates and times.
QDate date_of_days(double days);
QTime time_of_days(double days);
double days_of(const QDate& date, const QTime& time);

}  // namespace vz
