// What feeds the sensor charts, the 3D orientation box and the time-reset timing window,
// and what the main window's checks read of them: the device list's IMU records of the
// selected device, the selected mobile beacon's raw IMU stream records, device 0's
// gyroscope answers and state answers, a selected Kubrel-2 robot's payload, the beacon
// timing records of the stream, and the band of device facts under a saved timing picture.
// A window not made yet (or gone at exit) takes nothing; a chart not shown takes no
// sample unless its source is asked only while it shows. The device list is looked up at
// every call.
#pragma once

#include <QPointer>

#include <optional>
#include <vector>

#include "app/shell/devices_monitor.h"
#include "app/shell/main_window_links.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "devices/records/imu_pack_record.h"
#include "diagnostics/imucharts/sensor_charts.h"
#include "diagnostics/imucharts/timing_diagram.h"
#include "diagnostics/imucharts/window/imu_3d_form.h"
#include "diagnostics/imucharts/window/sensor_chart_forms.h"
#include "diagnostics/imucharts/window/timing_forms.h"
#include "live/live_links.h"
#include "live/raw_imu_samples.h"
#include "robots/payload/kubrel/kubrel_links.h"

namespace vz {

class trobots_list;
using device_list_getter = trobots_list* (*)();

// The windows as they are made at start-up.
struct sensor_chart_windows {
  QPointer<Tgyro_data_form> gyro;
  QPointer<Tcompass_data_form> compass;
  QPointer<Taccel_data_form> accel;
  QPointer<Timu_3d_form> box;
  QPointer<Ttr_timings_form> tr_timings;
  QPointer<Timu_timings_form> imu_timings;
};

// Made and visible.
template <class W>
bool chart_shown(const QPointer<W>& w) {
  return w && w->isVisible();
}

// The facts of a chart's device check: device 0, the selected device and its "IMU via
// modem" switch of the chart's sensor; none without a device list.
std::optional<sensor_device_facts> sensor_facts(trobots_list* list, sensor_kind kind);

// The band under a saved timing picture: the modem on the main port and the selected device;
// empty unless both exist.
std::vector<timing_band_line> timing_band_of(trobots_list* list);

// The selected device's IMU records from the device list.
class imu_records_to_charts final : public imu_record_view {
 public:
  explicit imu_records_to_charts(sensor_chart_windows& w) : w_(w) {}
  void track_sample(const imu_pack_record&) override {}
  void orientation(const imu_pack_record& r) override;
  void sensor_samples(const imu_pack_record& r) override;

 private:
  sensor_chart_windows& w_;
};

// The raw IMU stream records: the selected mobile beacon's go to the charts.
class imu_stream_to_charts final {
 public:
  imu_stream_to_charts(sensor_chart_windows& w, device_list_getter list) : w_(w), list_(list) {}
  // Registers the charts for the raw samples.
  void listen(listener_list<void(const raw_imu& record)>& samples);
  void add_imu_sample(const raw_imu& r);

 private:
  sensor_chart_windows& w_;
  device_list_getter list_;
};

// Device 0's gyroscope data answers: the rates and the angles to the gyroscope chart and
// the orientation to the 3D box, shown or not (the data is asked only while the chart shows).
class gyroscope_answers_to_charts final : public block_windows {
 public:
  explicit gyroscope_answers_to_charts(sensor_chart_windows& w) : w_(w) {}
  bool gyroscope_window_shown() override;
  void gyroscope_samples(const int32_t first[3], const int32_t second[3]) override;
  // Degrees, back to the tenths the box takes.
  void orientation_angles(double a, double b, double c) override;
  void orientation_quaternion(double w, double x, double y, double z) override;

 private:
  sensor_chart_windows& w_;
};

// The state answers' sensor readings, and the Turbo box the fastest beat reads.
class state_answers_to_charts final {
 public:
  explicit state_answers_to_charts(sensor_chart_windows& w) : w_(w) {}
  // Registers the charts for the device events they follow.
  void listen(device_event_lists& events);
  bool sensor_window_shown(sensor_window which);
  void sensor_sample(sensor_window which, float x, float y, float z);
  bool gyroscope_turbo();

 private:
  sensor_chart_windows& w_;
};

// The selected Kubrel-2 robot's raw gyroscope and scaled accelerometer triples.
class kubrel_imu_to_charts final {
 public:
  explicit kubrel_imu_to_charts(sensor_chart_windows& w) : w_(w) {}
  // Registers the charts for the robot's samples.
  void listen(device_event_lists& events);
  void imu_sample(const std::array<float, 3>& accel, const std::array<int16_t, 3>& gyro);

 private:
  sensor_chart_windows& w_;
};

// The devices monitor's once-a-second check of the accelerometer window: what it reads of
// the device list, and the window it feeds.
class accel_monitor_devices final : public monitored_devices {
 public:
  explicit accel_monitor_devices(device_list_getter list) : list_(list) {}
  bool list_exists() override { return list_() != nullptr; }
  int32_t device0_type_code() override;
  std::optional<selected_device_state> selected_device() override;

 private:
  device_list_getter list_;
};

class accel_window_check final : public accel_window_feed {
 public:
  explicit accel_window_check(sensor_chart_windows& w) : w_(w) {}
  bool shown() override { return chart_shown(w_.accel); }
  void feed(int32_t device0_type, int32_t selected_type, int32_t output_mode, bool raw) override;

 private:
  sensor_chart_windows& w_;
};

// The main window's IMU windows: the 3D view, and the facts of the "IMU via modem" hints
// (the windows shown and the selected device's IMU-via-modem rows). Showing the box
// attaches the device list's IMU records to the windows.
class charts_on_imu_windows final : public imu_windows_view {
 public:
  charts_on_imu_windows(sensor_chart_windows& w, device_list_getter list, bool (*map_exists)(), void (*attach)())
      : w_(w), list_(list), map_exists_(map_exists), attach_(attach) {}
  bool imu_3d_window_shown() override { return chart_shown(w_.box); }
  void show_imu_3d_window(bool on) override;
  std::optional<imu_hint_facts> imu_hints() override;

 private:
  sensor_chart_windows& w_;
  device_list_getter list_;
  bool (*map_exists_)();
  void (*attach_)();
};

// The beacon timing records of the stream.
class tr_timings_to_window final : public live_tr_timings {
 public:
  explicit tr_timings_to_window(sensor_chart_windows& w) : w_(w) {}
  void beacon_timing(const timings_v2_ia_nia& r) override;
  bool window_shown() override { return chart_shown(w_.tr_timings); }
  void plan_timing(const uint8_t* item) override;
  void nia_timing(const uint8_t* item) override;

 private:
  sensor_chart_windows& w_;
};

}  // namespace vz
