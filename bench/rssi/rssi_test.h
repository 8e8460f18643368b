// The RSSI step of the beacon and modem bench: for 51 ticks of 100 ms the window follows
// the link strength that the unit on the main port reports, counting only values shown
// after the test device has answered since the start (its time from reset grew); the
// worst of them decides: -75 dBm or better passes. Plain model, stepped by the window's
// timer (a test steps it by hand).
#pragma once

#include <cstdint>

namespace vz {

class trobot_vodudoduz_parameters;
class trobots_list;

constexpr int32_t kRssiTestTicks = 50;       // the progress bar's maximum; the run ends past it
constexpr int32_t kRssiTestPassDbm = -75;

class rssi_test_devices {
 public:
  virtual ~rssi_test_devices() = default;
  // Takes the device whose link is tested; false when there is none.
  virtual bool take_test_device() = 0;
  // The test device's time from reset (seconds); it grows with each fresh state answer.
  virtual int32_t time_from_reset() = 0;
  // Device 0's RSSI row (dBm).
  virtual int32_t device0_rssi() = 0;
};

class trssi_test {
 public:
  explicit trssi_test(rssi_test_devices& devices) : devices_(devices) {}

  // False when there is no device to test (the window closes and the stage fails).
  bool start();
  // One 100 ms tick; true when the run is over (the window closes).
  bool tick();
  // The verdict when the window closes: the run went to its end, the device answered and
  // the worst value seen since is -75 dBm or better.
  bool passed() const;
  // Values were counted: the device answered since the start. Until then the worst value
  // is no measurement.
  bool counted() const { return latest_time > start_time; }

  int32_t ticks = 0;
  int32_t current_rssi = 0;
  int32_t worst_rssi = 0;
  int32_t start_time = 0, latest_time = 0;
  bool ran_to_end = false;

 private:
  void take_value();
  rssi_test_devices& devices_;
};

// The device list's side: the test device is the selected device when it is an awake
// beacon or mobile beacon record (no robot record), else the first such device of the
// list that is no unit on a port of its own.
class rssi_list_devices : public rssi_test_devices {
 public:
  explicit rssi_list_devices(trobots_list* list = nullptr) : list_(list) {}
  bool take_test_device() override;
  int32_t time_from_reset() override;
  int32_t device0_rssi() override;
  trobot_vodudoduz_parameters* test_device() const { return device_; }

 private:
  trobots_list* list() const;
  trobots_list* list_;
  trobot_vodudoduz_parameters* device_ = nullptr;
};

// rssi_test_device: the device the RSSI test follows, or none.
trobot_vodudoduz_parameters* rssi_test_device(trobots_list& list);

}  // namespace vz
