// The timing windows: "Time reset timings" draws the devices' time-reset cycle records one
// cycle after the other with a stale warning when the records stop; "IMU post processing
// timings" draws the stages of a post-processing run. Both save what they show as a PNG with
// a band below that describes the selected device and the modem.
#pragma once

#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "diagnostics/imucharts/timing_diagram.h"

class QCloseEvent;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vz {

class tintedit_wrap;

class Ttiming_form : public QWidget {
  Q_OBJECT
 public:
  Ttiming_form(const char* name, const char* caption, const char* prefix, int32_t scale_max, int32_t scale_default,
               QWidget* parent);
  ~Ttiming_form() override;

  // The band's lines: empty without a device list or a selected device.
  std::function<std::vector<timing_band_line>()> band_lines;
  // The folder of the pictures and the date in their names.
  std::function<std::string()> picture_folder;
  std::function<std::string()> picture_date;

  // Composes and saves the picture; the file written.
  std::string save_picture();
  QImage compose_picture();
  void freeze_buttonClick();
  bool frozen() const { return frozen_; }
  int32_t scale() const;
  int32_t shift_ms() const;
  int32_t panel_width() const;
  const timing_picture& picture() const { return picture_; }
  const std::vector<timing_legend_entry>& legend() const { return *legend_; }

  QWidget* picture_panel = nullptr;
  QLineEdit* xscale_edit = nullptr;
  QLineEdit* xshift_edit = nullptr;
  QLabel* update_label = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* close_button = nullptr;
  QWidget* legends_panel = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;
  // Draws the diagram anew from the window's data.
  virtual void redraw() = 0;
  void show_picture(timing_picture p, const std::vector<timing_legend_entry>* legend);
  timing_text_metrics metrics() const;
  QTimer* timer1_ = nullptr;
  QGridLayout* right_ = nullptr;

 private:
  friend class timing_panel;
  std::unique_ptr<tintedit_wrap> scale_wrap_, shift_wrap_;
  timing_picture picture_;
  const std::vector<timing_legend_entry>* legend_ = nullptr;
  std::vector<timing_legend_entry> no_legend_;
  std::string prefix_;
  int32_t picture_count_ = 0;
  bool frozen_ = false;
};

class Ttr_timings_form : public Ttiming_form {
  Q_OBJECT
 public:
  explicit Ttr_timings_form(QWidget* parent = nullptr);

  void add_plan_item(const uint8_t* record97);
  void add_nia_item(const uint8_t* record98);
  void add_beacon_item(const uint8_t* payload65);
  void open_window();
  // The stale monitor against `now` (day-based).
  void Timer1Timer(double now);
  int32_t record_count() const { return count_; }
  // The last modem NIA item and beacon item as they came (empty until the first), and when
  // they came (day-based; 0 until the first). Kept while frozen too.
  const std::vector<uint8_t>& last_nia_item() const { return last_nia_item_; }
  const std::vector<uint8_t>& last_beacon_item() const { return last_beacon_item_; }
  double last_nia_time() const { return last_nia_time_; }
  double last_beacon_time() const { return last_beacon_time_; }
  const tr_timing_ring& ring() const { return ring_; }

  QLabel* update_rate_value = nullptr;

 protected:
  void redraw() override;

 private:
  void add_record(const tr_timing_record& r);

  tr_timing_ring ring_;
  int32_t count_ = 0;
  bool has_data_ = false;
  int64_t last_calc_gap_ = 0;
  double no_data_deadline_ = 0;
  bool no_data_shown_ = true;
  double last_nia_time_ = 0, last_beacon_time_ = 0;
  std::vector<uint8_t> last_nia_item_, last_beacon_item_;
  QString remembered_caption_;
};

class Timu_timings_form : public Ttiming_form {
  Q_OBJECT
 public:
  Timu_timings_form(imu_stage_timings& store, QWidget* parent = nullptr);
  void open_window();
  void Timer1Timer();

 protected:
  void redraw() override;

 private:
  imu_stage_timings& store_;
  std::vector<timing_legend_entry> legend_;
  int32_t legend_run_ = -1;
};

}  // namespace vz
