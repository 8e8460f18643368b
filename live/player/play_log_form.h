// The robot statistics window: owns the program's log player object, shows how long the
// robots of a played log spent moving, held up, inactive and charging (hours, percentages
// and a pie) over the selected range or up to the player's position, and prints that as
// a report.
#pragma once

#include <QDialog>
#include <QImage>
#include <array>
#include <memory>
#include <string>

#include "live/playback/statistics_player.h"
#include "live/player/player_window.h"

class QDateEdit;
class QLineEdit;
class QPagedPaintDevice;
class QPushButton;
class QTimeEdit;

namespace vz {

// The pie of the four shares; counts how often it was refilled.
class statistics_pie : public QWidget {
 public:
  explicit statistics_pie(QWidget* parent = nullptr);
  void set_shares(const statistics_shares& s);
  int fills() const { return fills_; }
  const statistics_shares& shares() const { return shares_; }

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  statistics_shares shares_;
  int fills_ = 0;
};

// Where the report image goes on a page: enlarged by a whole number where the page allows
// it, shrunk to fit a page smaller than the image.
QRectF report_target(const QSize& page, const QSize& image);

class Tplay_log_form : public QDialog, public statistics_view, public player_log_owner {
 public:
  // The player object is bound to the player window's control frame.
  Tplay_log_form(Tplayer_new_form* player_window, QWidget* parent = nullptr);
  ~Tplay_log_form() override;

  tlog_roviks_general* log() override { return player_.get(); }

  // ---- statistics_view ----
  bool exists() override { return true; }
  void show_time_range(double start, double end) override;
  void show_statistics(int32_t address, const driving_statistics& s) override;

  void open_window();
  // Mode buttons: 1 player mode down, 2 analytics mode down, 0 both up.
  void mode_clicked();
  // The report image: the statistics panel on a white page with a title row.
  QImage report_image();
  // Draws the report on the first page of the device, scaled to fit it.
  void print_report(QPagedPaintDevice& device, const QImage& image);
  // The report as a PDF file.
  bool print_report_to_pdf(const std::string& path);

  statistics_pie* pie() const { return pie_; }
  QPushButton* player_mode_button() const { return player_mode_; }
  QPushButton* analytics_mode_button() const { return analytics_mode_; }
  QLineEdit* hours_field(int row) const { return hours_[size_t(row)]; }
  QLineEdit* percent_field(int row) const { return percents_[size_t(row)]; }
  QTimeEdit* start_time_picker() const { return start_time_; }
  QLineEdit* start_time_text() const { return start_text_; }

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void apply_clicked(bool is_start);

  std::unique_ptr<tlog_roviks_general> player_;
  QWidget* panel_;
  statistics_pie* pie_;
  QPushButton* player_mode_;
  QPushButton* analytics_mode_;
  QDateEdit* start_date_;
  QTimeEdit* start_time_;
  QLineEdit* start_text_;
  QDateEdit* end_date_;
  QTimeEdit* end_time_;
  QLineEdit* end_text_;
  std::array<QLineEdit*, 5> hours_{};
  std::array<QLineEdit*, 5> percents_{};
  double start_of_day_ = 0, end_of_day_ = 0;
  statistics_shares last_drawn_;
};

}  // namespace vz
