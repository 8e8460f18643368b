/*
 * Carries IMU samples, orientations and cycle timings from the device side into the chart windows,
 * and gathers device facts for the checks, the hints and the timing band. Data comes in through
 * overridden interface methods or through callbacks that the listen methods register, and goes
 * straight on to a window. Stream, list and robot samples need a visible chart; gyroscope and
 * state answers need only an existing window. The adapters hold no samples: they share one set of
 * window pointers, and those that need the device list fetch it at each call.
 */
#include "diagnostics/imucharts/window/sensor_chart_feeds.h"

#include <QCheckBox>

#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_gates.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/supported_versions.h"
#include "devices/params/choice_rows.h"
#include "devices/params/radio_register_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// Rounds to the nearest integer with halves away from zero: 2.5 gives 3 and -2.5 gives -3, where a
// plain cast would give 2 and -2.
int32_t whole(double v) { return int32_t(std::lround(v)); }

// A device may lack any of these rows, so each is tested first; a missing one leaves its text
// empty or the address 0.
timing_band_unit band_unit(const trobot_vodudoduz_parameters& d) {
  timing_band_unit u;
  const tdevice_rows& r = d.rows;
  if (r.firmware_version) u.firmware = r.firmware_version->value_text();
  if (r.device_address) u.address = r.device_address->value();
  if (r.rssi) u.rssi_caption = r.rssi->caption(), u.rssi_value = r.rssi->value_text();
  u.cpu_id = netgate::cpu_text(d);
  return u;
}

}  // namespace

// Two kinds of absence are kept apart: no list gives nullopt, while a list without a selection
// gives facts with selected false. Device 0 is read before that early return, so its type is
// filled in either way.
std::optional<sensor_device_facts> sensor_facts(trobots_list* list, sensor_kind kind) {
  if (!list) return std::nullopt;
  sensor_device_facts f;
  if (const trobot_vodudoduz_parameters* d0 = list->device0()) f.device0_type = int32_t(d0->type_code);
  const trobot_vodudoduz_parameters* s = list->selected_device();
  f.selected = s != nullptr;
  if (!s) return f;
  f.selected_type = int32_t(s->type_code);
  const tdevice_rows& r = s->rows;
  if (r.output_mode) f.output_mode = r.output_mode->value();
  // Acceleration is the fallback: a kind other than gyroscope or compass reads the acceleration
  // row.
  const tvodudoduz_parameter_enabling* raw = kind == sensor_kind::gyroscope ? r.imu_raw_gyroscope
                                             : kind == sensor_kind::compass ? r.imu_raw_compass
                                                                            : r.imu_raw_acceleration;
  f.raw_switch = raw && raw->is_enabled();
  return f;
}

std::vector<timing_band_line> timing_band_of(trobots_list* list) {
  const trobot_vodudoduz_parameters* s = list ? list->selected_device() : nullptr;
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!s || !d0) return {};
  timing_band_input in;
  in.device0_caption = device_button_caption(*d0);
  in.device0_ia = d0->ia_flag;
  in.device0_firmware_status = firmware_version_status_text(*d0);
  in.device0_is_modem = device_type_is_modem(d0->type_code);
  // Compares pointers, so it is true only when both names refer to the same device record, not to
  // two devices with equal settings.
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
  // Both the radio block's row set and its carrier row can be absent; the carrier text then stays
  // empty.
  if (const tradio_set_rows* radio = s->radio_block.rows.get(); radio && radio->fcarrier)
    in.carrier_mhz = radio->fcarrier->value_text();
  if (r.radio_profile) in.radio_profile = r.radio_profile->value_text();
  in.accel_magnetometer_missing = s->accel_magnetometer_missing();
  in.gyroscope_missing = s->gyroscope_missing();
  in.power.gravik_lumetor = device_type_is_gravik_lumetor(s->type_code);
  // A device without the voltage row reports 0 V here, so the band's warnings get 0 rather than an
  // unknown value.
  in.power.battery_v = r.supply_voltage ? r.supply_voltage->value() : 0;
  in.power.cpu_supply_v = r.power_voltage_3v3 ? r.power_voltage_3v3->value() : 0;
  return timing_band_lines(in);
}

void imu_records_to_charts::orientation(const imu_pack_record& r) {
  if (!chart_shown(w_.box)) return;
  // The components are only rounded, not scaled, so the record must already hold them × 10000, as
  // set_quaternion expects. orientation_quaternion below starts from unscaled values and
  // multiplies.
  const auto q = [&](size_t i) { return int32_t(std::lround(r.quaternion[i])); };
  w_.box->set_quaternion(q(0), q(1), q(2), q(3));
}

void imu_records_to_charts::sensor_samples(const imu_pack_record& r) {
  if (chart_shown(w_.gyro)) w_.gyro->add_sample(r.gyro[0], r.gyro[1], r.gyro[2]);
  if (chart_shown(w_.compass)) w_.compass->add_sample(r.magnet[0], r.magnet[1], r.magnet[2]);
  if (chart_shown(w_.accel)) w_.accel->add_sample(float(r.accel[0]), float(r.accel[1]), float(r.accel[2]));
}

void imu_stream_to_charts::listen(listener_list<void(const raw_imu& record)>& samples) {
  // The callback captures this, so the object must live as long as the list can still call it.
  samples.add("sensor charts", [this](const raw_imu& r) { add_imu_sample(r); });
}

void imu_stream_to_charts::add_imu_sample(const raw_imu& r) {
  // Visibility is tested before the list lookup, so records cost almost nothing while both charts
  // are hidden. It is tested again for each chart below, since one of them may be hidden.
  if (chart_shown(w_.gyro) || chart_shown(w_.accel)) {
    trobots_list* list = list_();
    const trobot_vodudoduz_parameters* s = list ? list->selected_device() : nullptr;
    // The stream can carry records of several beacons; the radio address picks out those of the
    // selected device.
    if (s && s->radio_address == r.address) {
      if (chart_shown(w_.gyro)) w_.gyro->add_sample(r.gyro[0], r.gyro[1], r.gyro[2]);
      if (chart_shown(w_.accel)) w_.accel->add_sample(r.accel[0], r.accel[1], r.accel[2]);
    }
  }
}

bool gyroscope_answers_to_charts::gyroscope_window_shown() {
  return chart_shown(w_.gyro);
}

void gyroscope_answers_to_charts::gyroscope_samples(const int32_t first[3], const int32_t second[3]) {
  if (w_.gyro) {
    w_.gyro->add_sample(first[0], first[1], first[2]);
    w_.gyro->update_angles(second[0], second[1], second[2]);
  }
}

void gyroscope_answers_to_charts::orientation_angles(double a, double b, double c) {
  // Degrees become tenths, passed by position as roll, yaw and pitch: 12.34 goes in as 123 and the
  // box stores 12.3.
  if (w_.box) w_.box->set_euler(whole(a * 10), whole(b * 10), whole(c * 10));
}

void gyroscope_answers_to_charts::orientation_quaternion(double w, double x, double y, double z) {
  // Scaled to the × 10000 integers of the box: a component of 0.7071 becomes 7071.
  if (w_.box) w_.box->set_quaternion(whole(w * 10000), whole(x * 10000), whole(y * 10000), whole(z * 10000));
}

// The three callbacks share one listener name and capture this, so the object must outlive their
// use. Two of them return an answer to the caller: whether a window shows, and whether Turbo is
// ticked.
void state_answers_to_charts::listen(device_event_lists& events) {
  const std::string name = "sensor charts";
  events.sensor_window_shown.add(name, [this](sensor_window which) { return sensor_window_shown(which); });
  events.sensor_sample.add(
      name, [this](sensor_window which, float x, float y, float z) { sensor_sample(which, x, y, z); });
  events.gyroscope_turbo.add(name, [this] { return gyroscope_turbo(); });
}

bool state_answers_to_charts::sensor_window_shown(sensor_window which) {
  switch (which) {
    case sensor_window::gyroscope: return chart_shown(w_.gyro);
    case sensor_window::compass: return chart_shown(w_.compass);
    case sensor_window::accelerometer: return chart_shown(w_.accel);
  }
  return false;
}

// The gyroscope and compass charts take whole numbers, so a reading of 0.4 arrives there as 0; the
// accelerometer chart keeps the fraction.
void state_answers_to_charts::sensor_sample(sensor_window which, float x, float y, float z) {
  switch (which) {
    case sensor_window::gyroscope:
      if (w_.gyro) w_.gyro->add_sample(whole(x), whole(y), whole(z));
      break;
    case sensor_window::compass:
      if (w_.compass) w_.compass->add_sample(whole(x), whole(y), whole(z));
      break;
    case sensor_window::accelerometer:
      if (w_.accel) w_.accel->add_sample(x, y, z);
      break;
  }
}

// Reads the tick box even while the window is hidden; without a window the answer is false.
bool state_answers_to_charts::gyroscope_turbo() { return w_.gyro && w_.gyro->turbo_check->isChecked(); }

void kubrel_imu_to_charts::listen(device_event_lists& events) {
  // The event's first argument is ignored.
  events.selected_robot_imu.add("sensor charts", [this](int32_t, const std::array<float, 3>& accel,
                                                        const std::array<int16_t, 3>& gyro) { imu_sample(accel, gyro); });
}

void kubrel_imu_to_charts::imu_sample(const std::array<float, 3>& accel, const std::array<int16_t, 3>& gyro) {
  if (chart_shown(w_.gyro)) w_.gyro->add_sample(gyro[0], gyro[1], gyro[2]);
  if (chart_shown(w_.accel)) w_.accel->add_sample(accel[0], accel[1], accel[2]);
}

int32_t accel_monitor_devices::device0_type_code() {
  const std::optional<sensor_device_facts> f = sensor_facts(list_(), sensor_kind::accelerometer);
  return f ? f->device0_type : 0;
}

// Here the two absences of sensor_facts merge: no list and no selection both give nullopt.
std::optional<selected_device_state> accel_monitor_devices::selected_device() {
  const std::optional<sensor_device_facts> f = sensor_facts(list_(), sensor_kind::accelerometer);
  if (!f || !f->selected) return std::nullopt;
  return selected_device_state{f->selected_type, f->output_mode, f->raw_switch};
}

void accel_window_check::feed(int32_t device0_type, int32_t selected_type, int32_t output_mode, bool raw) {
  if (!w_.accel) return;
  sensor_device_facts f;
  f.device0_type = device0_type;
  // A negative type code stands for no selected device; 0 and above count as a selection.
  f.selected = selected_type >= 0;
  f.selected_type = selected_type;
  f.output_mode = output_mode;
  f.raw_switch = raw;
  w_.accel->show_device_status(f);
}

void charts_on_imu_windows::show_imu_3d_window(bool on) {
  // Runs on every call, for hiding too, and before the box pointer is tested.
  attach_();
  if (!w_.box) return;
  if (on) {
    w_.box->show();
    // A box that is already open but covered by another window comes to the front.
    w_.box->raise();
  } else {
    w_.box->hide();
  }
}

std::optional<imu_hint_facts> charts_on_imu_windows::imu_hints() {
  trobots_list* list = list_();
  // All three windows must exist, though none has to be visible; the compass window plays no part
  // in the hints.
  if (!list || !map_exists_() || !w_.accel || !w_.gyro || !w_.box) return std::nullopt;
  const trobot_vodudoduz_parameters* s = list->selected_device();
  if (!s) return std::nullopt;
  imu_hint_facts f;
  if (const trobot_vodudoduz_parameters* d0 = list->device0()) f.device0_type = d0->type_code;
  f.selected_type = s->type_code;
  f.accel_shown = chart_shown(w_.accel);
  f.gyro_shown = chart_shown(w_.gyro);
  f.orientation_shown = chart_shown(w_.box);
  const tdevice_rows& r = s->rows;
  if (r.output_mode) f.imu_via_modem = r.output_mode->value();
  // A row the device lacks counts as switched off.
  const auto on = [](const tvodudoduz_parameter_enabling* row) { return row && row->is_enabled(); };
  f.raw_acceleration = on(r.imu_raw_acceleration);
  f.raw_gyroscope = on(r.imu_raw_gyroscope);
  f.fusion_quaternion = on(r.imu_fusion_quaternion);
  return f;
}

// The library copies the payload's 65 bytes as they came into the record's first bytes.
void tr_timings_to_window::beacon_timing(const timings_v2_ia_nia& r) {
  // Checked at compile time: with a smaller struct the 65-byte copy would read past the end of r.
  static_assert(sizeof(timings_v2_ia_nia) >= 65);
  if (w_.tr_timings) w_.tr_timings->add_beacon_item(reinterpret_cast<const uint8_t*>(&r));
}

// The item goes on as a bare pointer without a length, so the caller must supply a complete one.
void tr_timings_to_window::plan_timing(const uint8_t* item) {
  if (w_.tr_timings) w_.tr_timings->add_plan_item(item);
}

void tr_timings_to_window::nia_timing(const uint8_t* item) {
  if (w_.tr_timings) w_.tr_timings->add_nia_item(item);
}

}  // namespace vz
