// The five-channel ultrasound self-test window: a unit receives its own emission on each
// checked transmitter channel in turn; the window draws each dump's signal against distance
// and its spectrum, measures each channel's dominant frequency and judges every round of
// five against the round's median with an adjustable tolerance. Units with frequency codes
// can be scanned over all codes, the best code then tested in one more round. A production
// bench opens it in bench mode: the test starts at once, and when the round is complete the
// window saves its signal and spectrum pictures, closes and reports the stage result.
//
// Created once at start-up and kept for the whole run; GUI thread only. The dumps are
// asked for every 200 ms while the window is shown; their answers come back through
// process_selfrcv_answer.
#pragma once

#include <QImage>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/queue/async_queue_db.h"
#include "devices/links/device_events.h"
#include "diagnostics/selftest/selftest_pictures.h"
#include "diagnostics/selftest/selftest_round.h"
#include "diagnostics/selftest/selftest_signal.h"

class QButtonGroup;
class QChart;
class QChartView;
class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QLineSeries;
class QPushButton;
class QRadioButton;
class QTimer;
class QValueAxis;
class QWidget;

namespace vz {

class tenumcombo_wrap;
class tenumsvals;
class tfloatedit_wrap;
class trobot_vodudoduz_parameters;

class Tusound_rxself_form : public QWidget, public mode_dependent {
 public:
  explicit Tusound_rxself_form(QWidget* parent = nullptr);
  ~Tusound_rxself_form() override;

  // Mode 0 from the menu, mode 1 (bench mode) from the beacon bench: shows the window for
  // the selected device; bench mode starts the test at once.
  void open_window(int32_t mode);
  // One turn of the request cycle (every 200 ms while shown): says in the caption why the
  // device cannot be asked, else asks it for the dump of the current channel.
  void request_selfrcv_data();
  // What the next dump asks for: the channel, the delay flag and the frequency code with
  // the single-pulse flag (0x40).
  selftest_window_options selftest_options() const;
  uint8_t requested_code() const { return frequency_code; }
  // A self-receive dump (at least 1024 bytes) and its header, whose sequence byte names the
  // channel and whose offset field is a distance in cm (100500: none).
  void process_selfrcv_answer(const uint8_t* data, size_t length, const ultrasound_rcv_data& header);
  // The channel results reset and the first five series of both charts emptied.
  void clear_graphs();
  // The device list's selection changed: a unit of another CPU clears the charts.
  void clear_on_unit_change();
  void refresh_rx_inf_label();

  // Handlers of the window's controls.
  void test_chans_buttonClick();
  void timer_500Timer();
  void chan_check_change();
  void check_all_chansClick();
  void uncheck_all_chansClick();
  void sig_sp_radioClick();
  void save_buttonClick();
  void save_and_close_buttonClick();
  void close_buttonClick();

  // Pictures: both kinds in turn (the spectrum only after the signal was written); true
  // when both were written.
  bool save_both_pictures();
  bool save_picture(selftest_picture_kind kind);
  // Composes image_sav: the window above a white band with the unit's information.
  void prepare_save_picture();

  void refresh_for_mode() override;

  // ---- State the bench and the tests read ----
  bool sixteen_bit_samples = false;
  uint8_t frequency_code = 0;
  uint8_t best_code = 1;
  bool single_round = true;
  uint8_t channel = 0;  // 5: past the last
  bool running = false;
  int32_t round_index = 0;
  int32_t answer_count = 0;
  int32_t skip_count = 0;
  selftest_round_results channel_results{};
  int32_t median_frequency = 0;
  int32_t max_deviation = 0;
  bool all_passed = false;
  std::array<int32_t, 10> code_frequencies{};
  bool round_done = false;
  bool picture_saved = false;
  std::string picture_name;
  bool bench_mode = false;
  int32_t open_mode = 0;
  std::string base_caption;
  std::string status_text;
  std::string shown_status;
  trobot_vodudoduz_parameters* test_device = nullptr;

  const tselftest_plot& plot() const { return plot_; }
  tfloatedit_wrap& tolerance_wrap() { return *tolerance_wrap_; }
  tenumcombo_wrap& measure_mode_wrap() { return *measure_mode_wrap_; }
  double tolerance() const;
  int32_t measure_mode() const;
  QImage image_sav;
  // The folder the last picture went to.
  std::string picture_folder;

  // ---- Controls ----
  QPushButton* test_chans_button = nullptr;
  QCheckBox* infinite_check = nullptr;
  QCheckBox* ext_delay_check = nullptr;
  QComboBox* measure_mode_combo = nullptr;
  QLineEdit* tolerance_edit = nullptr;
  QRadioButton* signal_radio = nullptr;
  QRadioButton* spectrum_radio = nullptr;
  QChartView* chart_rx5 = nullptr;
  QChartView* chart_sp5 = nullptr;
  std::array<QCheckBox*, 5> rx_checkbox{};
  std::array<QFrame*, 5> rx_shape{};
  std::array<QLabel*, 5> rx_freq_label{};
  QLabel* rx_med_label = nullptr;
  QLabel* rx_inf_label = nullptr;
  QPushButton* check_all_chans = nullptr;
  QPushButton* uncheck_all_chans = nullptr;
  QWidget* rxres_panel = nullptr;
  std::array<QLabel*, 10> score_label{};  // by code; none for 0 and 6
  QLabel* freq_id_label = nullptr;
  QLabel* scan5_stage_label = nullptr;
  QLabel* update_label = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* close_button = nullptr;
  QTimer* timer_500 = nullptr;
  QTimer* request_timer = nullptr;

  int32_t sig_sp_index() const;
  void set_sig_sp_index(int32_t index);
  // The series of a chart (0 signal, 1 spectrum) at index channel + 5 * round.
  QLineSeries* series(int32_t chart, int32_t index) const;
  int32_t series_count(int32_t chart) const;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void stop_test();
  void next_channel();
  void finish_round();
  void start_next_round();
  void restart_rounds();
  void evaluate();
  void add_round_series();
  void delete_extra_series();
  void show_drawn(int32_t channel, int32_t round);
  void rebuild_caption();
  void set_button_running(bool running_now);
  bool any_channel_checked() const;
  void set_label_colours(QLabel* label, bool failed);
  trobot_vodudoduz_parameters* device_for_test(bool& robot) const;

  tselftest_plot plot_;  // owns the window's 256-point transform
  std::unique_ptr<tenumsvals> measure_modes_;
  std::unique_ptr<tenumcombo_wrap> measure_mode_wrap_;
  std::unique_ptr<tfloatedit_wrap> tolerance_wrap_;
  QButtonGroup* sig_sp_radio_ = nullptr;
  std::array<QChart*, 2> charts_{};
  std::array<QValueAxis*, 2> x_axes_{};
  std::array<QValueAxis*, 2> y_axes_{};
  std::array<std::vector<QLineSeries*>, 2> series_{};
  bool round_finished_ = false;
  bool button_running_ = false;  // the test button shows "BREAK"
  bool closing_ = false;
  bool opened_once_ = false;
  int64_t remembered_cpu_key_ = 0;
};

}  // namespace vz
