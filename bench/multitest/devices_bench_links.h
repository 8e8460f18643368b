// What the beacon and modem test bench needs of the rest of the program: the device list
// (the device under test, device 0, the awake beacons), the diagnostic windows that run its
// stages in bench mode and report back, the map window's Wi-Fi countdown, and the parts
// not built yet (the RSSI test window, the test-results workbook, the label printer), each
// a named stand-in until the wiring plugs the program's own.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

class tdevices_bench;
class trobot_vodudoduz_parameters;
class trobots_list;

class devices_bench_devices {
 public:
  virtual ~devices_bench_devices() = default;
  virtual bool list_exists() = 0;
  // The selected device record unless a robot is selected; none without a selection.
  virtual trobot_vodudoduz_parameters* selected_device() = 0;
  // The unit on the main port.
  virtual trobot_vodudoduz_parameters* device0() = 0;
  virtual trobot_vodudoduz_parameters* find_device_by_address(int32_t address) = 0;
  // The awake beacons and mobile beacons besides device 0.
  virtual int32_t active_beacon_count() = 0;
};

// The program's device list; a test may hand its own.
class bench_list_devices : public devices_bench_devices {
 public:
  explicit bench_list_devices(trobots_list* list = nullptr) : list_(list) {}
  bool list_exists() override { return list() != nullptr; }
  trobot_vodudoduz_parameters* selected_device() override;
  trobot_vodudoduz_parameters* device0() override;
  trobot_vodudoduz_parameters* find_device_by_address(int32_t address) override;
  int32_t active_beacon_count() override;

 private:
  trobots_list* list() const;
  trobots_list* list_;
};

// What the self-test window measured in its last round.
struct selftest_reading {
  std::string result_text;
  int32_t frequency = 0;   // Hz
  double tolerance = 0;    // percent
};
// What the receive oscilloscope measured in its last bench run.
struct oscilloscope_reading {
  std::string result_text;
  int32_t rssi = 0;               // dBm
  int32_t reference_address = -1; // the beacon it worked with
};

// The ultrasound diagnostic windows the stages open in bench mode. Each is placed at the
// right edge of the screen; the oscilloscope's kinds are 0 single receiver, 1 transmitter
// and 2 receiver n-channel.
class devices_bench_windows {
 public:
  virtual ~devices_bench_windows() = default;
  virtual void open_self_calibration() = 0;
  virtual void open_self_test() = 0;
  virtual selftest_reading self_test() = 0;
  // Opens the oscilloscope for a stage (its results come back with that stage's code),
  // direction 0 leaves it as the kind sets it, 1 signal from the beacon, 2 to it; the
  // channel test starts when asked.
  virtual void open_oscilloscope(int32_t kind, int32_t stage, int32_t direction, bool start_channel_test) = 0;
  virtual oscilloscope_reading oscilloscope() = 0;
  // The oscilloscope asks for the RX test set-up again at its next poll.
  virtual void oscilloscope_setup_again() = 0;
};

class devices_bench_windows_stand_in : public devices_bench_windows, public stand_in {
 public:
  devices_bench_windows_stand_in() : stand_in("beacon bench -> ultrasound diagnostic windows") {}
  void open_self_calibration() override {}
  void open_self_test() override {}
  selftest_reading self_test() override { return {}; }
  void open_oscilloscope(int32_t, int32_t, int32_t, bool) override {}
  oscilloscope_reading oscilloscope() override { return {}; }
  void oscilloscope_setup_again() override {}
};

// The RSSI test window: opened beside the bench, its measured value read back: the worst
// value it counted, none when the device never answered during the run.
class devices_bench_rssi_window {
 public:
  virtual ~devices_bench_rssi_window() = default;
  virtual void open_beside(int32_t bench_right_edge) = 0;
  virtual std::optional<int32_t> rssi() = 0;
};

class devices_bench_rssi_window_stand_in : public devices_bench_rssi_window, public stand_in {
 public:
  devices_bench_rssi_window_stand_in() : stand_in("beacon bench -> RSSI test window") {}
  void open_beside(int32_t) override {}
  std::optional<int32_t> rssi() override { return std::nullopt; }
};

// The map window counts the Wi-Fi stage's half seconds and then reports the stage.
class devices_bench_map {
 public:
  virtual ~devices_bench_map() = default;
  virtual void set_wifi_countdown(int32_t half_seconds) = 0;
};

class devices_bench_map_stand_in : public devices_bench_map, public stand_in {
 public:
  devices_bench_map_stand_in() : stand_in("beacon bench -> map window (Wi-Fi countdown)") {}
  void set_wifi_countdown(int32_t) override {}
};

// The test-results workbook and its CSV twin: opened with the window, a device's row
// loaded when it becomes the device under test and written after every result.
class devices_bench_results {
 public:
  virtual ~devices_bench_results() = default;
  virtual void open() = 0;
  virtual void close() = 0;
  // Fills the grid rows from the stored row of the CPU id; false when there is none.
  virtual bool load_row(const std::string& cpu_text, tdevices_bench& bench) = 0;
  virtual void write_row(const tdevices_bench& bench) = 0;
  // The operator named another tests folder (already stored): the workbook opens there.
  virtual void tests_folder_changed() = 0;
};

class devices_bench_results_stand_in : public devices_bench_results, public stand_in {
 public:
  devices_bench_results_stand_in() : stand_in("beacon bench -> test-results workbook and CSV twin") {}
  void open() override {}
  void close() override {}
  bool load_row(const std::string&, tdevices_bench&) override { return false; }
  void write_row(const tdevices_bench&) override {}
  void tests_folder_changed() override {}
};

// The identity label of the device under test.
class devices_bench_labels {
 public:
  virtual ~devices_bench_labels() = default;
  virtual void print_label(const tdevices_bench& bench) = 0;
};

class devices_bench_labels_stand_in : public devices_bench_labels, public stand_in {
 public:
  devices_bench_labels_stand_in() : stand_in("beacon bench -> device label printing") {}
  void print_label(const tdevices_bench&) override {}
};

struct devices_bench_link_set {
  devices_bench_windows* windows = &shared_stand_in<devices_bench_windows_stand_in>();
  devices_bench_rssi_window* rssi_window = &shared_stand_in<devices_bench_rssi_window_stand_in>();
  devices_bench_map* map = &shared_stand_in<devices_bench_map_stand_in>();
  devices_bench_results* results = &shared_stand_in<devices_bench_results_stand_in>();
  devices_bench_labels* labels = &shared_stand_in<devices_bench_labels_stand_in>();
};
devices_bench_link_set& devices_bench_links();
// Every link back to its stand-in (tests).
void reset_devices_bench_links();

}  // namespace vz
