// The ultrasound listener: what the selected beacon's ultrasound receiver hears, read
// about once a second as a dump of 512 samples and drawn as a signal over distance or as
// its magnitude spectrum, with frozen captures to compare against, the receiver's
// amplifier, and pictures of itself with the unit's details below.
//
// Created once at start-up and kept for the whole run; closing only hides it. GUI
// thread only: the device polling offers it the selected device on every beat
// (request_listener_data), its 500 ms timer lets one beat in two through, and the dumps
// come back through the device record (add_listener_data).
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "diagnostics/listener/listener_plot.h"
#include "tessaro.h"

class QChart;
class QChartView;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QRadioButton;
class QTimer;
class QValueAxis;
class QWidget;

namespace vz {

class tintedit_wrap;
class trobot_vodudoduz_parameters;

class Tusound_rx_listener_form : public QWidget {
 public:
  explicit Tusound_rx_listener_form(QWidget* parent = nullptr);
  ~Tusound_rx_listener_form() override;

  void open_window();
  // A polling beat of the selected device: refusals go to the caption, else a dump is
  // asked for (not while frozen). Only after the timer let a beat through.
  void request_listener_data(trobot_vodudoduz_parameters* device);
  // A dump of the current device; only a dump that differs from the last is drawn.
  void add_listener_data(const uint8_t* samples, size_t length, const ultrasound_rcv_data& info);

  // Handlers of the controls.
  void timer_500Timer();
  void close_buttonClick();
  void capture_buttonClick();
  void clear_captures_buttonClick();
  void freeze_buttonClick();
  void linear_log_radioClick();
  void sig_sp_radioClick();
  void save_buttonClick();
  void save_and_close_buttonClick();
  // Both pictures in turn (the spectrum only after the signal was written); true when both
  // were written.
  bool save_pictures();
  bool save_picture(bool spectrum);

  void update_rx_amp_controls();
  void on_rx_amp_change();
  void set_vertical_ranges();
  void update_caption();

  // ---- State the wiring and the tests read ----
  trobot_vodudoduz_parameters* current_device() const { return current_; }
  bool frozen = false;
  bool request_flag = false;
  std::string status_text;
  std::string last_picture_name;  // with its folder
  QImage image_sav;
  tlistener_plot& plot() { return plot_; }
  bool log_mode() const;
  bool spectrum_shown() const;
  void show_spectrum(bool spectrum);
  // The series of a chart (0 signal, 1 spectrum): the live one first, then the captures.
  QList<QLineSeries*> chart_series(int32_t chart) const;

  // ---- Controls ----
  QRadioButton* signal_radio = nullptr;
  QRadioButton* spectrum_radio = nullptr;
  QRadioButton* linear_radio = nullptr;
  QRadioButton* log_radio = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* capture_button = nullptr;
  QPushButton* clear_captures_button = nullptr;
  QLabel* update_label = nullptr;
  QLabel* rx_amp_label = nullptr;
  QLineEdit* rx_amp_edit = nullptr;
  QChartView* chart_rx5 = nullptr;
  QChartView* chart_sp5 = nullptr;
  QTimer* timer_500 = nullptr;
  tintedit_wrap& rx_amp_wrap() { return *rx_amp_wrap_; }

 private:
  void draw_series();
  void prepare_picture(const trobot_vodudoduz_parameters& d);

  tlistener_plot plot_;
  trobot_vodudoduz_parameters* current_ = nullptr;
  std::unique_ptr<tintedit_wrap> rx_amp_wrap_;
  std::array<QChart*, 2> charts_{};
  std::array<QValueAxis*, 2> x_axes_{}, y_axes_{};
  std::array<QLineSeries*, 2> live_{};
  std::string shown_caption_ = " ";
  int32_t label_mode_ = 0;  // the amplifier label says: 0 plain, 1 AGC
  bool phase_ = false;
  bool closing_ = false;
};

}  // namespace vz
