/*
 * Carries small diagnostic records between a device and its rows, its record fields and the
 * diagnostic windows. Each exchange has a function that checks its conditions and starts a
 * request, and an apply function that takes the answer when it comes. Answers meant for windows go
 * through block_windows_link(), a replaceable pointer that starts at one shared block_window_list,
 * which passes each call on to the registered windows. Register writes use debug_write_pending,
 * which is set before the request starts and cleared by a successful answer.
 */
#include "devices/blocks/debug_block.h"

#include <cstring>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/block_gates.h"
#include "devices/blocks/row_fields.h"
#include "devices/links/device_links.h"
#include "devices/links/live_link.h"
#include "devices/records/device_record.h"
#include "devices/requests/block_requests.h"
#include "devices/requests/network_requests.h"

namespace vz {

using namespace rowf;

// The list keeps a callback holding a reference to the window, not the window itself, so the
// window must be removed before it is destroyed. notify() hands that callback a small function to
// run on its window, which lets one listener list serve all the different window methods.
bool block_window_list::add(std::string name, block_windows& window) {
  return windows_.add(std::move(name), [&window](const each_window& call) { call(window); });
}

// Once one window says yes, the || stops the later ones from being asked. With no windows
// registered the result is false, and so no gyroscope data is requested.
bool block_window_list::gyroscope_window_shown() {
  bool shown = false;
  windows_.notify([&](block_windows& w) { shown = shown || w.gyroscope_window_shown(); });
  return shown;
}

// The pointers lead into the caller's data and nothing is copied here, so a window that needs the
// samples after the call must copy them.
void block_window_list::gyroscope_samples(const int32_t first[3], const int32_t second[3]) {
  windows_.notify([&](block_windows& w) { w.gyroscope_samples(first, second); });
}

void block_window_list::orientation_angles(double roll, double pitch, double yaw) {
  windows_.notify([&](block_windows& w) { w.orientation_angles(roll, pitch, yaw); });
}

void block_window_list::orientation_quaternion(double w, double x, double y, double z) {
  windows_.notify([&](block_windows& window) { window.orientation_quaternion(w, x, y, z); });
}

void block_window_list::selfcal_state(const trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r) {
  windows_.notify([&](block_windows& w) { w.selfcal_state(d, r); });
}

void block_window_list::selfcal_command_done(const trobot_vodudoduz_parameters& d, uint8_t command) {
  windows_.notify([&](block_windows& w) { w.selfcal_command_done(d, command); });
}

void block_window_list::autogain_result(const trobot_vodudoduz_parameters& d, uint16_t word, bool ok) {
  windows_.notify([&](block_windows& w) { w.autogain_result(d, word, ok); });
}

// The sample buffer stays the caller's, and the same pointer is given to each window in turn.
void block_window_list::signal_frame(const trobot_vodudoduz_parameters& d, signal_kind kind, const uint8_t* samples,
                                     size_t length, const ultrasound_rcv_data& data) {
  windows_.notify([&](block_windows& w) { w.signal_frame(d, kind, samples, length, data); });
}

void block_window_list::signal_failed(const trobot_vodudoduz_parameters& d, signal_kind kind) {
  windows_.notify([&](block_windows& w) { w.signal_failed(d, kind); });
}

// The list is built on first use, so windows can register from start-up code without depending on
// the order in which globals are built.
block_window_list& block_window_listeners() {
  static block_window_list windows;
  return windows;
}

// Returns a reference to the pointer, so assigning to the result redirects later answers. It must
// not be set to null, because the callers here use it without a check.
block_windows*& block_windows_link() {
  static block_windows* windows = &block_window_listeners();
  return windows;
}

// ---- Debug registers ----

void debug_record_to_rows(const debug_regs& r, tdevice_rows& rows) {
  // Answers fill the read rows, while writes are taken from separate write rows, so an arriving
  // answer does not disturb values entered for sending.
  for (int i = 0; i < 8; ++i) {
    put(rows.read_float_regs[i], r.floats[i]);
    put(rows.read_int_regs[i], r.words[i]);
  }
}

debug_regs debug_rows_to_record(const tdevice_rows& rows) {
  debug_regs r{};
  for (int i = 0; i < 8; ++i) {
    r.floats[i] = float(get(rows.write_float_regs[i]));
    r.words[i] = get(rows.write_int_regs[i]);
  }
  return r;
}

// Only the write rows are listed: they are the ones whose modified marks are cleared after a
// write.
std::vector<tvodudoduz_parameter*> debug_write_rows(const tdevice_rows& rows) {
  std::vector<tvodudoduz_parameter*> v;
  for (auto* f : rows.write_float_regs) v.push_back(f);
  for (auto* i : rows.write_int_regs) v.push_back(i);
  return v;
}

bool write_debug_registers(trobot_vodudoduz_parameters& d) {
  // The conditions come before the pending mark, so a call refused here leaves no write waiting.
  // If start_with() itself refuses, the mark stays.
  if (!link_ready() || !d.init_confirmed()) return false;
  d.debug_write_pending = true;
  return d.request<trobot_async_write_debug_registers>().start_with(debug_rows_to_record(d.rows));
}

void apply_debug_registers_answer(trobot_vodudoduz_parameters& d, const debug_regs& r) {
  debug_record_to_rows(r, d.rows);
  // Answers from other devices still update their rows, but only the selected device, with its log
  // switch on, goes to the registers log.
  const bool selected = d.devices_list && d.devices_list->is_selected(&d);
  if (selected && on(d.rows.save_debug_regs_log)) device_links().live->debug_regs_log_write(r, d.radio_address);
}

void apply_debug_registers_write_answer(trobot_vodudoduz_parameters& d, bool ok) {
  if (!ok) return;
  d.debug_write_pending = false;
  // When unmodify_all returns false the write is marked as pending again.
  if (!unmodify_all(debug_write_rows(d.rows))) d.debug_write_pending = true;
}

// ---- Bootloader status ----

bool read_bootloader_status(trobot_vodudoduz_parameters& d, bool extended) {
  // Only the link is checked here; unlike the register write, this read does not need
  // init_confirmed().
  if (!link_ready()) return false;
  return d.request<trobot_async_read_bootloader_status>().start_selector(extended ? 1 : 0);
}

void apply_bootloader_status(trobot_vodudoduz_parameters& d, const bootloader_status& r) {
  d.bootloader_status_word = r.status;
}

// ---- Gyroscope ----

gyro_orientation gyro_orientation_of(const gyroscope_data& r) {
  gyro_orientation o;
  const int32_t w = r.value12, a = r.values14[0], b = r.values14[1], c = r.values14[2];
  // The fourth value doubles as a format mark. A unit quaternion scaled by 10000 has no part above
  // 10000, so 12345 cannot be a real one. With 905, -123, 1800 and the mark, the angles are 90.5,
  // -12.3 and 180.0, and v[3] stays 0.
  if (c == 12345) {
    o.angles = true;
    o.v[0] = w / 10.0, o.v[1] = a / 10.0, o.v[2] = b / 10.0;
  } else {
    // For example 10000, 0, 0, 0 becomes 1, 0, 0, 0, which is no rotation.
    o.v[0] = w / 10000.0, o.v[1] = a / 10000.0, o.v[2] = b / 10000.0, o.v[3] = c / 10000.0;
  }
  return o;
}

bool gyroscope_read_wanted(trobot_vodudoduz_parameters& d) {
  if (!d.is_device0() || !may_request(d) || !block_windows_link()->gyroscope_window_shown()) return false;
  return device_type_is_beacon_or_rovik(d.type_code) || device_type_is_robot_38(d.type_code) ||
         device_type_is_robot_39(d.type_code) || device_type_is_q58_robot(d.type_code);
}

bool read_gyroscope(trobot_vodudoduz_parameters& d) {
  return gyroscope_read_wanted(d) && d.request<trobot_async_read_gyro_data>().start();
}

void apply_gyroscope_answer(trobot_vodudoduz_parameters&, const gyroscope_data& r) {
  block_windows& w = *block_windows_link();
  // The six values are two groups of three, handed on as pointers to the first and the fourth.
  w.gyroscope_samples(&r.values[0], &r.values[3]);
  const gyro_orientation o = gyro_orientation_of(r);
  if (o.angles) {
    w.orientation_angles(o.v[0], o.v[1], o.v[2]);
  } else {
    w.orientation_quaternion(o.v[0], o.v[1], o.v[2], o.v[3]);
  }
}

// ---- Self-calibration ----

namespace {

bool selfcal_command_allowed(trobot_vodudoduz_parameters& d, bool firmware_test) {
  // Commands that ask for the firmware test need a version above 537: 537 is refused and 538
  // passes.
  if (firmware_test && d.firmware_version_short() <= 537) return false;
  return !d.sleeping && link_ready() && device_type_is_beacon_or_rovik(d.type_code) && d.init_confirmed();
}

}  // namespace

bool read_selfcal_state(trobot_vodudoduz_parameters& d) {
  if (d.firmware_version_short() <= 537 || d.sleeping || !link_ready() ||
      device_type_is_new_gen(d.type_code, d.variant))
    return false;
  // This kind of record is marked as read without a request. The result is still false, since
  // nothing was started.
  if (dynamic_cast<trobot_vodudoduz_parameters_ext_rhr*>(&d)) {
    d.selfcal_read = true;
    return false;
  }
  if (!may_request(d)) return false;
  auto& item = d.request<trobot_async_read_us_ampl_selfcal_state>();
  // A device that refused it is asked again after a growing wait, not on every turn.
  if (!item.refusals.may_ask(mono_now())) return false;
  return item.start();
}

void apply_selfcal_state(trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r) {
  static_assert(sizeof(r) == 34);
  // The assert ties the record size to the 34 raw bytes copied here; selfcal_state must have room
  // for them.
  std::memcpy(d.selfcal_state.data(), &r, sizeof(r));
  d.selfcal_read = true;
  // The word is also kept apart from the raw bytes, because a successful command 30 updates it
  // without a new read.
  d.selfcal_word = r.word32;
  block_windows_link()->selfcal_state(d, r);
}

bool send_selfcal_command(trobot_vodudoduz_parameters& d, uint8_t command, uint16_t value, uint8_t value2) {
  if (!selfcal_command_allowed(d, true)) return false;
  ultrasound_ampl_selfcal_cmd c{};
  c.command = command;
  c.argument = value;
  c.argument_byte = value2;
  return d.request<trobot_async_write_us_ampl_selfcal_cmd>().start_command(c, value);
}

// Command 5 has its own byte and word fields in the record, so it cannot go through
// send_selfcal_command, which fills the general argument fields. The fields not set here stay 0.
bool send_selfcal_command_5(trobot_vodudoduz_parameters& d, uint8_t value, uint16_t value2) {
  if (!selfcal_command_allowed(d, true)) return false;
  ultrasound_ampl_selfcal_cmd c{};
  c.command = 5;
  c.cmd5_byte = value;
  c.cmd5_30_word = value2;
  return d.request<trobot_async_write_us_ampl_selfcal_cmd>().start_command(c, value2);
}

bool send_autogain_value(trobot_vodudoduz_parameters& d, uint16_t value) {
  // Passing false leaves out the firmware version test, so older firmware can take this command;
  // the other conditions still hold.
  if (!selfcal_command_allowed(d, false)) return false;
  ultrasound_ampl_selfcal_cmd c{};
  c.command = 30;
  c.cmd5_30_word = value;
  return d.request<trobot_async_write_us_ampl_selfcal_cmd>().start_command(c, value);
}

void apply_selfcal_command_answer(trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_cmd& sent, bool ok) {
  if (sent.command == 30) {
    // The device took the value, so the stored word follows it at once. The windows hear of both
    // success and failure for this command, but only of success for the others.
    if (ok) d.selfcal_word = sent.cmd5_30_word;
    block_windows_link()->autogain_result(d, sent.cmd5_30_word, ok);
    return;
  }
  if (ok) block_windows_link()->selfcal_command_done(d, sent.command);
}

}  // namespace vz
