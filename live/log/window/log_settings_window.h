// The CSV log settings window: the state of the stream log (its file and record count),
// the "Writing to log enabled" switch that both log caches read, the header switches, the
// real-time player and accumulated-log switches and the ending of the stream log's file
// names. Created once at start-up, shown from the main menu.
#pragma once

#include <QDialog>
#include <string>

#include "live/log/log_file.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace vz {

class csv_log_unit;

class log_settings_window : public QDialog, public log_file_view {
 public:
  explicit log_settings_window(csv_log_unit& unit, QWidget* parent = nullptr);
  ~log_settings_window() override;

  void show_record_count(uint32_t count) override;
  void show_file_name() override;
  // From the main menu: the file name and the live ending, then the window.
  void show_from_menu();
  // Captions in the current language.
  void update_captions();

  QLineEdit* file_name_field() const { return file_name_; }
  QLineEdit* record_count_field() const { return record_count_; }
  QLineEdit* ending_field() const { return ending_; }
  QPushButton* start_new_file_button() const { return start_new_; }
  QCheckBox* writing_enabled_box() const { return writing_; }
  QCheckBox* header_map_box() const { return map_in_header_; }
  QCheckBox* header_description_box() const { return description_in_header_; }

  // Leaving the file name ending field: the text becomes the live ending and the setting.
  void apply_ending();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void load_settings();
  void writing_changed(bool ticked);
  void save();

  csv_log_unit& unit_;
  bool loading_ = false;
  QLineEdit* file_name_;
  QLineEdit* record_count_;
  QPushButton* start_new_;
  QLineEdit* ending_;
  QCheckBox* writing_;
  QCheckBox* realtime_player_;
  QCheckBox* map_in_header_;
  QCheckBox* description_in_header_;
  QCheckBox* auto_download_;
  QPushButton* close_;
};

// A file-name ending the stream log can use as it stands: no folder separators, no "..",
// no control characters and no characters a file name cannot carry; at most 255 long.
bool log_file_ending_is_safe(const std::string& ending);

}  // namespace vz
