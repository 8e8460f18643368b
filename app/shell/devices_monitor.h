// Subscriber 1 "Devices monitor": feeds the accelerometer window with what it needs to
// know about device 0 and the selected device while the window is shown.
#pragma once

#include <cstdint>
#include <optional>

#include "base/state/stand_ins.h"

namespace vz {

struct selected_device_state {
  int32_t type_code = 0;
  int32_t imu_via_modem = 0;   // the "IMU via modem" mode value
  bool raw_acceleration = false;  // the "IMU raw acceleration" switch
};

// What the monitor needs of the device list.
class monitored_devices {
 public:
  virtual bool list_exists() = 0;
  virtual int32_t device0_type_code() = 0;
  virtual std::optional<selected_device_state> selected_device() = 0;

 protected:
  ~monitored_devices() = default;
};

// What it needs of the accelerometer window.
class accel_window_feed {
 public:
  virtual bool shown() = 0;
  // device 0's type, the selected device's type (-1: none), its IMU-via-modem mode, raw switch
  virtual void feed(int32_t device0_type, int32_t selected_type, int32_t imu_via_modem, bool raw) = 0;

 protected:
  ~accel_window_feed() = default;
};

class monitored_devices_stand_in : public monitored_devices, public stand_in {
 public:
  monitored_devices_stand_in() : stand_in("devices monitor -> device list") {}
  bool list_exists() override { return false; }
  int32_t device0_type_code() override { return 0; }
  std::optional<selected_device_state> selected_device() override { return std::nullopt; }
};

class accel_window_feed_stand_in : public accel_window_feed, public stand_in {
 public:
  accel_window_feed_stand_in() : stand_in("devices monitor -> accelerometer window") {}
  bool shown() override { return false; }
  void feed(int32_t, int32_t, int32_t, bool) override {}
};

// The monitor's links: each part's stand-in until the wiring plugs the part's own.
struct devices_monitor_links {
  monitored_devices* devices = &shared_stand_in<monitored_devices_stand_in>();
  accel_window_feed* accel_window = &shared_stand_in<accel_window_feed_stand_in>();
};
devices_monitor_links& devices_monitor();

void devices_monitor_tick();
void devices_monitor_init();  // registers subscriber 1

}  // namespace vz
