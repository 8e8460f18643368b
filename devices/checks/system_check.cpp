/*
 * Drives the repeated system check. run() rebuilds the message lists, takes one clock reading,
 * empties the problem lists and flags and fills them again with device_scan(); the later steps
 * read that shared state and post messages or send settings, so they depend on the order of calls.
 * Members such as coordinates_hold and no_devices_time live on between runs and delay a reaction
 * until a state has lasted. The helpers before run() rate firmware versions and turn a problem
 * list into a message.
 */
#include "devices/checks/system_check.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/messages/message_slots.h"
#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "base/strings/string_table.h"
#include "devices/blocks/network_blocks.h"
#include "devices/checks/check_helpers.h"
#include "devices/defaults/supported_versions.h"
#include "devices/links/device_links.h"
#include "devices/ports/port_units.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "wire/misc_commands.h"

namespace vz {

using namespace checks;

// Each list gets a pointer to the other one in the same object, so the pair lives and ends
// together.
headless_message_lists::headless_message_lists() {
  left_.set_partner(&right_);
  right_.set_partner(&left_);
}

// The setting is read on each call, so a change moves the following info messages to the other
// side at once.
tmessages_list& headless_message_lists::info() { return gparams().messages_info_right ? right_ : left_; }

check_window_stand_in::check_window_stand_in() : stand_in("device checks -> map window message lists") {}

// Returns 1 when the type has no table row or the version is 0.0, 2 when it is older than the row
// asks, 3 when it is newer than kSetVersion and 0 otherwise. Key variants have their own rows 2000
// apart: type 45 with variant 1 is looked up as 2045.
int32_t fw_version_status(const tdevice_supported_versions& table, uint8_t type_code, uint8_t hw_variant,
                          uint8_t major, uint8_t minor, int32_t build, int32_t key_variant) {
  const tdevice_version_item* row = table.find_row(int32_t(type_code) + 2000 * key_variant);
  if (!row || (major == 0 && minor == 0)) return 1;
  // A negative build counts as 0, because the version holds it in one unsigned byte.
  firmware_version v{major, minor, uint8_t(build < 0 ? 0 : build)};
  table.lift_to_set_version(v, type_code, uint8_t(key_variant), hw_variant);
  firmware_version reduced = v;
  // Minor versions 10 to 19 of major 7 are compared with the row as 0 to 9, so 7.13 is measured as
  // 7.3. The comparison with kSetVersion below uses the version without this reduction.
  if (reduced.major == 7 && reduced.minor >= 10 && reduced.minor <= 19) reduced.minor = uint8_t(reduced.minor - 10);
  if (compare_versions(reduced, row->version) < 0) return 2;
  if (compare_versions(v, tdevice_supported_versions::kSetVersion) > 0) return 3;
  return 0;
}

tsystem_check::tsystem_check(trobots_list& list, check_links links, tport_units* units)
    : list_(list), links_(links), units_(units) {}

trobot_vodudoduz_parameters* tsystem_check::device0() const { return list_.device0(); }

bool tsystem_check::device0_modem() const {
  const trobot_vodudoduz_parameters* d0 = device0();
  return d0 && is_modem(*d0);
}

std::string tsystem_check::list_text(problem p) const {
  // device0() is used without a null test, so flags_.modem may be set only while device0 exists.
  // Without a modem, -1 is passed in place of its address.
  return address_list_text(lists_[size_t(p)], flags_.modem ? int32_t(device0()->request_address()) : -1);
}

// With an empty list the slot is removed on both sides, so the message goes wherever it was
// posted. Otherwise the id chooses the hint added to the text and the colour, which is red unless
// a case changes it.
void tsystem_check::post_address_list_warning(tmessages_list_item* slot, problem p, tmystrings_index id) {
  if (list(p).empty()) {
    left().remove(slot);
    right().remove(slot);
    return;
  }
  std::string text = id == s_chk_duplicated ? address_list_text_plain(list(p)) : list_text(p);
  tcolor colour = check_colour::red;
  if (id == s_chk_duplicated) {
    text += " - units a/b below, right-click to re-address";
    colour = check_colour::blue;
  } else if (id == s_chk_fec_mismatch) {
    text += " - change FEC in radio parameters";
  } else if (id == s_chk_too_close) {
    text += ml_string(s_chk_too_close_tail);
  } else if (id == s_chk_map_not_uploaded) {
    if (flags_.modem_type24) text += links_.map_data->map_frozen() ? " - unfreeze map and freeze again" : " - freeze the map";
    colour = check_colour::brown;
  } else if (id == s_chk_coordinates_undefined) {
    text += ml_string(links_.map_data->all_frozen() ? s_chk_all_frozen_tail : s_chk_max4_tail);
  }
  left().put_message(slot, ml_string(id) + ": " + text, 2, colour);
}

// The counterpart for the right list: the caller gives the colour and suffix, and no hint is
// chosen by id.
void tsystem_check::post_address_list_notice(tmessages_list_item* slot, problem p, tmystrings_index id,
                                             tcolor colour, const std::string& suffix) {
  if (list(p).empty()) {
    left().remove(slot);
    right().remove(slot);
    return;
  }
  right().put_message(slot, ml_string(id) + ": " + list_text(p) + suffix, 2, colour);
}

void tsystem_check::run() {
  // The position packs held back by a map edit come back after a few checks.
  device_links().device_list->lower_submap_countdown();
  ++list_.check_run_count;
  left().rebuild();
  right().rebuild();

  // Robots and rovik devices that drive one.
  bool robot_like = false;
  for (int a = 0; a < trobots_list::kDeviceCount; ++a) {
    trobot_vodudoduz_parameters* d = list_.device_record(a);
    // Devices that are not awake are passed over, so a robot is not dropped here just because its
    // device fell asleep.
    if (!d || !d->is_awake()) continue;
    if (d->is_robot_or_ext_controlled_rovik()) {
      list_.robot_seen(d->radio_address, nullptr);
      robot_like = true;
    } else {
      list_.robot_gone(d->radio_address);
    }
  }
  links_.window->show_robot_panels(robot_like);

  list_.for_each_device([](trobot_vodudoduz_parameters& d) { d.periodic_update(); });
  links_.map_data->apply_pending_beacon_settings();
  const int32_t remembered = links_.map_data->remembered_count();
  // A negative remembered count means there is nothing to compare with and gives 0. With 3
  // remembered and 4 present the change is 1, which holds back the coordinate messages below.
  submap_count_change_ = remembered >= 0 ? int32_t(links_.map_data->submaps().size()) - remembered : 0;
  // One reading serves the whole run, so the steps compare against the same moment. Code placed
  // above this line would still see the time of the previous run.
  now_ = messages_clock()();

  if (mf_nia_refusal_until != 0 && now_ > mf_nia_refusal_until) mf_nia_refusal_until = 0;
  // Has to come before device_scan(): without it, problems and flags of the last run would mix
  // with the new ones.
  for (auto& l : lists_) l.clear();
  flags_ = {};
  device_scan();

  trobot_vodudoduz_parameters* d0 = device0();
  // The request stays pending until a modem is there and no misc command is queued, and is cleared
  // once the command has been passed on.
  if (!list_.pending_modem_defaults.empty() && flags_.modem && !flags_.misc_queued && d0) {
    const uint8_t zeroed[16] = {};
    send_misc_command(*d0, tessaro::protocol::misc::kApplyDefaultsQuiet, zeroed, sizeof zeroed, 0);
    list_.pending_modem_defaults.clear();
  }

  radio_profile_switch_step();
  time_sync_step();
  track_keep_clear_step();

  if (flags_.beacon_without_submaps && !links_.map_data->creating_first_submap())
    links_.map_data->create_first_submap();

  submap_scan();
  demo_robot_check();
  robots_check();

  single_messages();
  map_not_frozen_message();
  advanced_nia_message();

  map_upload_progress();
  submap_messages();

  // Each run with pending writes or a changed submap count moves the hold 2 seconds ahead. The
  // frequency, coordinate, upload and fusion messages come back when that time has passed without
  // another change.
  if (flags_.pending_writes > 0 || submap_count_change_ != 0) {
    coordinates_hold = now_ + 2.0 / 86400.0;
  } else if (now_ > coordinates_hold) {
    same_frequency_check();
    coordinates_and_upload_messages();
    fusion_messages();
  }

  uwb_presence_check();
  readout_per_cycle_check();
  mf_nia_check();
  architecture_firmware_check();

  device_list_messages();

  links_.environment->duplicate_address_supervisor();
  links_.live->run_supervisors();

  links_.window->render_messages();
  device_counters();
  links_.map_data->refresh_if_flagged();
  second_router_block();

  if (trobot_vodudoduz_parameters* shown = list_.shown_device()) shown->notify_write_state();
  links_.map_data->perform_requested_map_load();

  const int32_t m2 = links_.map_data->m2_submap(0);
  // 255 means no M2 submap. The second one is checked only if the first gave no warning, as both
  // post to slot 78.
  if (d0 && device_is_plain_modem(*d0) && m2 != 255 && !m2_submap_check(m2))
    m2_submap_check(links_.map_data->m2_submap(1));
  frozen_map_messages();
  ext_usb_rescan();
  default_mix_message();
  scheduled_wake();
  wakeup_sync_notice();
}

void tsystem_check::second_router_block() {
  trobot_vodudoduz_parameters* d0 = device0();
  const double changed = links_.window->view_change_time();
  // A change time of 0 means nothing waits to be written. The write goes out more than 10 seconds
  // after the last view change, and not before the router settings have been read.
  if (!d0 || !flags_.modem || changed == 0 || (now_ - changed) * 86400.0 <= 10.0 || !d0->router_read) return;
  // A write the gates refuse leaves the time set: the next run tries again.
  if (write_router_params2(*d0, false, false)) links_.window->clear_view_change_time();
}

void tsystem_check::ext_usb_rescan() {
  // Without port units the request is left standing.
  if (!list_.ext_usb_rescan_request || !units_) return;
  // The request holds until a rescan went through; one the rescan itself raised stays.
  list_.ext_usb_rescan_request = false;
  if (!units_->refresh_ext_usb_units()) list_.ext_usb_rescan_request = true;
}

void tsystem_check::device_counters() {
  int32_t active = 0, roviks = 0, awake = 0, awake_roviks = 0;
  list_.device_counts(active, roviks, awake, awake_roviks);
  // Both texts show roviks before the slash and the other devices after it: 5 awake devices with 2
  // roviks among them give "2/3".
  links_.window->device_counters(std::to_string(awake_roviks) + "/" + std::to_string(awake - awake_roviks),
                                 std::to_string(roviks) + "/" + std::to_string(active - roviks));
  // The 10 second wait starts when the last awake device goes, not on each run without one, and a
  // single awake device cancels it. previous_awake must be updated at the end, or this change
  // could not be seen.
  if (awake != 0)
    no_devices_time = 0;
  else if (previous_awake != 0)
    no_devices_time = now_ + 10.0 / 86400.0;
  const trobot_vodudoduz_parameters* d0 = device0();
  if (!flags_.capture && awake == 0 && !links_.environment->imu_log_or_player_shown() &&
      !(d0 && device_type_is_tarnex(d0->type_code)) && no_devices_time != 0 && now_ > no_devices_time)
    links_.window->clear_tracks_and_marks();
  previous_awake = awake;
}

void tsystem_check::default_mix_message() {
  tmessages_list_item* slot = message_slot(kDefaultMixSlot);
  if (flags_.in_default && flags_.not_default) {
    // Disarmed on posting, so a mix is reported once for each arming and not on each run. The
    // message is cleared when the mix is over.
    if (list_.default_mix_armed) {
      list_.default_mix_armed = false;
      right().post_message(slot,
                           "Some beacons are in default settings and some are not. Press the \"Default\" button "
                           "to apply default settings",
                           120, check_colour::amber);
    }
  } else {
    right().clear_message(slot);
  }
}

void tsystem_check::scheduled_wake() {
  if (list_.scheduled_wake_time == 0 || now_ <= list_.scheduled_wake_time) return;
  // Cleared before the device is looked up, so the request is used up even if the address is
  // unknown or the device is already active.
  list_.scheduled_wake_time = 0;
  trobot_vodudoduz_parameters* d = list_.device_by_address(list_.scheduled_wake_address);
  if (d && !d->active) d->use_and_wake();
}

}  // namespace vz
