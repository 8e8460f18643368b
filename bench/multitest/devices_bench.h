// The beacon and modem test bench: the device selected in the device list is the device
// under test; nineteen rows show what is known of it and the result of each test, and the
// stages run one after another, each by opening an ultrasound or radio window in bench
// mode whose report fills its rows. The window (Tdevices_db_form) shows this model; the
// model knows nothing of widgets. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "base/util/colors.h"
#include "bench/label_content.h"
#include "bench/multitest/devices_bench_links.h"
#include "bench/string_selector.h"

namespace vz {

class trobot_vodudoduz_parameters;

constexpr int32_t kBenchRows = 19;
constexpr int32_t kBenchStages = 8;

// The grid rows.
enum bench_row : int32_t {
  row_date = 0,
  row_id = 1,
  row_address = 2,
  row_factory = 3,
  row_type = 4,
  row_band = 5,
  row_frequency = 6,
  row_imu = 7,
  row_selfcal = 8,
  row_selftest = 9,
  row_oscilloscope = 10,
  row_nchannel = 11,
  row_rssi = 12,
  row_wifi = 13,
  row_rs485 = 14,
  row_uart = 15,
  row_quartz = 16,
  row_reference = 17,
  row_modem = 18,
};

// Row colours as stored with the results (blue * 65536 + green * 256 + red).
constexpr color_t kBenchWhite = 0xFFFFFF;
constexpr color_t kBenchGreen = 0x008000;
constexpr color_t kBenchRed = 0x0000FF;
constexpr color_t kBenchYellow = 0x00FFFF;

// Row states.
constexpr int32_t kRowNotPassed = 0, kRowPassed = 1, kRowNotApplicable = 2;

// Test modes.
constexpr int32_t kBenchIdle = 0, kBenchRunning = 1, kBenchFinished = 2;

// Stage codes of the results that are no stage of their own: the interfaces tests report
// with their row numbers.
constexpr int32_t kStageRs485Result = row_rs485, kStageUartResult = row_uart;

struct bench_row_value {
  std::string text = "not tested";
  color_t colour = kBenchWhite;
  int32_t state = kRowNotPassed;
};

constexpr const char* kDefaultManualName = "Beacon";

// The operator's choices on the window.
struct bench_options {
  bool omni = false;
  bool outdoor = false;
  bool skip_self_test = false;
  bool metal = false;
  bool rx1 = false;
  int32_t band_index = 1;  // 0 "433 MHz", 1 "915 MHz"
  std::string factory;
  int32_t min_wifi_rssi = -50;
  // The label's caption in interface mode 2: the model of the unit under test until the
  // administrator types another.
  std::string manual_name = kDefaultManualName;
  // The label's marks the operator sets in interface mode 2 (the rows decide otherwise).
  bool manual_imu = true;
  bool manual_us_freq = false;
};

// What the window shows of the model besides the rows.
class devices_bench_view {
 public:
  virtual ~devices_bench_view() = default;
  virtual bool shown() = 0;
  // An empty text clears the notice.
  virtual void show_notice(const std::string& text, color_t colour) = 0;
  virtual void rows_changed() = 0;
  // The enabling of the buttons and edits follows the rows, the kind and the test mode.
  virtual void controls_changed() = 0;
  // The next pending stage starts on the window's next-stage timer.
  virtual void start_next_stage_timer() = 0;
  // The screen x of the window's right edge (the RSSI window opens there).
  virtual int32_t right_edge() = 0;
  // The factory and band options changed under the controls (a copy from the stored row).
  virtual void settings_changed() {}
};

class tdevices_bench {
 public:
  static constexpr double kNoticeSeconds = 5;
  // The notice of a start that found no stage: the rows left are passed, not applicable,
  // or filled from the unit's own answers (date, identity, IMU, quartz).
  static constexpr const char* kNothingToStart = "No test to start: the tests left are passed or not applicable";
  static constexpr double kInterfacesAnswerDelay = 1;
  static constexpr int32_t kWifiHalfSeconds = 4;

  tdevices_bench(devices_bench_devices& devices, devices_bench_view& view);

  // ---- Entry points of the other windows ----
  // Re-reads the device under test; a new identity (or force) resets and refills the rows.
  void refresh_device_row(bool force);
  // A stage's result (stage 0..5, or 14/15 for the interfaces tests).
  void stage_result(int32_t stage, bool passed, bool force);
  // The oscilloscope's run of kind 2 (row 10) or 3 (row 11) is done.
  void mark_test_done(int32_t kind);
  // The oscilloscope's two units before an RX test.
  void configure_test_devices(trobot_vodudoduz_parameters* first, trobot_vodudoduz_parameters* second);
  bool test_mode_active();
  // A state answer of a device: the IMU and clock rows of the device under test.
  void imu_state_answer(trobot_vodudoduz_parameters& device);
  void quartz_state_answer(trobot_vodudoduz_parameters& device);
  // The interfaces self-test's answer, shown a second after it came.
  void interfaces_test_answer(int32_t kind, uint8_t flags, bool replied, trobot_vodudoduz_parameters* device);
  // The map window's Wi-Fi countdown ran out: the modem's scan answer against the minimum.
  void wifi_countdown_over();

  // ---- The window's buttons and timers ----
  // Mode 0 all applicable rows, 1 the rows not passed, 2 the one row; false when a stage
  // could not be scheduled.
  bool start_tests(int32_t mode, int32_t row);
  void start_all();
  void start_incomplete();
  void stop_test();
  // A stage button, a double click or the popup item.
  void run_row(int32_t row);
  void set_test_mode(int32_t mode);
  // The lowest pending stage, started; -1 when none was.
  int32_t run_next_stage();
  void timer_next_stage();
  // The 500 ms timer: a due interfaces answer and the notice's expiry.
  void timer1();
  // Fills the rows from the device under test and the options.
  void fill_grid();
  void reset_rows();
  void skip_self_test_changed(bool checked);
  // The frequency row's selector stepped (left half of the row 6 cell).
  void frequency_clicked();
  void band_changed(int32_t index);
  void factory_entered(const std::string& text);
  void min_wifi_rssi_changed(int32_t value);
  // A click into the left half of a row's value cell.
  void row_clicked(int32_t row);
  // A row whose stage can be run from the grid (its popup and double click).
  bool row_executable(int32_t row) const;
  // Row 6 shows the selector above its result.
  bool frequency_row_split() const;
  // The label may be printed: the frequency is not red and the oscilloscope rows (and the
  // interfaces rows of the kinds that have them) passed; in interface mode 2 always.
  bool print_allowed() const;
  // The same without the administrator's exception: the results alone allow it.
  bool print_allowed_by_results() const;
  // The label's band line: "915/868 MHz" for a modem, "915-25k-IMU" or "433-N/A" for others.
  std::string label_band_line() const;
  // The label of the device under test; its serial line ends in " A" while the results do
  // not allow printing (an administrator's unfinished label).
  label_content label() const;
  void notify(const std::string& text, color_t colour);
  // The factory and band options were set from elsewhere: the controls follow.
  void settings_changed();
  // A measured frequency in row 6 is painted by the selected frequency.
  void check_frequency_row();

  // ---- Row operations ----
  bool set_row(int32_t row, const std::string& text, color_t colour);
  void set_row_result(bool passed, bool force, int32_t row, const std::string& pass_text,
                      const std::string& fail_text);
  void mark_not_applicable(int32_t row);

  // ---- What the window and the tests read ----
  static const char* row_title(int32_t row, bool omni);
  // The "Device type" row: the administrator's name in interface mode 2, else the model.
  std::string model_caption() const;
  // The model of the unit under test by its kind (empty for no known kind).
  std::string kind_caption() const;
  bool modem_kind() const { return kind >= 1 && kind <= 3; }
  bool band_forced() const { return kind == 6 || (kind >= 9 && kind <= 14); }
  int32_t stage_of_row(int32_t row) const;
  bool frequency_passes(int32_t measured) const;
  int32_t selected_frequency() const;

  std::array<bench_row_value, kBenchRows> rows{};
  std::array<bool, kBenchStages> pending{};
  int32_t kind = 0;
  int32_t radio_chip = 0;
  bool generation4 = false;
  bool rx_only = false;
  bool o_variant = false;
  int32_t test_mode = kBenchIdle;
  bool busy = false;
  bool shown_once = false;
  bench_options options;
  tstring_selector selector;
  trobot_vodudoduz_parameters* device = nullptr;  // the device under test
  std::string identity_text;
  int32_t identity_address = 255;
  double notice_expiry = 0;  // mono seconds; 0 none

  struct interfaces_answer {
    bool due = false;
    int32_t kind = 0;
    uint8_t flags = 0;
    bool replied = false;
    trobot_vodudoduz_parameters* device = nullptr;
    double due_time = 0;
  } interfaces;

 private:
  bool dut_is_device0();
  void own_test_setup(bool omni);
  void microphone_setup();
  void set_channel_flags_by_kind(trobot_vodudoduz_parameters& d) const;
  bool oscilloscope_precheck();
  bool rssi_precheck();
  void apply_selected_frequency();
  void fill_reference_row(const oscilloscope_reading& reading);
  void fill_modem_row();
  void work_out_kind(const trobot_vodudoduz_parameters* d);
  void write_row();

  devices_bench_devices& devices_;
  devices_bench_view& view_;
};

// The bench kind of a device type and form-factor sub-type (hardware variant); 0 none.
int32_t bench_device_kind(uint32_t type_code, uint32_t sub_type);

}  // namespace vz
