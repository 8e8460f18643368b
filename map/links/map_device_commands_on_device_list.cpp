/*
 * Turns what the operator does on the map into changes of device records and requests to the
 * devices. A method starts from robots_list(), looks up its record afresh and gives up quietly,
 * with false, an empty result or an error text, when the list or the record is missing. Map-wide
 * work such as the origin, submaps and the beacon search goes through device 0, while the rest
 * goes to the addressed device. No record pointer is kept between calls; the object holds just its
 * callbacks, the "Manual" flag and the position rules. Lookups come in three strengths: record(),
 * controlled_record(), where 255 means device 0, and motion_record(), which also demands a
 * drivable unit.
 */
#include "map/links/map_device_commands_on_device_list.h"

#include <QGuiApplication>
#include <array>
#include <climits>
#include <cmath>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/state/global_state.h"
#include "devices/blocks/address_dialogs.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/file_parts.h"
#include "devices/blocks/identification.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/system_profiles.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/control_requests.h"
#include "devices/requests/network_requests.h"
#include "live/playback/log_player.h"
#include "map/data/submap_model.h"
#include "wire/bytes.h"
#include "wire/misc_commands.h"

namespace vz {

namespace {

namespace misc = tessaro::protocol::misc;

// The reasons of a routed-device write that the nail items send as its flags.
constexpr uint8_t kRoutedNailedToFloorplan = 2, kRoutedUnnailedFromFloorplan = 4, kRoutedNailedToEther = 8,
                  kRoutedUnnailedFromEther = 16;
constexpr uint8_t kRobotResetLidars = 25;
constexpr uint8_t kRobotReset = 26;
constexpr int kPowerSleep = 0, kPowerWake = 2;
constexpr const char* kNoDevice = "the device list holds no such device";
constexpr uint32_t kRobotDefaultColour = 0x00FF00;  // green

// A negative byte means a command without payload: -1 sends length 0, while 0 sends one byte of
// value 0. Values above 255 would be cut to their low eight bits, so callers pass a checked
// address or a constant.
bool misc_with_byte(trobot_vodudoduz_parameters& d, uint8_t code, int byte) {
  uint8_t payload[1] = {uint8_t(byte)};
  return send_misc_command(d, code, payload, byte < 0 ? 0 : 1, 0);
}

// The settings slot forgets a colour picked before, so that the next start shows the
// default the operator chose instead of bringing the old colour back.
void forget_saved_colour(int32_t address) {
  rovik_record* slot = gparams().rovik_settings_slot(address);
  // A slot that already holds the default and was not loaded from the settings has nothing to
  // forget, so the settings file is not rewritten for it.
  if (!slot || (!slot->colour_loaded && slot->colour == kDeviceDefaultColour)) return;
  slot->colour = kDeviceDefaultColour;
  slot->colour_loaded = false;
  write_settings_file();
}

}  // namespace

// Accepts 0 to 255 and answers null for anything else or when there is no list. A non-null result
// therefore proves that robots_list() was there too, which popup_facts and popup_command rely on
// when they use the list unchecked.
trobot_vodudoduz_parameters* map_device_commands_on_device_list::record(int32_t address) {
  trobots_list* list = robots_list();
  if (!list || address < 0 || address > 255) return nullptr;
  return list->device(address);
}

bool map_device_commands_on_device_list::device_list_exists() { return robots_list() != nullptr; }

// Disarming alone would leave the notification free to be armed again, so the lock is set along
// with it.
void map_device_commands_on_device_list::lock_non_default_notification() {
  trobots_list* list = robots_list();
  if (!list) return;
  list->default_mix_armed = false;
  list->default_mix_locked = true;
}

bool map_device_commands_on_device_list::popup_facts(int32_t address, device_popup_facts& f) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = record(address);
  // Leaves f as the caller passed it. This return also covers a null list, so list->device0()
  // below it must not be moved above it.
  if (!d) return false;
  trobot_vodudoduz_parameters* d0 = list->device0();
  const uint32_t code = d->type_code;
  // Clears what an earlier popup left behind; the counter and the flags further down are built on
  // these starting values.
  f = {};
  f.address = address;
  f.active = d->active;
  f.modem = device_type_is_modem(code) != 0;
  f.beacon = device_type_is_beacon(code) != 0;
  f.rovik = device_type_is_rovik(code) != 0;
  // Whether the record is a robot is decided by its class, not its type code. The static_cast for
  // robot_show_track below is valid just because this flag is tested first.
  f.robot_record = dynamic_cast<trobot_vodudoduz_parameters_robot*>(d) != nullptr;
  f.new_gen = device_type_is_new_gen(code, d->variant);
  f.hubrex_or_tarnex = device_type_is_hubrex_or_tarnex(code);
  f.tarnex = device_type_is_tarnex(code);
  f.odo_board = device_type_is_odo_board(code);
  f.uwb_beacon = device_type_is_uwb_beacon(code);
  f.modem_hw27 = device_type_is_modem_hw27(code);
  f.device0_hubrex = d0 && device_type_is_hubrex(d0->type_code);
  // The variant counts only together with the device type: the first type accepts 27 and 28, the
  // second 27 alone.
  f.special_variant = (device_type_is_lumetor(code) && (d->variant == 27 || d->variant == 28)) ||
                      (device_type_is_beacon_hw27(code) && d->variant == 27);
  f.admin_mode = get_interface_mode() == 2;
  f.sleeping = d->sleeping;
  f.has_wake_all_box = d->use_checkbox != nullptr;
  // Without a box the device counts as unchecked; has_wake_all_box tells that case from a box that
  // is there and cleared.
  f.wake_all_checked = d->use_checkbox && d->use_checkbox->checked;
  f.hardware_bit0 = (d->hardware_code & 1) != 0;
  f.nailed_to_floorplan = d->is_nailed_to_floorplan();
  f.fixed_location = d->fixed_location;
  f.mismatch = d->consistency_mark == 1;
  f.may_request = d->may_request();
  f.robot_show_track = f.robot_record && static_cast<trobot_vodudoduz_parameters_robot*>(d)->show_track;
  f.calibration_row_on = d->rows.abs_calibration_on && d->rows.abs_calibration_on->is_enabled();
  f.shown = d->track_visible;
  f.reports_duplicates = false;
  // All four slots are copied, the empty ones included, so that slot k here stays slot k for the
  // change_address_dupl items. An all-zero id marks an empty slot, and one filled slot is enough
  // to report duplicates.
  for (size_t k = 0; k < 4; ++k) {
    f.duplicate_ids[k] = d->other_units[k];
    if (d->other_units[k] != std::array<uint8_t, 3>{}) f.reports_duplicates = true;
  }
  // Compares this rovik with the other active radio roviks. Each shown one disproves "all hidden"
  // and each hidden one disproves "all shown": with one of each, others is 2 and both flags are
  // false. With no other rovik both flags keep their initial values, so others has to be read
  // along with them.
  if (f.rovik && f.active) {
    list->for_each_device([&](trobot_vodudoduz_parameters& o) {
      if (&o == d || !o.active || !o.is_radio_device() || !device_type_is_rovik(o.type_code)) return;
      ++f.others;
      if (o.track_visible) f.all_others_hidden = false;
      else f.all_others_shown = false;
    });
  }
  return true;
}

void map_device_commands_on_device_list::popup_command(int32_t address, popup_item item) {
  // These two items are served before the record lookup, because the opened window finds the
  // record itself. A callback that has not been plugged in makes the item do nothing.
  if (item == popup_item::rovik_image || item == popup_item::beacon_mismatch) {
    const auto& open = item == popup_item::rovik_image ? open_picture_editor : open_mismatch_window;
    if (open) open(address);
    return;
  }
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return;
  trobot_vodudoduz_parameters* d0 = list->device0();
  // The map uploads are carried out by the modem, so they are dropped when device 0 is absent or
  // of another type.
  const bool modem0 = d0 && device_type_is_modem(d0->type_code);
  // The second argument extends the action to the other devices: (true, false) shows this one,
  // while (true, true) and (false, true) are the "only this" items.
  auto set_shown = [&](bool on, bool others) { list->set_show_on_map(*d, on, others); };
  switch (item) {
    case popup_item::wake_sleep_all:
      if (d->use_checkbox) d->set_use_checked(!d->use_checkbox->checked);
      break;
    case popup_item::remove_dev:
      // A robot record is not itself removed from the network: the beacon it carries is, if its
      // address leads to a record, and the robot is then made inactive in either case.
      if (auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(d)) {
        if (trobot_vodudoduz_parameters* beacon = record(robot->beacon_address)) remove_from_network(*beacon);
        robot->set_active(false);
      } else {
        remove_from_network(*d);
      }
      break;
    case popup_item::upload_map:
      // The payload byte is the address of the device that gets the map; the command itself goes
      // to device 0.
      if (modem0) misc_with_byte(*d0, misc::kUploadMap, address);
      break;
    case popup_item::upload_map_to_all:
      // Address 0 in the payload stands for all devices, which is why the single-device item and
      // this one can share a command code.
      if (modem0) misc_with_byte(*d0, misc::kUploadMap, 0);
      break;
    case popup_item::cancel_upload_map:
      if (modem0) misc_with_byte(*d0, misc::kCancelMapUpload, -1);
      break;
    case popup_item::upload_super_map:
      // The type tested is that of the clicked device, not of device 0, which merely passes the
      // command on.
      if (d0 && !device_type_is_hubrex_or_tarnex(d->type_code))
        misc_with_byte(*d0, misc::kSuperMapToBeacon, address);
      break;
    case popup_item::imu_fusion_yaw_update:
      // Unlike the map uploads, this goes to the rovik itself and carries no payload.
      if (device_type_is_rovik(d->type_code)) misc_with_byte(*d, misc::kYawUpdate, -1);
      break;
    case popup_item::nail_to_floorplan: {
      // The new state is the opposite of what is_nailed_to_floorplan() reports, and the same
      // method is asked again for the reason flag. The field has to change first, or the flag
      // would announce the old state.
      d->nailed_to_floorplan = !d->is_nailed_to_floorplan();
      write_routed_device_params(*d, d->is_nailed_to_floorplan() ? kRoutedNailedToFloorplan : kRoutedUnnailedFromFloorplan,
                                 true);
      break;
    }
    case popup_item::fix_location:
      // Works like the floorplan item but with the ether pair of flags; the flag is again picked
      // from the state after the toggle.
      d->fixed_location = !d->fixed_location;
      write_routed_device_params(*d, d->fixed_location ? kRoutedNailedToEther : kRoutedUnnailedFromEther, true);
      break;
    case popup_item::switch_beacon_rovik:
      // A device without this row has no mode to switch, so nothing is written to it.
      if (d->rows.rovik_mode) {
        d->rows.rovik_mode->set_enabled(!d->rows.rovik_mode->is_enabled());
        write_control_params(*d);
      }
      break;
    case popup_item::show_roviks_track:
      // A display switch of the record alone: nothing is sent to a device.
      if (auto* robot = dynamic_cast<trobot_vodudoduz_parameters_robot*>(d)) robot->show_track = !robot->show_track;
      break;
    case popup_item::add_to_submap:
    case popup_item::remove_from_submap:
    case popup_item::add_extra_to_submap:
    case popup_item::remove_extra_from_submap:
      submap_member_command(address, item);
      break;
    case popup_item::change_address:
      change_address_dialog(*d, false);
      break;
    case popup_item::change_address_dupl1:
    case popup_item::change_address_dupl2:
    case popup_item::change_address_dupl3:
    case popup_item::change_address_dupl4: {
      // Turns the item into a slot number, dupl1 giving 0 and dupl4 giving 3. This needs the four
      // items to stay consecutive and in this order in popup_item.
      const size_t k = size_t(int(item) - int(popup_item::change_address_dupl1));
      // A slot may have emptied since the popup was built, so an all-zero id opens no dialog.
      if (d->other_units[k] != short_cpu_id{}) change_duplicate_address_dialog(*d, d->other_units[k]);
      break;
    }
    case popup_item::show_this_on_map: set_shown(true, false); break;
    case popup_item::not_show_this_on_map: set_shown(false, false); break;
    case popup_item::show_only_this_on_map: set_shown(true, true); break;
    case popup_item::not_show_only_this_on_map: set_shown(false, true); break;
    default: break;
  }
}

// Each case returns early when the submap did not change, so the write at the end runs just after
// a real change.
void map_device_commands_on_device_list::submap_member_command(int32_t address, popup_item item) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  tsubmaps_list& submaps = main_submaps();
  // Adding goes to the current submap, removing to the selected one.
  const bool adding = item == popup_item::add_to_submap || item == popup_item::add_extra_to_submap;
  tsubmap* s = adding ? submaps.current_submap() : submaps.selected();
  // 0 and 255 are not accepted as submap members, and the check has to come before the cast to a
  // byte, which would fold 256 to 0.
  if (!s || address < 1 || address > 254) return;
  const uint8_t a = uint8_t(address);
  switch (item) {
    case popup_item::add_to_submap:
      // A beacon already in the submap is refused, and so is one more than kMaxSubmapMembers.
      if (s->has_beacon(a) || s->members().size() >= kMaxSubmapMembers) return;
      s->add_beacon(a);
      log_action_add_to_submap(address, s->id());
      break;
    case popup_item::remove_from_submap:
      if (!s->has_beacon(a)) return;
      s->remove_beacon(a);
      log_action_remove_from_submap(address, s->id());
      break;
    case popup_item::add_extra_to_submap:
      // The submap decides by itself whether the extra beacon can be taken; a refusal means no
      // change and so no write. Extra beacons are not logged, unlike members.
      if (!s->add_extra_beacon(a)) return;
      break;
    case popup_item::remove_extra_from_submap:
      if (!s->remove_extra_beacon(a)) return;
      break;
    default: return;
  }
  // Without device 0 the change stays in the program's own submap and is not sent.
  if (d0) write_submap_params(*d0, 0, true, 1);
}

bool map_device_commands_on_device_list::set_map_origin(int32_t view_plane, double x, double y, double z) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) return false;
  // Millimetres, halves to even; a point no 32-bit millimetre count can hold is refused.
  std::array<int32_t, 3> mm{};
  // All three coordinates are converted before anything is sent, so one bad value refuses the
  // whole point instead of moving the origin along some axes.
  const double metres[3] = {x, y, z};
  for (size_t i = 0; i < 3; ++i) {
    const double v = std::nearbyint(metres[i] * 1000.0);
    // The test has to come before the cast, since converting a value out of range to int32_t is
    // undefined. For example 2147483.648 m gives 2147483648 mm, one above INT32_MAX, and is
    // refused, as are NaN and infinity.
    if (!std::isfinite(v) || v < double(INT32_MIN) || v > double(INT32_MAX)) return false;
    mm[i] = int32_t(v);
  }
  // Byte 0 is the view plane, with anything but 1 or 2 sent as 0. The coordinates follow as 32-bit
  // values at offsets 1, 5 and 9, which makes 13 bytes; 1.5 m is sent as 1500.
  uint8_t payload[13] = {uint8_t(view_plane == 1 || view_plane == 2 ? view_plane : 0)};
  const tessaro::byte_span out(payload, sizeof payload);
  for (size_t i = 0; i < 3; ++i) out.put<int32_t>(1 + 4 * i, mm[i]);
  return send_misc_command(*d0, misc::kMapOrigin, payload, sizeof payload, 0);
}

bool map_device_commands_on_device_list::start_file_read(int32_t address, uint16_t file) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d || !netgate::link_ready()) return false;
  auto& read = d->request<trobot_async_filet_read>();
  // A read still in the queue is left to finish; starting over it would change the file it was
  // asked for.
  if (read.is_queued()) return false;
  // Files 128 and 129 are given 30 tries, three times as many as the others.
  const uint8_t tries = file == 128 || file == 129 ? 30 : 10;
  return read.start(file, tries, 128);
}

std::string map_device_commands_on_device_list::upload_configuration(int32_t address, const std::vector<uint8_t>& image) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return kNoDevice;
  // The file number depends on the device type and is used twice: it selects how the image is
  // split and where the parts are written. upload_parts does the remaining checks and supplies the
  // error text.
  const uint16_t file = device_type_is_odo_board(d->type_code) ? 5 : 4;
  return upload_parts(address, file, device_file_parts(file, image));
}

// An empty string means the write was started; any other text is the reason for the operator. The
// checks run from the most basic to the most specific, so the first obstacle is the one reported.
std::string map_device_commands_on_device_list::upload_parts(int32_t address, uint16_t file, const std::vector<filet_item>& parts) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return kNoDevice;
  if (!netgate::link_ready()) return "the modem's link is not ready (no port open, or its version not read yet)";
  auto& write = d->request<trobot_async_filet_write>();
  if (write.is_queued()) return "an earlier file write to this device is still queued";
  // Replaced only after the queue check, because a queued write still needs its own parts.
  write.parts = parts;
  if (write.start(file, 1)) return {};
  return "the device took no request (asleep, not active, or another transfer holds the link)";
}

bool map_device_commands_on_device_list::log_player_exists() { return current_log_player() != nullptr; }

bool map_device_commands_on_device_list::load_log_to_play(const std::string& path, std::vector<uint8_t>& records) {
  // Cleared before any check, so after a failure the caller holds no records of an earlier log.
  records.clear();
  tlog_roviks* player = current_log_player();
  if (!player || !player->load_device_log_records(path)) return false;
  for (const tlog_rovik_upload_item_ext& r : player->device_log_records()) {
    // The records are appended as their raw memory, back to back and without a header: record n
    // starts at n * sizeof r. Whoever reads the buffer must use the same structure layout.
    const auto* bytes = reinterpret_cast<const uint8_t*>(&r);
    records.insert(records.end(), bytes, bytes + sizeof r);
  }
  return true;
}

bool map_device_commands_on_device_list::is_tarnex(int32_t address) {
  trobot_vodudoduz_parameters* d = record(address);
  return d && device_type_is_tarnex(d->type_code);
}

bool map_device_commands_on_device_list::robot_movement_command(int32_t controlled, robot_movement mode, int32_t a, int32_t b) {
  trobots_list* list = robots_list();
  if (!list) return false;
  // An address that finds no device falls back to the selected one, so the command may go to a
  // device other than the one asked for.
  trobot_vodudoduz_parameters* d = list->find_device_by_address(controlled);
  if (!d) d = list->selected_device();
  if (!d || !netgate::link_ready()) return false;
  // The zeroed command matters, since most modes fill in no values: resume uses a and b,
  // run_from_start uses a alone, and for the others both arguments are ignored.
  movement_control_command c{};
  c.direction = uint8_t(mode);
  if (mode == robot_movement::resume) {
    c.values[0] = a;
    c.values[1] = b;
  } else if (mode == robot_movement::run_from_start) {
    c.values[0] = a;
  }
  return d->request<trobot_async_write_movement_control>().start(c, false, 0, {}, nullptr);
}

std::vector<wake_device_facts> map_device_commands_on_device_list::wake_devices() {
  std::vector<wake_device_facts> out;
  trobots_list* list = robots_list();
  if (!list) return out;
  for (int a = 1; a <= 254; ++a) {
    trobot_vodudoduz_parameters* d = list->device_record(a);
    // Lists the active beacons and roviks in address order; modems, robots' own records of other
    // types and inactive devices are left out.
    if (!d || !d->active || !device_type_is_beacon_or_rovik(d->type_code)) continue;
    wake_device_facts f;
    f.sleeping = d->sleeping;
    f.answer_overdue = d->is_answer_overdue();
    // Settled needs all four at once: no identification read pending, not lost, initialisation
    // confirmed and awake.
    f.settled = !d->identification_reads_pending() && !d->is_lost() && d->init_confirmed() && d->is_awake();
    f.name = display_name_of(*d);
    out.push_back(f);
  }
  return out;
}

bool map_device_commands_on_device_list::sleep_map_broadcast() {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // One command through device 0 with the broadcast argument true, in contrast to the waking,
  // which addresses the devices one by one.
  return d0 && force_sleep_wake(*d0, kPowerSleep, true);
}

// Returns how many wake commands were accepted, not how many devices woke. Device 0 must be there
// although it gets no command itself.
int map_device_commands_on_device_list::wake_map_devices() {
  trobots_list* list = robots_list();
  if (!list || !list->device0()) return 0;
  int sent = 0;
  for (int a = 1; a <= 254; ++a) {
    trobot_vodudoduz_parameters* d = list->device_record(a);
    if (!d || !d->active || !device_type_is_beacon_or_rovik(d->type_code)) continue;
    // Roviks are woken wherever they are, but a beacon only if it belongs to some submap, so
    // beacons the map does not use stay asleep.
    if (!device_type_is_rovik(d->type_code) && !positions_.beacon_in_any_submap(a)) continue;
    if (force_sleep_wake(*d, kPowerWake, false)) ++sent;
  }
  return sent;
}

std::vector<duplicate_address_group> map_device_commands_on_device_list::duplicate_address_groups() {
  std::vector<duplicate_address_group> groups;
  trobots_list* list = robots_list();
  if (!list || !duplicated_addresses) return groups;
  for (int32_t a : duplicated_addresses()) {
    duplicate_address_group g;
    g.address = a;
    // A group is added even when no awake device is found or the address is not positive. Group n
    // thus stays the nth duplicated address, which is the index change_duplicate_address takes.
    trobot_vodudoduz_parameters* d = a > 0 ? list->awake_device_by_address(a) : nullptr;
    if (d) {
      g.awake_device = true;
      const short_cpu_id own = short_id_of(d->cpu_id);
      g.connected_cpu_id = cpu_id_hex(own.data());
      g.units = d->other_units;
    }
    groups.push_back(g);
  }
  return groups;
}

void map_device_commands_on_device_list::change_duplicate_address(int32_t group, int32_t unit) {
  // The device is looked up again: it may have gone to sleep since the popup opened.
  const std::vector<duplicate_address_group> groups = duplicate_address_groups();
  // Covers a group that vanished in the meantime as well as a bad index. The sign is tested first
  // because a negative number cast to size_t would become huge.
  if (group < 0 || size_t(group) >= groups.size() || groups[size_t(group)].address <= 0) return;
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list ? list->awake_device_by_address(groups[size_t(group)].address) : nullptr;
  if (!d) return;
  // A negative unit means the connected device itself; 0 and up picks one of the other units that
  // share its address, provided the slot is filled.
  if (unit < 0) {
    change_address_dialog(*d, false);
  } else if (size_t(unit) < d->other_units.size() && d->other_units[size_t(unit)] != short_cpu_id{}) {
    change_duplicate_address_dialog(*d, d->other_units[size_t(unit)]);
  }
}

bool map_device_commands_on_device_list::search_beacons() {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // The search is sent without payload, and just when device 0 is a modem.
  return d0 && device_type_is_modem(d0->type_code) && misc_with_byte(*d0, misc::kBeaconSearch, -1);
}

// The vz:: prefix is needed: a plain journal(text) would find this method and call itself without
// end.
void map_device_commands_on_device_list::journal(const std::string& text) { vz::journal(text); }

// For a robot the address goes to list->robot(), otherwise to the plain record. On false neither
// output has been written.
bool map_device_commands_on_device_list::device_colour(int32_t address, bool robot, uint32_t& colour, uint32_t& default_colour) {
  if (robot) {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters_robot* r = list ? list->robot(address) : nullptr;
    if (!r) return false;
    colour = r->robot_colour();
    default_colour = kRobotDefaultColour;
    return true;
  }
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return false;
  colour = d->device_colour();
  default_colour = d->default_colour();
  return true;
}

stored_colour map_device_commands_on_device_list::set_device_colour(int32_t address, bool robot, uint32_t colour, bool use_default) {
  // This is also the answer when no record is found: the requested colour and no track addresses
  // to repaint.
  stored_colour stored{colour, {}};
  trobots_list* list = robots_list();
  if (robot) {
    trobot_vodudoduz_parameters_robot* r = list ? list->robot(address) : nullptr;
    if (!r) return stored;
    r->set_robot_colour(colour);
    // Read back from the record rather than taken from the argument, so the caller gets the colour
    // actually in force. use_default plays no part for a robot.
    stored.colour = r->robot_colour();
    // The robot is seen on the map through the track of the beacon it carries, and of
    // that beacon's partner when the two work as a pair.
    const int32_t carried = r->rows.address_of_rovik_on_robot ? r->rows.address_of_rovik_on_robot->value() : -1;
    // A missing row gives -1 and fails this test; the upper limit keeps the cast to a byte exact.
    if (carried >= 0 && carried <= 255) {
      stored.dot_addresses.push_back(uint8_t(carried));
      const trobot_vodudoduz_parameters* beacon = list->device_by_address(carried);
      const tdevice_rows* rows = beacon ? &beacon->rows : nullptr;
      if (rows && rows->pairing_mode && rows->pairing_mode->value() != 0 && rows->address_of_paired_rovik) {
        const int32_t paired = rows->address_of_paired_rovik->value();
        // The partner is added once and not when it is the carried beacon itself: carried 7 paired
        // with 12 gives {7, 12}, carried 7 paired with 7 gives {7}.
        if (paired >= 0 && paired <= 255 && paired != carried) stored.dot_addresses.push_back(uint8_t(paired));
      }
    }
    r->update_button();
    return stored;
  }
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return stored;
  if (use_default) {
    // Both steps are needed: the first drops the colour from the record, the second from the saved
    // settings, which would otherwise bring it back at the next start.
    d->clear_custom_colour();
    forget_saved_colour(d->radio_address);
  } else {
    d->set_custom_colour(colour);
  }
  d->update_button();
  // With use_default the colour argument is not applied, so the one to report has to come from the
  // record.
  stored.colour = d->device_colour();
  stored.dot_addresses.push_back(uint8_t(address));
  return stored;
}

std::string map_device_commands_on_device_list::device_name(int32_t address) {
  trobot_vodudoduz_parameters* d = record(address);
  return d ? d->device_name : std::string();
}

void map_device_commands_on_device_list::set_device_name(int32_t address, const std::string& name) {
  trobot_vodudoduz_parameters* d = record(address);
  // Setting an unchanged name is skipped, so the record sees a change only when there is one.
  if (d && d->device_name != name) d->set_device_name(name);
}

bool map_device_commands_on_device_list::erase_map() {
  trobots_list* list = robots_list();
  if (!list) return false;
  trobot_vodudoduz_parameters* d = list->selected_device();
  // With nothing selected the erase goes to device 0.
  if (!d) d = list->device0();
  return d && vz::erase_map(*d, true, 0, nullptr, 0);
}

bool map_device_commands_on_device_list::robot_demo_ready() {
  trobot_vodudoduz_parameters* d0 = record(0);
  return d0 && d0->robot_mode_1_or_2();
}

void map_device_commands_on_device_list::select_device(int32_t address) {
  if (trobot_vodudoduz_parameters* d = record(address)) d->select(false);
}

bool map_device_commands_on_device_list::robot_of(int32_t address) {
  trobots_list* list = robots_list();
  return list && list->robot_by_address(address) != nullptr;
}

robot_device_facts map_device_commands_on_device_list::robot_device(int32_t address) {
  robot_device_facts f;
  trobots_list* list = robots_list();
  if (!list) return f;
  const trobot_vodudoduz_parameters* d0 = list->device0();
  // Filled in before the addressed record is looked up, so it is valid even when the record flag
  // stays false.
  f.device0_q58 = d0 && device_type_is_q58_robot(d0->type_code);
  const trobot_vodudoduz_parameters* d = controlled_record(address);
  if (!d) return f;
  f.record = true;
  f.controllable = d->is_robot_or_ext_controlled_rovik();
  // True for a rovik that could be driven but does not have external control on; for other types a
  // false controllable is not explained this way.
  f.ext_control_off = device_type_is_rovik(d->type_code) && !f.controllable;
  // The manual power is the one the manual motion drives with.
  if (d->rows.left_motor_power) {
    f.power_row = true;
    f.power = d->rows.left_motor_power->value();
  }
  return f;
}

void map_device_commands_on_device_list::make_current_robot(int32_t address) {
  // A missing list or negative address gives null here, and the current robot stays as it was.
  trobots_list* list = robots_list();
  if (trobot_vodudoduz_parameters* d = list && address >= 0 ? list->device_by_address(address) : nullptr)
    d->update_current_robot();
}

int32_t map_device_commands_on_device_list::first_active_robot() {
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters_robot* r = list ? list->first_active_robot() : nullptr;
  // -1 means no active robot, as 0 is within the range record() accepts.
  return r ? r->radio_address : -1;
}

void map_device_commands_on_device_list::set_robot_power(int32_t address, int32_t power) {
  trobot_vodudoduz_parameters* d = controlled_record(address);
  if (d && d->rows.left_motor_power) d->rows.left_motor_power->set_value(power);
}

void map_device_commands_on_device_list::reset_robot(int32_t controlled, int32_t power, bool lidars) {
  trobots_list* list = robots_list();
  if (!list) return;
  // The power belongs to the plain reset; resetting the lidars leaves the power row untouched.
  if (!lidars) set_robot_power(controlled, power);
  // The command goes to the map view's current robot, which need not be the controlled address
  // whose power was just set. Without a current robot the power change still stands.
  trobot_vodudoduz_parameters_robot* current = list->robot_by_address(device_links().map_view->current_robot_number());
  if (!current) return;
  const uint8_t zeros[28] = {};
  send_robot_command(*current, lidars ? kRobotResetLidars : kRobotReset, zeros, sizeof zeros);
}

bool map_device_commands_on_device_list::upload_distance_correction(int32_t address, const std::string& path) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return false;
  // A file with no point in it would leave the device an empty table: it is refused before
  // the device's calibration is touched.
  distance_calibration trial;
  // The file is first loaded into the trial table, and the && chain reaches the device's own load
  // only if that worked and gave at least one point. The order must stay, since
  // load_device_grad_csv changes the device's calibration.
  if (!defaults_settings().load_grad_csv(path, calibration_ref{trial.bytes.data(), &trial.points}) ||
      trial.points.empty() || !load_device_grad_csv(d, path))
    return false;
  // Sent after the load, so that the command refers to the new table. The true that follows
  // reports the load, not the outcome of this send.
  send_misc_command(*d, misc::kDistanceCorrection, nullptr, 0, 0);
  return true;
}

bool map_device_commands_on_device_list::submap_write_waiting() {
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) return false;
  // The request may not exist, hence the null test below.
  const auto* write = d0->find_request<trobot_async_submap_parameters_write>();
  // Any one of three signs counts as waiting: the state kept in device 0, a write in the queue, or
  // a rewrite noted for later.
  return d0->submap_write_state != 0 || (write && (write->is_queued() || write->pending_rewrite));
}

bool map_device_commands_on_device_list::report_pressed_beacon(int32_t address) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // The submap check stands last so that it runs just for an address that fits a byte and with a
  // device 0 to report to.
  if (!d0 || address < 0 || address > 255 || !main_submaps().pressed_beacon_check(uint8_t(address))) return false;
  return misc_with_byte(*d0, misc::kPressedBeacon, address);
}

void map_device_commands_on_device_list::toggle_device_sleep(int32_t address) {
  trobot_vodudoduz_parameters* d = record(address);
  if (!d) return;
  // There is a third state: a device neither marked sleeping nor awake gets no command.
  if (d->sleeping)
    d->use_and_wake();
  else if (d->is_awake())
    force_sleep_wake(*d, kPowerSleep, false);
}

// Qt reports ApplicationActive while the application is in front, so this turns false when the
// operator switches to another one.
bool map_device_commands_on_device_list::foreground() { return QGuiApplication::applicationState() == Qt::ApplicationActive; }

trobot_vodudoduz_parameters* map_device_commands_on_device_list::controlled_record(int32_t address) {
  trobots_list* list = robots_list();
  if (!list || address < 0) return nullptr;
  // Here 255 leads to device 0, whereas record(255) would look up the entry at index 255; the two
  // lookups must not be swapped.
  return address == kControlledPortUnit ? list->device0() : list->device_by_address(address);
}

trobot_vodudoduz_parameters* map_device_commands_on_device_list::motion_record(int32_t address) {
  trobot_vodudoduz_parameters* d = controlled_record(address);
  if (!d) return nullptr;
  // The unit on the port is judged by its type alone and need not report itself awake; any other
  // device must be awake to be driven.
  if (address == kControlledPortUnit) return device_type_is_odo_board(d->type_code) ? d : nullptr;
  return d->is_awake() ? d : nullptr;
}

bool map_device_commands_on_device_list::target(int32_t address, int, int32_t manual_power, motion_target& out) {
  trobot_vodudoduz_parameters* d = motion_record(address);
  if (!d) return false;
  // Written only once a drivable record is found, so a false result leaves the caller's target
  // alone. Without a power row the power keeps its default.
  out = {};
  out.device0 = address == kControlledPortUnit;
  // The odometry board on the port drives with the map's power edit; a robot by radio
  // with the power row the edit set for it. Both motors take it alike.
  if (out.device0) out.power = manual_power;
  else if (d->rows.left_motor_power) out.power = d->rows.left_motor_power->value();
  out.left = out.right = out.power;
  return true;
}

bool map_device_commands_on_device_list::send(int32_t address, const movement_control_command& c) {
  trobot_vodudoduz_parameters* d = motion_record(address);
  // The record is looked up again for every command, so a robot that fell asleep while the control
  // was held gets no further ones.
  if (!d || !netgate::link_ready()) return false;
  auto& item = d->request<trobot_async_write_movement_control>();
  item.start(c, false, 0, {}, nullptr);
  // The answer is the request's was_queued after the start, not the value start() returns.
  return item.was_queued;
}

}  // namespace vz

namespace vz {

namespace {

namespace misc = tessaro::protocol::misc;

// The entry of a choice row whose caption is the text; -1 when none.
int32_t entry_named(const tvodudoduz_parameter_enum* row, const std::string& text) {
  // A missing row or caption table gives -1 as well, so a caller that got 0 or more may use the
  // row without testing it again. Of equal captions the first wins.
  if (!row || !row->values) return -1;
  for (int32_t i = 0; i < row->entry_count(); ++i)
    if (row->values->caption(i) == text) return i;
  return -1;
}

}  // namespace

bool map_device_commands_on_device_list::system_profile(int32_t number, int32_t band, std::string& name,
                                       std::vector<std::pair<int32_t, std::string>>& channels) {
  tsystem_profiles* profiles = system_profiles();
  const tsystem_profile* p = profiles ? profiles->find(number, uint8_t(band)) : nullptr;
  // name and channels are left untouched when the profile is unknown; on success the old channels
  // are replaced, not added to.
  if (!p) return false;
  name = p->name;
  channels.clear();
  for (const profile_channel& c : p->channels) channels.emplace_back(c.number, c.name);
  return true;
}

bool map_device_commands_on_device_list::radio_profile_name(int32_t number, std::string& name) {
  trobot_vodudoduz_parameters* d0 = record(0);
  const tvodudoduz_parameter_enum* row = d0 ? d0->rows.radio_profile : nullptr;
  if (!row || !row->values) return false;
  // A row without a code table numbers its entries from 0; index_of_code answers 0 for an
  // unknown code, so the table is searched here.
  int32_t i = row->codes.empty() ? number : -1;
  // Turns a profile number into a row entry: with codes 3, 7, 9 the number 7 gives entry 1, and 5
  // leaves i at -1, so the method returns false. If a code occurs twice, the last one counts.
  for (size_t k = 0; k < row->codes.size(); ++k)
    if (row->codes[k] == number) i = int32_t(k);
  // Also guards the case without a code table, where number is used as the index unchecked, and a
  // table longer than the list of captions.
  if (i < 0 || i >= row->entry_count()) return false;
  name = row->values->caption(i);
  return true;
}

std::string map_device_commands_on_device_list::modem_profile_text() {
  trobot_vodudoduz_parameters* d0 = record(0);
  // Empty text stands for a missing device 0 or a missing row.
  return d0 && d0->rows.system_profile ? d0->rows.system_profile->value_text() : std::string();
}

std::string map_device_commands_on_device_list::modem_radio_profile_text() {
  trobot_vodudoduz_parameters* d0 = record(0);
  return d0 && d0->rows.radio_profile ? d0->rows.radio_profile->value_text() : std::string();
}

bool map_device_commands_on_device_list::apply_system_profile(const std::string& name, int32_t) {
  trobot_vodudoduz_parameters* d0 = record(0);
  const int32_t entry = d0 ? entry_named(d0->rows.system_profile, name) : -1;
  if (entry < 0) return false;
  // The row has to be set before the write, which is given just the device and not the new value.
  // The write and the misc command follow even when this entry was already set.
  d0->rows.system_profile->set_value(entry);
  write_control_params(*d0);
  send_misc_36(*d0);
  return true;
}

bool map_device_commands_on_device_list::apply_radio_profile(const std::string& name) {
  trobot_vodudoduz_parameters* d0 = record(0);
  // False here can also mean that the profile is already in force: nothing is written then, unlike
  // in apply_system_profile. The caller cannot tell this from an unknown name.
  if (!d0 || !d0->rows.radio_profile || d0->rows.radio_profile->value_text() == name) return false;
  const int32_t entry = entry_named(d0->rows.radio_profile, name);
  if (entry < 0) return false;
  d0->rows.radio_profile->set_value(entry);
  write_control_params(*d0);
  send_misc_37(*d0, false);
  return true;
}

void map_device_commands_on_device_list::use_and_wake(int32_t address) {
  // An address without a record is passed over silently, and the caller gets no sign of it.
  if (trobot_vodudoduz_parameters* d = record(address)) d->use_and_wake();
}

}  // namespace vz
