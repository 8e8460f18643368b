// The "Track recording (AI)" window: records one AI track log file at a time, in learning
// or check mode, up to a set number of records, from the track points a rovik device
// streams and the latest IMU values of the device.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "base/messages/messages_list.h"
#include "app/tools/ai_track_log.h"

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vz {

class tintedit_wrap;

class Tai_track_record_form : public QWidget {
 public:
  explicit Tai_track_record_form(QWidget* main_window = nullptr);
  ~Tai_track_record_form() override;

  void open();
  void set_imu(int32_t address, int32_t ax, int32_t ay, int32_t az, int32_t gx, int32_t gy, int32_t gz);
  void add_track_point(const uint8_t* record, size_t length);

  void start_buttonClick();
  void check_checkboxChange();

  bool recording() const { return recording_; }
  int32_t written() const { return file_.written(); }
  const std::string& file_name() const { return file_name_; }
  int32_t target() const;

  QLineEdit* temper_c_edit;
  QLineEdit* samples_n_learn_edit;
  QLineEdit* samples_n_check_edit;
  QLineEdit* check_index_edit;
  QLabel* check_index_label;
  QPushButton* start_button;
  QLabel* rec_label;
  QCheckBox* check_checkbox;
  QLabel* update_label;
  QPushButton* save_button;
  QPushButton* save_and_close_button;
  QPushButton* close_button;

  std::unique_ptr<tintedit_wrap> temper_c;
  std::unique_ptr<tintedit_wrap> samples_n_learn;
  std::unique_ptr<tintedit_wrap> samples_n_check;
  std::unique_ptr<tintedit_wrap> check_index;

  // The map window's information messages; empty: nothing is posted.
  std::function<void(const std::string& text, double seconds, tcolor colour)> post_message;
  // The folder of the files ("ai_track_log" beside the program when empty), and the time
  // stamp of a new file's name.
  std::function<std::string()> folder;
  std::function<std::string()> stamp;

 private:
  void post(const std::string& text);
  void show_count();

  QPointer<QWidget> main_window_;
  bool placed_ = false;
  bool recording_ = false;
  std::string file_name_;
  imu_values imu_;
  tai_track_file file_;
};

Tai_track_record_form* ai_track_record_form();
void create_ai_track_record_form(QWidget* main_window);
void ai_track_record_open();
// The device-data reader, while the window is visible, and the stream-record logger.
void ai_track_set_imu(int32_t address, int32_t ax, int32_t ay, int32_t az, int32_t gx, int32_t gy, int32_t gz);
void ai_track_add_track_point(const uint8_t* record, size_t length);

}  // namespace vz
