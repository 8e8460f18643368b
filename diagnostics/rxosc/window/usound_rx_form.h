// The receive oscilloscope: the ultrasound signal one unit received from another, drawn
// against distance, with the receiver's amplifier and filter and the modem's window
// settings (shift, scale, skip count) at hand. The window talks to two units: the
// selected device and the unit at the beacon address. In mode 1 the beacon transmits and
// the selected device's dump is read; in mode 2 the other way round; mode 3 tests the
// channels of the pair one after the other. A horizontal zoom of the chart reprograms the
// modem's oscilloscope window (shift, scale) and is kept in a history; the window saves
// pictures of itself with the test conditions below.
//
// Created once at start-up and kept for the whole run; GUI thread only. The device list's
// polling asks it for a dump on the selected device's turns (request_signal_data); the
// dumps come back to the frame model, which the chart draws.
#pragma once

#include <QImage>
#include <QRectF>
#include <QWidget>
#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "devices/links/device_events.h"
#include "diagnostics/frames/frame_display.h"
#include "diagnostics/rxosc/rxosc_channel_test.h"
#include "diagnostics/rxosc/rxosc_rules.h"
#include "diagnostics/rxosc/rxosc_zoom.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace vz {

class frame_chart;
class tenumcombo_wrap;
class tenumsvals;
class tfloatedit_wrap;
class tintedit_wrap;
class trobot_vodudoduz_parameters;

class Tusound_rx_form : public QWidget {
 public:
  explicit Tusound_rx_form(tsignal_frames& frames, QWidget* parent = nullptr);
  ~Tusound_rx_form() override;

  // Kind 0 from the menu ("Oscilloscope"), 1 and 2 the transmitter and receiver
  // multichannel oscilloscopes (mode 3); bench: opened by a production bench.
  void open_window(int32_t kind, bool bench);
  // One polling turn of the device: refuses in the caption, or asks the receiver of the
  // mode for its dump. True once the request options were built.
  bool request_signal_data(trobot_vodudoduz_parameters* device);
  // The polling's pacing: a dump on every turn in mode 3 or over USB, else every fifth.
  void selected_device_turn(trobot_vodudoduz_parameters& device);
  void set_signal_direction(int32_t new_mode);
  void set_bench_labels(const std::string& file_prefix, const std::string& title);
  int32_t test_kind() const;
  bool zoom_keys_active() const;
  // A receive dump of the unit the window asked.
  void add_signal_frame(const uint8_t* samples, size_t length, const ultrasound_rcv_data& data);
  // The receiver asked did not deliver its dump: the caption says so, the chart stays as it was.
  void signal_failed(const trobot_vodudoduz_parameters& receiver);
  // What the router blocks carry of the window, and the news that they were written.
  oscilloscope_router_values router_values() const;
  void router_params_written();

  // Handlers of the controls.
  void to_from_beacon_buttonClick();
  void freeze_buttonClick();
  void close_buttonClick();
  void save_buttonClick();
  void save_and_close_buttonClick();
  // Draws the picture: the window above the band of test conditions.
  void prepare_save_picture();
  // Draws and writes the picture; false (no file) without a selected device, for a robot
  // without the robot bench, or when the file cannot be written.
  bool save_picture();
  void timer_500Timer();
  void rx_amp_changed();
  void filter_changed();
  void shift_scale_changed();
  void skip_count_changed();
  void display_mode_changed();
  void beacon_address_changed();
  void auto_amplifier_changed();
  void zero_style_changed();

  // ---- Zoom ----
  // The levels of the display mode and zero style on both charts.
  void apply_vertical_ranges();
  // Takes the chart's zoom into the modem's window (shift, scale) and writes it; false
  // while frozen. `dragged`: the extent a drag asked for (none: the chart's own).
  bool apply_zoom(frame_chart* chart, bool reset, const QRectF* dragged = nullptr);
  void zoom_tool_rxAfterMouseUp(const QRectF& dragged);
  void chart_pressed();
  void close_zoom_buttonClick();
  void scale_to_view_buttonClick();
  void zoom_undo();
  void zoom_redo();
  toscill_zoom& zoom_history() { return zoom_history_; }

  // ---- The multichannel test ----
  void test_chans_buttonClick();
  void clear_chart_series();
  void check_mode8ItemClick();
  void check_all_chansClick();
  void uncheck_all_chansClick();
  tchannel_test& channel_test() { return channel_test_; }
  bool rx5_present = true, tx5_present = true;
  std::chrono::steady_clock::time_point click_pause_until{};

  // Lays the controls out for the mode; refreshes the unit labels and the receiver's
  // amplifier and filter controls.
  virtual void lay_out();
  void refresh_unit_labels();
  void refresh_receiver_controls();

  // ---- State the benches, the wiring and the tests read ----
  int32_t mode = kFromBeacon;
  int32_t kind = 0;
  int32_t display_mode = 0;
  bool frozen = false;
  std::string status_text;
  std::string caption_base = "Oscilloscope";
  bool blink = false;
  bool over_usb = false;
  bool needs_default_pair = false;
  bool bench_opened = false;
  bool bench_saved = false;
  bool bench_done = false;
  int32_t bench_stage = 0;
  int32_t auto_close_ticks = 15;
  std::string bench_file_prefix, bench_title;
  bool operator_changed_settings = false;
  bool frame_shown = false;
  bool picture_saved = false;
  std::string last_picture_name;  // with its folder
  QImage image_sav;
  int32_t pinned_amplifier = -1;
  std::array<bool, 256> amplifier_set_by_operator{};
  bool flat_filter_selected = false;
  bool zoom_applying = false;
  // The receiver of the last dump asked for.
  trobot_vodudoduz_parameters* current_device() const { return frames_device_.current; }
  rxosc_frames_device& frames_device() { return frames_device_; }
  tsignal_frames& frames() { return frames_; }
  const std::string& shown_caption() const { return shown_caption_; }

  // ---- Controls ----
  QLineEdit* beacon_adr_edit = nullptr;
  QLineEdit* rx_amp_edit = nullptr;
  QComboBox* filter_sel_combo = nullptr;
  QComboBox* rx_zero_style_combo = nullptr;
  QLineEdit* scale_edit = nullptr;
  QLineEdit* shift_edit = nullptr;
  QLineEdit* oscill_skip_num_edit = nullptr;
  QComboBox* oscill_mode_combo = nullptr;
  QLineEdit* average_m_edit = nullptr;
  QPushButton* to_from_beacon_button = nullptr;
  QCheckBox* single_tx_check = nullptr;
  QCheckBox* ext_delay_check = nullptr;
  QCheckBox* work_over_usb_check = nullptr;
  QCheckBox* auto_amplifier_check = nullptr;
  QCheckBox* show_signal_check = nullptr;
  QPushButton* freeze_button = nullptr;
  QPushButton* close_button = nullptr;
  QPushButton* save_button = nullptr;
  QPushButton* save_and_close_button = nullptr;
  QPushButton* close_zoom_button = nullptr;
  QPushButton* scale_to_view_button = nullptr;
  QPushButton* test_chans_button = nullptr;
  QPushButton* check_all_chans = nullptr;
  QPushButton* uncheck_all_chans = nullptr;
  QCheckBox* infinite_check = nullptr;
  QLabel* scan10_stage_label = nullptr;
  std::array<QCheckBox*, kTestChannels> channel_checkbox{};
  std::array<QWidget*, kTestChannels> channel_shape{};
  QLabel* rx_amp_label = nullptr;
  QLabel* filter_sel_label = nullptr;
  QLabel* rx_inf_label = nullptr;
  QLabel* tx_inf_label = nullptr;
  QLabel* sig_amp_label = nullptr;
  QLabel* update_label = nullptr;
  frame_chart* chart_rx = nullptr;
  frame_chart* chart_rx10 = nullptr;
  QTimer* timer_500 = nullptr;

  tintedit_wrap& rx_amp_wrap() { return *rx_amp_wrap_; }
  tintedit_wrap& beacon_wrap() { return *beacon_wrap_; }
  tintedit_wrap& scale_wrap() { return *scale_wrap_; }
  tintedit_wrap& shift_wrap() { return *shift_wrap_; }
  tintedit_wrap& skip_wrap() { return *skip_wrap_; }
  tenumcombo_wrap& filter_wrap() { return *filter_wrap_; }
  tenumcombo_wrap& display_mode_wrap() { return *mode_wrap_; }
  tenumcombo_wrap& zero_style_wrap() { return *zero_wrap_; }

 protected:
  void closeEvent(QCloseEvent* event) override;
  // A frame the window drew, after its curve and read-outs were set.
  virtual void frame_taken(const ultrasound_rcv_data&) {}
  void refresh_caption();
  // What a second window on this design changes: the caption's base, the word of its
  // picture names, the option flags of its dump requests.
  std::string caption_prefix_ = "Oscilloscope";
  std::string picture_word_ = "oscilloscope_";
  uint32_t request_option_flags_ = 0;

 private:
  void set_status(const std::string& text);
  void choose_default_pair();
  void start_dump(trobot_vodudoduz_parameters& reader, uint8_t peer, uint8_t channel);
  void on_frame_drawn();
  void refresh_channel_lines();
  void set_channel_boxes(bool rx_on, bool rx_enabled, bool tx_on, bool tx_enabled, bool rx5_shown);
  // The unit the picture is of; null when no picture may be taken.
  trobot_vodudoduz_parameters* picture_device() const;
  void run_bench_flow(bool ok);
  void apply_zoom_entry(const toscill_zoom::entry& e);
  bool single_tx() const;
  int32_t receiver_address() const;

  tsignal_frames& frames_;
  tchannel_test channel_test_;
  toscill_zoom zoom_history_;
  rxosc_frames_device frames_device_;
  rxosc_turn_pacer pacer_;
  std::unique_ptr<tenumsvals> filter_values_, zero_values_, mode_values_;
  std::unique_ptr<tintedit_wrap> rx_amp_wrap_, beacon_wrap_, scale_wrap_, shift_wrap_, skip_wrap_;
  std::unique_ptr<tfloatedit_wrap> average_wrap_;
  std::unique_ptr<tenumcombo_wrap> filter_wrap_, zero_wrap_, mode_wrap_;
  std::string shown_caption_;
  bool opened_once_ = false;
  bool creating_ = true;
  bool setting_boxes_ = false;
  int32_t ticks_ = 0;
  int32_t drawn_frames_ = 0;
};

}  // namespace vz
