// The sensor charts and the 3D orientation of the selected device, and the two timing windows:
// made at start-up, opened from the Tools menu (the post-processing timings from the IMU log
// window's deep view). The device list's IMU records of the selected device (the IMU-via-modem
// read) and the raw IMU stream records of the selected mobile beacon feed the charts; the
// orientation records turn the 3D box. Device 0's gyroscope data answers feed the gyroscope chart,
// its angles and the 3D box; the state answers feed the magnetometer and accelerometer charts
// (a LIDARs unit's distances the gyroscope chart); a selected Kubrel-2 robot's payload feeds
// the gyroscope and accelerometer charts. The device checks read device 0 and the selected
// device's "IMU via modem" rows.
#include <QWidget>

#include "app/shell/devices_monitor.h"
#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "diagnostics/imucharts/window/sensor_chart_feeds.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "live/live_links.h"
#include "live/raw_imu_samples.h"
#include "program/wiring/wiring.h"
#include "robots/payload/kubrel/kubrel_links.h"

namespace vz {

namespace {

sensor_chart_windows g_windows;
imu_records_to_charts g_view(g_windows);

bool map_window_exists() { return map_window_form() != nullptr; }

void attach_view() {
  if (trobots_list* list = robots_list()) list->imu_view = &g_view;
}

std::vector<timing_band_line> band_of_devices() { return timing_band_of(robots_list()); }

std::string timings_picture_folder() {
  std::string folder = timings_folder();
  if (!folder.empty() && folder.back() != '/') folder += '/';
  return folder;
}

template <class W>
void open_chart(const QPointer<W>& w) {
  attach_view();
  if (w) w->open();
}

}  // namespace

void wire_diag_imucharts() {
  sensor_chart_windows& w = g_windows;
  register_window("Tgyro_data_form", [](QWidget* main) -> QWidget* {
    g_windows.gyro = new Tgyro_data_form(main);
    g_windows.gyro->facts = [] { return sensor_facts(robots_list(), sensor_kind::gyroscope); };
    return g_windows.gyro;
  });
  register_window("Tcompass_data_form", [](QWidget* main) -> QWidget* {
    g_windows.compass = new Tcompass_data_form(main);
    g_windows.compass->facts = [] { return sensor_facts(robots_list(), sensor_kind::compass); };
    return g_windows.compass;
  });
  register_window("Taccel_data_form", [](QWidget* main) -> QWidget* {
    g_windows.accel = new Taccel_data_form(main);
    g_windows.accel->picture_folder = [] { return imu_folder(); };
    g_windows.accel->picture_date = [] { return file_stamp_date(); };
    return g_windows.accel;
  });
  register_window("Timu_3d_form", [](QWidget* main) -> QWidget* {
    g_windows.box = new Timu_3d_form(main);
    return g_windows.box;
  });
  register_window("Ttr_timings_form", [](QWidget* main) -> QWidget* {
    g_windows.tr_timings = new Ttr_timings_form(main);
    g_windows.tr_timings->band_lines = band_of_devices;
    g_windows.tr_timings->picture_folder = timings_picture_folder;
    g_windows.tr_timings->picture_date = [] { return file_stamp_date(); };
    return g_windows.tr_timings;
  });
  register_window("Timu_timings_form", [](QWidget* main) -> QWidget* {
    auto* log = qobject_cast<Timu_log_form*>(window_instance("Timu_log_form"));
    if (!log) return nullptr;
    g_windows.imu_timings = new Timu_timings_form(log->stage_timing_store(), main);
    g_windows.imu_timings->band_lines = band_of_devices;
    g_windows.imu_timings->picture_folder = timings_picture_folder;
    g_windows.imu_timings->picture_date = [] { return file_stamp_date(); };
    log->timing_window_shown = [] { return chart_shown(g_windows.imu_timings); };
    log->open_timing_window = [] {
      if (g_windows.imu_timings) g_windows.imu_timings->open_window();
    };
    return g_windows.imu_timings;
  });
  auto& open = window_links().open_window;
  open["menu_timings_item"] = [] {
    if (g_windows.tr_timings) g_windows.tr_timings->open_window();
  };
  static tr_timings_to_window tr_timings(w);
  live_links().tr_timings = &tr_timings;
  open["menu_gyro_oscill_item"] = [] { open_chart(g_windows.gyro); };
  open["menu_compass_oscill_item"] = [] { open_chart(g_windows.compass); };
  open["menu_accel_oscill_item"] = [] { open_chart(g_windows.accel); };

  static imu_stream_to_charts stream(w, &robots_list);
  stream.listen(raw_imu_listeners());
  static accel_monitor_devices monitored(&robots_list);
  static accel_window_check accel_check(w);
  devices_monitor().devices = &monitored;
  devices_monitor().accel_window = &accel_check;
  static gyroscope_answers_to_charts gyro_answers(w);
  block_window_listeners().add("gyroscope chart and 3D box", gyro_answers);
  static state_answers_to_charts chart_feeds(w);
  chart_feeds.listen(device_events());
  static kubrel_imu_to_charts kubrel_charts(w);
  kubrel_charts.listen(device_events());
  static charts_on_imu_windows imu_windows(w, &robots_list, &map_window_exists, &attach_view);
  window_links().imu_windows = &imu_windows;
}

}  // namespace vz
