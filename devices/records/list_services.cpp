// Services of the device list that other parts ask about the network as a whole: the
// virtual pen, the IMU records of the coordinates pack, the nailed beacons, flags of
// device 0 and bulk resets.
#include <filesystem>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/colors.h"
#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "devices/defaults/defaults_settings.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "devices/links/device_links.h"
#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/records/imu_pack_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"
#include "wire/bytes.h"

namespace vz {

namespace {

constexpr int kMessageSeconds = 10;
// now_local_days counts in days, so the two seconds are divided by the 86400 seconds of a day.
constexpr double kWakeDelayDays = 2.0 / 86400.0;

// The type code picks the settings file below, so a device counts only when it is awake, its
// identification reads are finished and its init is confirmed.
bool takes_part(const trobot_vodudoduz_parameters& d) {
  return d.active && !d.sleeping && !d.identification_reads_pending() && d.init_confirmed();
}

}  // namespace

// Gives nullopt for a null pointer or a short buffer. The values are little-endian 32-bit
// integers: accel at bytes 8, 12 and 16, gyro from 20, magnet from 32, quaternion from 56. Bytes
// 44 to 55 are not decoded.
std::optional<imu_pack_record> decode_imu_pack_record(const uint8_t* bytes, size_t size) {
  if (!bytes || size < kImuPackRecordSize) return std::nullopt;
  imu_pack_record r;
  r.address = bytes[0];
  r.kind = bytes[1];
  auto i32 = [&](size_t at) { return tessaro::load_le<int32_t>(bytes + at); };
  for (size_t k = 0; k < 3; ++k) {
    r.accel[k] = i32(8 + 4 * k);
    r.gyro[k] = i32(20 + 4 * k);
    r.magnet[k] = i32(32 + 4 * k);
  }
  // The quaternion arrives as integers scaled by 10000: a raw 5000 becomes 0.5.
  for (size_t k = 0; k < 4; ++k) r.quaternion[k] = float(i32(56 + 4 * k)) / 10000.0f;
  return r;
}

// ---- Virtual pen ----

bool trobots_list::find_virtual_pen(bool show_messages, trobot_vodudoduz_parameters*& pen) const {
  // Cleared first because false has two meanings: the pen's row is off, or no awake rovik was
  // found. A null pen tells the second from the first.
  pen = nullptr;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    // The visit has no early exit, so the !pen test keeps the first match.
    if (!pen && device_type_is_rovik(d.type_code) && !d.sleeping) pen = &d;
  });
  if (pen) return pen->rows.virtual_pen_drawing->is_enabled();
  if (show_messages)
    device_links().map_view->left_panel_message("Rovik for virtual pen not ready. Wake the rovik",
                                                kMessageSeconds, kColourRed);
  return false;
}

bool trobots_list::virtual_pen_ready(bool show_messages) const {
  trobot_vodudoduz_parameters* pen;
  return find_virtual_pen(show_messages, pen);
}

void trobots_list::toggle_virtual_pen() {
  trobot_vodudoduz_parameters* pen;
  const bool on = find_virtual_pen(true, pen);
  if (!pen) return;
  tvodudoduz_parameter_enabling& row = *pen->rows.virtual_pen_drawing;
  if (row.is_enabled() != on) return;
  row.force_modified = true;
  row.set_enabled(!on);
  // The flag is up only around set_enabled, so later changes of the row follow the ordinary rule
  // again.
  row.force_modified = false;
  // The drawing travels to the device with its IMU parameter block.
  pen->write_changed_blocks();
}

bool trobots_list::apply_virtual_pen_settings() {
  const std::string folder = defaults_folder();
  const std::string names[] = {"default_virtual_pen_beacon.ini", "default_virtual_pen_rovik.ini",
                               "default_virtual_pen_modem.ini"};
  // All three files are checked before any device is touched, so a missing file leaves the network
  // as it was.
  for (const std::string& name : names) {
    std::error_code ec;
    if (!std::filesystem::exists(folder + name, ec)) {
      device_links().map_view->left_panel_message("Virtual pen settings file not found: " + name,
                                                  kMessageSeconds, kColourRed);
      return false;
    }
  }
  bool all_ok = true;
  // Starts at 1 because device 0 takes the modem file further down.
  for (size_t i = 1; i < devices_.size(); ++i) {
    trobot_vodudoduz_parameters& d = *devices_[i];
    if (!takes_part(d)) continue;
    const std::string* file = device_type_is_beacon(d.type_code)  ? &names[0]
                              : device_type_is_rovik(d.type_code) ? &names[1]
                                                                  : nullptr;
    if (!file) continue;
    // A failure ends the run at once; devices handled earlier keep the settings they received.
    if (!apply_defaults_file(d, folder + *file, false)) return false;
    all_ok = all_ok && default_data_rate_usable(d);
  }
  trobot_vodudoduz_parameters* d0 = device0();
  if (d0 && device_type_is_modem(d0->type_code)) {
    load_defaults_file(d0, folder + names[2], true);
    // The path is remembered beyond this call; forget_radio_devices clears it.
    pending_modem_defaults = folder + names[2];
    all_ok = all_ok && default_data_rate_usable(*d0);
  }
  // One unusable data rate affects the whole network: byte 0 of the defaults is set on device 0
  // and on each beacon or rovik that takes part. The result is still true, since the files
  // themselves were applied.
  if (!all_ok) {
    if (d0) d0->modem_defaults.bytes[0] = 1;
    for (size_t i = 1; i < devices_.size(); ++i) {
      trobot_vodudoduz_parameters& d = *devices_[i];
      if (takes_part(d) && device_type_is_beacon_or_rovik(d.type_code)) d.beacon_defaults.bytes[0] = 1;
    }
  }
  return true;
}

// ---- IMU records of the coordinates pack ----

void trobots_list::take_pack_imu_record(const uint8_t* record108) {
  // The size is passed as a constant, so the caller must supply at least kImuPackRecordSize
  // readable bytes. A record with address 0 is dropped.
  const std::optional<imu_pack_record> r = decode_imu_pack_record(record108, kImuPackRecordSize);
  if (!r || r->address == 0) return;
  trobot_vodudoduz_parameters* d = find_device_by_address(r->address);
  if (!d) return;
  // The raw bytes are kept before the view is tested, so the record stays current even when no IMU
  // view exists.
  std::copy_n(record108, kImuPackRecordSize, d->last_imu_record.begin());
  if (!d->is_radio_device() || !imu_view) return;
  // Kind 1 feeds the track for whichever radio device sent it. The calls below serve the selected
  // device alone, so a kind 1 record from that device reaches both track_sample and
  // sensor_samples.
  if (r->kind == 1) imu_view->track_sample(*r);
  if (selected_device() != d) return;
  if (r->kind == 0) imu_view->orientation(*r);
  else imu_view->sensor_samples(*r);
}

// ---- Map services ----

int32_t trobots_list::nailed_beacons_text(std::string& text) const {
  // Builds a list such as "n5, n12". The count includes beacons whose names fall beyond the
  // 255-character cut.
  text.clear();
  int32_t count = 0;
  for (const auto& d : devices_) {
    if (!d->active || !device_type_is_beacon(d->type_code) || !d->is_nailed_to_floorplan()) continue;
    if (!text.empty()) text += ", ";
    text += "n" + std::to_string(d->request_address());
    ++count;
  }
  if (text.size() > 255) text.resize(255);
  return count;
}

trobot_vodudoduz_parameters* trobots_list::first_nailed_beacon() const {
  for (const auto& d : devices_)
    if (d->active && device_type_is_beacon(d->type_code) && d->is_nailed_to_floorplan()) return d.get();
  return nullptr;
}

// With others_opposite, showing one record hides the other active roviks, and hiding it shows
// them.
void trobots_list::set_show_on_map(trobot_vodudoduz_parameters& record, bool on, bool others_opposite) {
  record.set_show_on_map(on);
  if (!others_opposite) return;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (&d != &record && d.active && device_type_is_rovik(d.type_code)) d.set_show_on_map(!on);
  });
}

// ---- Flags, lookups and bulk operations ----

bool trobots_list::modem_protocol_6303() const {
  const trobot_vodudoduz_parameters* d0 = device0();
  // Above 6302 means version 6303 onwards. Unlike modem_present, this does not ask whether device
  // 0 is active.
  return d0 && device_type_is_modem(d0->type_code) && !device_type_is_modem_hw27(d0->type_code) &&
         d0->firmware_version_number() > 6302;
}

bool trobots_list::modem_present() const {
  const trobot_vodudoduz_parameters* d0 = device0();
  return d0 && d0->active && device_type_is_modem(d0->type_code);
}

bool trobots_list::any_beacon_with_hw_bit1() const {
  bool any = false;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    any = any || (!is_ext_unit(&d) && d.is_awake() && device_type_is_beacon_or_rovik(d.type_code) &&
                  d.channel_mask_capable);
  });
  return any;
}

void trobots_list::forget_radio_devices() {
  // Device 0 and the ext units stay as they are; the other records remain in the list and merely
  // become inactive.
  for (size_t i = 1; i < devices_.size(); ++i)
    if (!is_ext_unit(devices_[i].get())) devices_[i]->set_active(false);
  pending_modem_defaults.clear();
}

trobot_vodudoduz_parameters* trobots_list::first_awake_beacon_or_rovik() const {
  auto qualifies = [](const trobot_vodudoduz_parameters* d) {
    return d && d->is_awake() && d->is_radio_device() && device_type_is_beacon_or_rovik(d->type_code);
  };
  // The selected device wins if it qualifies; otherwise the first match in visiting order is
  // returned, or null.
  if (qualifies(selected_device())) return selected_device();
  trobot_vodudoduz_parameters* found = nullptr;
  for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!found && qualifies(&d)) found = &d;
  });
  return found;
}

void trobots_list::schedule_wake(int32_t address) {
  // There is one slot for a wake, so a second call before the first is due replaces its address
  // and time.
  scheduled_wake_address = address;
  scheduled_wake_time = now_local_days() + kWakeDelayDays;
}

void trobots_list::collapse_all_trees() {
  for_each_device([](trobot_vodudoduz_parameters& d) {
    if (d.root) d.root->collapse_all();
  });
}

void trobots_list::reset_all_exchange_backoffs() {
  for_each_device([](trobot_vodudoduz_parameters& d) { d.reset_backoff(); });
}

bool trobots_list::port_unit_type_51_53_or_bit5() const {
  for (const auto& u : units_)
    if ((u->type_code >= 51 && u->type_code <= 53) || u->has_capability_bit5()) return true;
  return false;
}

void trobots_list::comeback_reread_start(int32_t address) {
  trobot_vodudoduz_parameters* d = device(address);
  if (!d) return;
  // Marking the blocks unanswered gives comeback_reread_check something to wait for: it reports
  // completion once they are answered again.
  d->radio_block.mark_unanswered();
  if (device_is_imu_variant(d->type_code, d->variant)) d->radio_tx_block.mark_unanswered();
  // The unit that came back may be another one, or one that restarted on other firmware.
  d->version_requested_answered = false;
}

// Returns 3 without a device, 1 when the needed blocks have answered, 2 when one still missing is
// overdue, and 0 while waiting. For an IMU variant with radio_block answered and radio_tx_block
// overdue, the result is 2.
int32_t trobots_list::comeback_reread_check(int32_t address) {
  trobot_vodudoduz_parameters* d = device(address);
  if (!d) return 3;
  const bool tx = device_is_imu_variant(d->type_code, d->variant);
  const bool waits = !d->radio_block.answered || (tx && !d->radio_tx_block.answered);
  if (!waits) return 1;
  const bool overdue = (!d->radio_block.answered && d->radio_block.answer_overdue()) ||
                       (tx && !d->radio_tx_block.answered && d->radio_tx_block.answer_overdue());
  return overdue ? 2 : 0;
}

}  // namespace vz
