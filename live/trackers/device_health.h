// Three trackers of device health fed by what the station already receives: the reset
// tracking, which waits for evidence that a device really restarted after a reset command
// and says "done" or "NOT confirmed"; the clock-drift estimate, a least-squares line through
// the modem-minus-PC clock differences giving the modem clock's rate error in ppm; and the
// RSSI-low detector, an averaged RSSI per device with a fuzzy below-threshold state held for
// a dwell time. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

// What the reset tracking needs of the device list.
class reset_devices {
 public:
  virtual ~reset_devices() = default;
  // The address of device 0 (the unit on the main port); false when the list is empty.
  virtual bool device0_address(int32_t& address) = 0;
  // The uptime row (s) of device 0 (main unit) or of the first device after device 0 with
  // the address, and the seconds since that row last changed; false without a record.
  virtual bool uptime(int32_t address, bool main_unit, double& uptime_s, double& changed_s_ago) = 0;
  virtual void beep() = 0;
};

class reset_devices_stand_in : public reset_devices, public stand_in {
 public:
  reset_devices_stand_in() : stand_in("live data -> device list (reset tracking)") {}
  bool device0_address(int32_t&) override { return false; }
  bool uptime(int32_t, bool, double&, double&) override { return false; }
  void beep() override {}
};

struct reset_banner {
  std::string text;
  uint32_t rgb = 0;
  double until = 0;  // date-time
};

class reset_tracker {
 public:
  static constexpr int kSlots = 8;
  // The map window's message slot of the banner.
  static constexpr int32_t kBannerSlot = 310;

  void sent(int32_t address, const std::string& name, bool usb);
  void on_device_event(int32_t address);
  void on_usb_units_refreshed();
  void on_usb_uptime(double uptime_s);
  void on_stream_frame(int32_t address, int32_t counter);
  double stream_frame_last_time(int32_t address) const;
  void on_main_unit_restart();
  void check();
  void reset();

  const reset_banner& banner() const { return banner_; }
  int active_slots() const;

  reset_devices* devices = &shared_stand_in<reset_devices_stand_in>();

 private:
  struct slot {
    bool active = false;
    int32_t address = 0;
    std::string name;
    bool usb = false;
    bool main_unit = false;
    double sent = 0;
  };
  void banner_set(const std::string& text, uint32_t rgb, double seconds);
  void confirm(slot& s);

  std::array<slot, kSlots> slots_{};
  reset_banner banner_;
  std::array<double, 256> frame_time_{};
  std::array<int32_t, 256> frame_counter_{};
};

reset_tracker& reset_tracking();
// The last stream frame of an address (date-time, 0 = never or outside 0..255).
double stream_frame_last_time(int32_t address);

// Fed by the time synchronisation on a stream reader thread and read on the GUI thread:
// every operation holds the estimator's lock.
class clock_drift_estimator {
 public:
  void sample(int64_t modem_ms, int64_t pc_ms);
  void mark_written(int64_t pc_ms);
  bool known() const;
  double ppm() const;
  int32_t samples() const;
  int64_t span_ms() const;
  int32_t writes() const;
  bool first_sample(int64_t& write_time, int64_t& step_pc, double& step_difference);
  void reset();

 private:
  struct fit {
    int32_t samples = 0;
    int64_t t0 = 0, last = 0;
    double sx = 0, sy = 0, sxx = 0, sxy = 0;
    bool valid = false;
    double drift = 0;
  };
  mutable std::mutex lock_;
  fit fit_;
  bool kept_valid_ = false;
  double kept_drift_ = 0;
  int32_t writes_ = 0;
  bool first_pending_ = false;
  int64_t write_time_ = 0;
  bool step_available_ = false;
  int64_t step_pc_ = 0;
  double step_difference_ = 0;
};

clock_drift_estimator& clock_drift();

// The results of rssi_low_detector::sample.
constexpr int32_t kRssiNothing = 0, kRssiBelow = 1, kRssiRecovered = 2;

class rssi_low_detector {
 public:
  void configure(int32_t threshold_dbm, double time_constant_s, double width_db, double dwell_s);
  int32_t sample(int32_t address, int32_t dbm, double clock_s);
  std::string event_text(int32_t address, int32_t event) const;
  std::string status_text(double clock_s) const;
  void clear() { records_ = {}; }

  struct record {
    bool seen = false;
    double average = 0;
    int32_t last = 0;
    double last_time = 0;
    int64_t samples = 0;
    bool below = false;
    double state = 0;
    bool pending = false;
    double pending_since = 0;
    int32_t below_events = 0, recovered_events = 0;
  };
  const record& of(int32_t address) const { return records_[size_t(address & 255)]; }

 private:
  double membership(double dbm) const;
  int32_t threshold_ = -75;
  double tau_ = 30, width_ = 3, dwell_ = 10;
  std::array<record, 256> records_{};
};

rssi_low_detector& rssi_low();

}  // namespace vz
