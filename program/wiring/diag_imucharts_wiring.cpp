// The sensor charts and the 3D orientation of the selected device, and the two timing windows:
// made at start-up, opened from the Tools menu (the post-processing timings from the IMU log
// window's deep view). The device list's IMU records of the selected device (the IMU-via-modem
// read) and the raw IMU stream records of the selected mobile beacon feed the charts; the
// orientation records turn the 3D box. Device 0's gyroscope data answers feed the gyroscope chart,
// its angles and the 3D box; the state answers feed the magnetometer and accelerometer charts
// (a LIDARs unit's distances the gyroscope chart); a selected Kubrel-2 robot's payload feeds
// the gyroscope and accelerometer charts. The device checks read device 0 and the selected
// device's "IMU via modem" rows.
#include <QCheckBox>
#include <QPointer>
#include <QWidget>

#include <cmath>

#include "app/shell/devices_monitor.h"
#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/links/diagnostics_link.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/supported_versions.h"
#include "devices/params/choice_rows.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/imu_pack_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/imucharts/window/imu_3d_form.h"
#include "diagnostics/imucharts/window/sensor_chart_forms.h"
#include "diagnostics/imucharts/window/timing_forms.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/util/text_format.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"
#include "robots/payload/kubrel/kubrel_links.h"

namespace vz {

namespace {

QPointer<Tgyro_data_form> g_gyro;
QPointer<Tcompass_data_form> g_compass;
QPointer<Taccel_data_form> g_accel;
QPointer<Timu_3d_form> g_3d;
QPointer<Ttr_timings_form> g_tr_timings;
QPointer<Timu_timings_form> g_imu_timings;


template <class W>
bool shown(const QPointer<W>& w) {
  return w && w->isVisible();
}

// The facts of the device check: the selected device and its "IMU via modem" rows.
std::optional<sensor_device_facts> facts_for(sensor_kind kind) {
  trobots_list* list = robots_list();
  if (!list) return std::nullopt;
  sensor_device_facts f;
  if (const trobot_vodudoduz_parameters* d0 = list->device0()) f.device0_type = int32_t(d0->type_code);
  const trobot_vodudoduz_parameters* s = list->selected_device();
  f.selected = s != nullptr;
  if (!s) return f;
  f.selected_type = int32_t(s->type_code);
  const tdevice_rows& r = s->rows;
  if (r.output_mode) f.output_mode = r.output_mode->value();
  const tvodudoduz_parameter_enabling* raw = kind == sensor_kind::gyroscope ? r.imu_raw_gyroscope
                                             : kind == sensor_kind::compass ? r.imu_raw_compass
                                                                            : r.imu_raw_acceleration;
  f.raw_switch = raw && raw->is_enabled();
  return f;
}

// The selected device's IMU records from the device list.
class imu_windows_view final : public imu_record_view {
 public:
  void track_sample(const imu_pack_record&) override {}
  void orientation(const imu_pack_record& r) override {
    if (!shown(g_3d)) return;
    const auto q = [&](size_t i) { return int32_t(std::lround(r.quaternion[i])); };
    g_3d->set_quaternion(q(0), q(1), q(2), q(3));
  }
  void sensor_samples(const imu_pack_record& r) override {
    if (shown(g_gyro)) g_gyro->add_sample(r.gyro[0], r.gyro[1], r.gyro[2]);
    if (shown(g_compass)) g_compass->add_sample(r.magnet[0], r.magnet[1], r.magnet[2]);
    if (shown(g_accel)) g_accel->add_sample(float(r.accel[0]), float(r.accel[1]), float(r.accel[2]));
  }
};

imu_windows_view g_view;

void attach_view() {
  if (trobots_list* list = robots_list()) list->imu_view = &g_view;
}

// The raw IMU stream records: the selected mobile beacon's go to the charts as well.
class imu_stream_to_charts final : public live_imu_log {
 public:
  explicit imu_stream_to_charts(live_imu_log& next) : next_(next) {}
  void add_imu_sample(const raw_imu& r, int32_t batch_size, int32_t source_tag) override {
    if (shown(g_gyro) || shown(g_accel)) {
      trobots_list* list = robots_list();
      const trobot_vodudoduz_parameters* s = list ? list->selected_device() : nullptr;
      if (s && s->radio_address == r.address) {
        if (shown(g_gyro)) g_gyro->add_sample(r.gyro[0], r.gyro[1], r.gyro[2]);
        if (shown(g_accel)) g_accel->add_sample(r.accel[0], r.accel[1], r.accel[2]);
      }
    }
    next_.add_imu_sample(r, batch_size, source_tag);
  }
  void imu_batch_done(int32_t batch_size) override { next_.imu_batch_done(batch_size); }
  void add_position_fix(const rovik_coordinates& r) override { next_.add_position_fix(r); }

 private:
  live_imu_log& next_;
};

int32_t whole(double v) { return int32_t(std::lround(v)); }

// Device 0's gyroscope data answers: the rates and the angles to the gyroscope chart and
// the orientation to the 3D box, shown or not (the data is asked only while the chart shows).
class gyroscope_answers final : public block_windows_pass_on {
 public:
  using block_windows_pass_on::block_windows_pass_on;
  bool gyroscope_window_shown() override { return shown(g_gyro) || next_.gyroscope_window_shown(); }
  void gyroscope_samples(const int32_t first[3], const int32_t second[3]) override {
    if (g_gyro) {
      g_gyro->add_sample(first[0], first[1], first[2]);
      g_gyro->update_angles(second[0], second[1], second[2]);
    }
    next_.gyroscope_samples(first, second);
  }
  // Degrees, back to the tenths the box takes.
  void orientation_angles(double a, double b, double c) override {
    if (g_3d) g_3d->set_euler(whole(a * 10), whole(b * 10), whole(c * 10));
    next_.orientation_angles(a, b, c);
  }
  void orientation_quaternion(double w, double x, double y, double z) override {
    if (g_3d) g_3d->set_quaternion(whole(w * 10000), whole(x * 10000), whole(y * 10000), whole(z * 10000));
    next_.orientation_quaternion(w, x, y, z);
  }
};

// The state answers' sensor readings, and the Turbo box the fastest beat reads.
class sensor_chart_feeds final : public diagnostics_pass_on {
 public:
  using diagnostics_pass_on::diagnostics_pass_on;
  bool sensor_window_shown(sensor_window w) override {
    switch (w) {
      case sensor_window::gyroscope: return shown(g_gyro);
      case sensor_window::compass: return shown(g_compass);
      case sensor_window::accelerometer: return shown(g_accel);
    }
    return false;
  }
  void sensor_sample(sensor_window w, float x, float y, float z) override {
    switch (w) {
      case sensor_window::gyroscope:
        if (g_gyro) g_gyro->add_sample(whole(x), whole(y), whole(z));
        break;
      case sensor_window::compass:
        if (g_compass) g_compass->add_sample(whole(x), whole(y), whole(z));
        break;
      case sensor_window::accelerometer:
        if (g_accel) g_accel->add_sample(x, y, z);
        break;
    }
  }
  bool gyroscope_turbo() override { return g_gyro && g_gyro->turbo_check->isChecked(); }
};

// The selected Kubrel-2 robot's raw gyroscope and scaled accelerometer triples.
class kubrel_to_charts final : public kubrel_map_extras_pass_on {
 public:
  using kubrel_map_extras_pass_on::kubrel_map_extras_pass_on;
  void imu_sample(int32_t address, const std::array<float, 3>& accel, const std::array<int16_t, 3>& gyro) override {
    if (shown(g_gyro)) g_gyro->add_sample(gyro[0], gyro[1], gyro[2]);
    if (shown(g_accel)) g_accel->add_sample(accel[0], accel[1], accel[2]);
    next_.imu_sample(address, accel, gyro);
  }
};

// The devices monitor's once-a-second check of the accelerometer window.
class monitor_devices final : public monitored_devices {
 public:
  bool list_exists() override { return robots_list() != nullptr; }
  int32_t device0_type_code() override {
    const std::optional<sensor_device_facts> f = facts_for(sensor_kind::accelerometer);
    return f ? f->device0_type : 0;
  }
  std::optional<selected_device_state> selected_device() override {
    const std::optional<sensor_device_facts> f = facts_for(sensor_kind::accelerometer);
    if (!f || !f->selected) return std::nullopt;
    return selected_device_state{f->selected_type, f->output_mode, f->raw_switch};
  }
};

class accel_window_check final : public accel_window_feed {
 public:
  bool shown() override { return vz::shown(g_accel); }
  void feed(int32_t device0_type, int32_t selected_type, int32_t output_mode, bool raw) override {
    if (!g_accel) return;
    sensor_device_facts f;
    f.device0_type = device0_type;
    f.selected = selected_type >= 0;
    f.selected_type = selected_type;
    f.output_mode = output_mode;
    f.raw_switch = raw;
    g_accel->show_device_status(f);
  }
};

// The main window's side windows with the 3D view in place of its stand-in; the rest as before.
class side_windows_with_3d final : public side_windows_view {
 public:
  explicit side_windows_with_3d(side_windows_view& next) : next_(next) {}
  void request_monitor_check() override { next_.request_monitor_check(); }
  bool imu_3d_window_shown() override { return shown(g_3d); }
  void show_imu_3d_window(bool on) override {
    attach_view();
    if (!g_3d) return;
    if (on) {
      g_3d->show();
      g_3d->raise();
    } else {
      g_3d->hide();
    }
  }
  std::optional<imu_hint_facts> imu_hints() override { return next_.imu_hints(); }
  bool auto_map_build_shown() override { return next_.auto_map_build_shown(); }
  void auto_map_build_save_state(const std::string& name) override { next_.auto_map_build_save_state(name); }
  bool beacon_bench_shown() override { return next_.beacon_bench_shown(); }
  void beacon_bench_check() override { next_.beacon_bench_check(); }
  bool robot_bench_shown() override { return next_.robot_bench_shown(); }
  void robot_bench_check() override { next_.robot_bench_check(); }
  void open_test_bench(bool selected_is_robot) override { next_.open_test_bench(selected_is_robot); }

 private:
  side_windows_view& next_;
};

// The beacon timing records of the stream.
class tr_timings_window final : public live_tr_timings {
 public:
  // The library copies the payload's 65 bytes as they came into the record's first bytes.
  void beacon_timing(const timings_v2_ia_nia& r) override {
    static_assert(sizeof(timings_v2_ia_nia) >= 65);
    if (g_tr_timings) g_tr_timings->add_beacon_item(reinterpret_cast<const uint8_t*>(&r));
  }
  bool window_shown() override { return shown(g_tr_timings); }
  void plan_timing(const uint8_t* item) override {
    if (g_tr_timings) g_tr_timings->add_plan_item(item);
  }
  void nia_timing(const uint8_t* item) override {
    if (g_tr_timings) g_tr_timings->add_nia_item(item);
  }
};

// The band under a saved timing picture: the modem on the main port and the selected device.
timing_band_unit band_unit(const trobot_vodudoduz_parameters& d) {
  timing_band_unit u;
  const tdevice_rows& r = d.rows;
  if (r.firmware_version) u.firmware = r.firmware_version->value_text();
  if (r.device_address) u.address = r.device_address->value();
  if (r.rssi) u.rssi_caption = r.rssi->caption(), u.rssi_value = r.rssi->value_text();
  u.cpu_id = netgate::cpu_text(d);
  return u;
}

std::vector<timing_band_line> band_of_devices() {
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters* s = list ? list->selected_device() : nullptr;
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!s || !d0) return {};
  timing_band_input in;
  in.device0_caption = device_button_caption(*d0);
  in.device0_ia = d0->ia_flag;
  in.device0_firmware_status = firmware_version_status_text(*d0);
  in.device0_is_modem = device_type_is_modem(d0->type_code);
  in.selected_is_device0 = s == d0;
  in.selected = band_unit(*s);
  in.device0 = band_unit(*d0);
  const tdevice_rows& r = s->rows;
  if (r.ultrasonic_frequency)
    in.frequency_caption = r.ultrasonic_frequency->caption(), in.frequency_value = r.ultrasonic_frequency->value_text();
  in.selected_rx_only = device_is_rx_only_unit(*s);
  if (r.receiver_amplifier)
    in.amplifier_caption = r.receiver_amplifier->caption(), in.amplifier_value = r.receiver_amplifier->value_text();
  // Both RSSI lines are judged by the selected device's rule.
  if (s->rows.rssi) in.rssi_weak_selected = s->rssi_value_is_weak(s->rows.rssi->value());
  if (d0->rows.rssi) in.rssi_weak_device0 = s->rssi_value_is_weak(d0->rows.rssi->value());
  if (const tdevice_supported_versions* v = supported_versions()) in.program_version = v->vodudoduz_version_text();
  if (const tradio_set_rows* radio = s->radio_block.rows.get(); radio && radio->fcarrier)
    in.carrier_mhz = radio->fcarrier->value_text();
  if (r.radio_profile) in.radio_profile = r.radio_profile->value_text();
  in.accel_magnetometer_missing = s->accel_magnetometer_missing();
  in.gyroscope_missing = s->gyroscope_missing();
  in.power.gravik_lumetor = device_type_is_gravik_lumetor(s->type_code);
  in.power.battery_v = r.supply_voltage ? r.supply_voltage->value() : 0;
  in.power.cpu_supply_v = r.power_voltage_3v3 ? r.power_voltage_3v3->value() : 0;
  return timing_band_lines(in);
}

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
  register_window("Tgyro_data_form", [](QWidget* main) -> QWidget* {
    g_gyro = new Tgyro_data_form(main);
    g_gyro->facts = [] { return facts_for(sensor_kind::gyroscope); };
    return g_gyro;
  });
  register_window("Tcompass_data_form", [](QWidget* main) -> QWidget* {
    g_compass = new Tcompass_data_form(main);
    g_compass->facts = [] { return facts_for(sensor_kind::compass); };
    return g_compass;
  });
  register_window("Taccel_data_form", [](QWidget* main) -> QWidget* {
    g_accel = new Taccel_data_form(main);
    g_accel->picture_folder = [] { return imu_folder(); };
    g_accel->picture_date = [] { return file_stamp_date(); };
    return g_accel;
  });
  register_window("Timu_3d_form", [](QWidget* main) -> QWidget* {
    g_3d = new Timu_3d_form(main);
    return g_3d;
  });
  register_window("Ttr_timings_form", [](QWidget* main) -> QWidget* {
    g_tr_timings = new Ttr_timings_form(main);
    g_tr_timings->band_lines = band_of_devices;
    g_tr_timings->picture_folder = timings_picture_folder;
    g_tr_timings->picture_date = [] { return file_stamp_date(); };
    return g_tr_timings;
  });
  register_window("Timu_timings_form", [](QWidget* main) -> QWidget* {
    auto* log = qobject_cast<Timu_log_form*>(window_instance("Timu_log_form"));
    if (!log) return nullptr;
    g_imu_timings = new Timu_timings_form(log->stage_timing_store(), main);
    g_imu_timings->band_lines = band_of_devices;
    g_imu_timings->picture_folder = timings_picture_folder;
    g_imu_timings->picture_date = [] { return file_stamp_date(); };
    log->timing_window_shown = [] { return shown(g_imu_timings); };
    log->open_timing_window = [] {
      if (g_imu_timings) g_imu_timings->open_window();
    };
    return g_imu_timings;
  });
  auto& open = window_links().open_window;
  open["menu_timings_item"] = [] {
    if (g_tr_timings) g_tr_timings->open_window();
  };
  static tr_timings_window tr_timings;
  live_links().tr_timings = &tr_timings;
  open["menu_gyro_oscill_item"] = [] { open_chart(g_gyro); };
  open["menu_compass_oscill_item"] = [] { open_chart(g_compass); };
  open["menu_accel_oscill_item"] = [] { open_chart(g_accel); };

  static imu_stream_to_charts stream(*live_links().imu_log);
  live_links().imu_log = &stream;
  static monitor_devices monitored;
  static accel_window_check accel_check;
  devices_monitor().devices = &monitored;
  devices_monitor().accel_window = &accel_check;
  static gyroscope_answers gyro_answers(*block_windows_link());
  block_windows_link() = &gyro_answers;
  static sensor_chart_feeds chart_feeds(*device_links().diagnostics);
  device_links().diagnostics = &chart_feeds;
  static kubrel_to_charts kubrel_charts(*kubrel_links().extras);
  kubrel_links().extras = &kubrel_charts;
  static side_windows_with_3d side(*window_links().side_windows);
  window_links().side_windows = &side;
}

}  // namespace vz
