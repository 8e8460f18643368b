// The modem membership commands: the beacons' auto-join of an unfrozen submap, a
// stationary beacon replaced in its submap by a new one at the same local position, removed
// addresses let in again, and the units on ports of their own listed. A write the modem's
// device layer refuses is answered as refused, with its reason, never as written.
#include "app/shell/main_window_links.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "map/data/submap_member_replace.h"
#include "map/data/submap_model.h"

namespace vz {

namespace {

// autojoin, smreplace and readmit work through the modem's record and stop when there is none,
// while extusb walks the whole device list. autojoin changes a row, sends it and puts the old
// value back if the write is refused. smreplace changes the submap data first and writes it to the
// modem only when the replacement succeeded. readmit is a chain in which the mask write and the
// search command must each be accepted before the next step is tried.
void answer(const std::string& text) { write_command_result(text); }

// Returns null both without a device list and without a modem record, so callers must test the
// result.
trobot_vodudoduz_parameters* modem() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

void cmd_autojoin(const std::string& raw) {
  // The eight characters skipped are the length of "autojoin"; a command word of another length
  // would need another number here.
  const std::string word = raw.size() > 8 ? trim_command_text(std::string_view(raw).substr(8)) : std::string();
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR autojoin: vodudoduz not ready");
    return;
  }
  tvodudoduz_parameter_enabling* row = d0->rows.beacons_auto_join;
  if (!row) {
    answer("ERROR autojoin: no param");
    return;
  }
  // Any word other than "on" or "off", including "status" or nothing at all, only reports the
  // present state and writes nothing.
  if (word != "on" && word != "off") {
    answer(std::string("OK autojoin: beacons auto-join unfrozen submap = ") + (row->is_enabled() ? "ON" : "OFF") +
           " (Vodudoduz copy of router flag bit 23; modem " + firmware_version_status_text(*d0) + ")");
    return;
  }
  // The old state must be saved before the row changes, as it is the only source for the undo
  // below. The row is set and marked first because the write call receives just the device record,
  // not the new value.
  const bool was = row->is_enabled();
  row->set_enabled(word == "on");
  row->set_modified_as(true, true);
  if (!write_router_params(*d0, false, false)) {
    // Nothing went to the modem: the row shows what the modem holds again.
    row->set_enabled(was);
    row->set_modified_as(false, false);
    answer("NOT applied: autojoin " + word + " - the router parameters were not written: " + router_write_refusal());
    return;
  }
  command_journal("AUTOJOIN: beacons auto-join unfrozen submap -> " + word +
                  " (router flag bit 23 written; older modems ignore it)");
  answer("OK autojoin " + word + " - written to the modem; read back with \"autojoin status\" after 2 s");
}

void cmd_smreplace(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  const command_rest a = split_at_first_blank(r.rest);
  const command_rest b = split_at_first_blank(a.rest);
  // The new address takes the whole remainder of the line, unlike the first two arguments, which
  // are single words.
  const std::string id_word = trim_command_text(a.word), old_word = trim_command_text(b.word), new_word = b.rest;
  if (id_word.empty() || old_word.empty() || new_word.empty()) {
    answer("ERROR smreplace: usage: smreplace <submap id> <old addr> <new addr>");
    return;
  }
  const int64_t id = number_or_minus_one(id_word), old_address = number_or_minus_one(old_word),
                new_address = number_or_minus_one(new_word);
  // Submap id 0 is allowed but address 0 is not. The helper's -1 for unreadable text fails these
  // limits too, and the upper bound of 254 means the casts to uint8_t below lose nothing.
  if (id < 0 || id > 254 || old_address < 1 || old_address > 254 || new_address < 1 || new_address > 254 ||
      old_address == new_address) {
    answer("ERROR smreplace: bad arguments \"" + id_word + "\" \"" + old_word + "\" \"" + new_word + "\"");
    return;
  }
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR smreplace: no modem");
    return;
  }
  const submap_replace_result res =
      replace_submap_member(main_submaps(), int32_t(id), uint8_t(old_address), uint8_t(new_address));
  const std::string ids = std::to_string(id), olds = std::to_string(old_address), news = std::to_string(new_address);
  // Every outcome except done returns here, so the write and the journal entry below happen only
  // after a completed replacement.
  switch (res.kind) {
    case submap_replace_result::no_submap: answer("ERROR smreplace: submap " + ids + " not found"); return;
    case submap_replace_result::old_not_member:
      answer("ERROR smreplace: beacon " + olds + " is not in submap " + ids);
      return;
    case submap_replace_result::new_is_member:
      answer("ERROR smreplace: beacon " + news + " is already in submap " + ids);
      return;
    case submap_replace_result::done: break;
  }
  const std::string position =
      "x=" + fixed_text(res.x, 3) + " y=" + fixed_text(res.y, 3) + " h=" + fixed_text(res.h, 3);
  write_submap_params(*d0, 0, true, 1);
  command_journal("SMREPLACE: submap " + ids + ": beacon " + olds + " -> " + news + " (same local position " +
                  position + ", starting-beacon role carried, freeze untouched) - written to the modem");
  answer("OK smreplace: submap " + ids + " beacon " + olds + " -> " + news + " (" + position + ", frozen=" +
         true_false(res.frozen) + ") written to the modem - verify with the map");
}

void cmd_readmit(const std::string&) {
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR readmit: no modem");
    return;
  }
  // The mask write comes first, so a refusal at this point ends the command before the search
  // command or the wake.
  if (!write_devices_submaps_mask(*d0)) {
    answer("NOT applied: readmit - the modem did not take the device-enabled mask write (port closed, modem not "
           "identified yet or its mask not read); nothing else sent");
    return;
  }
  // A refusal here does not take back the mask write from the step before, which is why the answer
  // says it is queued.
  if (!send_misc_command(*d0, 55, nullptr, 0, 0)) {
    answer("NOT applied: readmit - the device-enabled mask write is queued, but the modem did not take the "
           "preliminary search command (port closed or modem version not read yet); no wake sent");
    return;
  }
  command_journal("READMIT: device-enabled mask rewritten (every address absent from the list is enabled again) + "
                  "preliminary search window opened; a wake broadcast follows");
  const bool woke = force_sleep_wake(*d0, 2, true);
  // A refused wake does not turn the answer into an error, since the first two steps were
  // accepted; the text says that the wake is still to be sent. The two hooks run only after an
  // accepted wake, and either may be unset.
  if (woke) {
    if (device_command_hooks().range_matrix_clear) device_command_hooks().range_matrix_clear();
    if (device_command_hooks().wake_latency_snapshot) device_command_hooks().wake_latency_snapshot();
  }
  answer(std::string("OK readmit: modem device-enabled mask rewritten (removed addresses enabled again), preliminary "
                     "search window opened, ") +
         (woke ? "wake broadcast sent" : "wake broadcast NOT sent (the modem refused it - send \"wake\")") +
         " - a removed unit registers again on its address within one wake cycle (verify with status)");
}

void cmd_extusb(const std::string&) {
  trobots_list* list = robots_list();
  if (!list) {
    answer("ERROR extusb: no devices");
    return;
  }
  std::string entries;
  int count = 0;
  int index = 0;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    // The index advances for each device visited, including those that are not listed. If the
    // third device is the first external unit, it is shown as [2] while the count is 1.
    const int at = index++;
    auto* unit = dynamic_cast<trobot_vodudoduz_parameters_ext*>(&d);
    if (!unit) return;
    ++count;
    // The two more specific types are tested first; the general name remains for a unit that is
    // neither.
    const char* kind = dynamic_cast<trobot_vodudoduz_parameters_ext_usb*>(&d)   ? "trobot_vodudoduz_parameters_ext_usb"
                       : dynamic_cast<trobot_vodudoduz_parameters_ext_rhr*>(&d) ? "trobot_vodudoduz_parameters_ext_rhr"
                                                                                 : "trobot_vodudoduz_parameters_ext";
    entries += " | [" + std::to_string(at) + "] " + kind + " port=" + device_port_text(&d) + " name=" + name_of(d) +
               " own_address=" + std::to_string(d.request_address()) +
               " ver_major=" + std::to_string(d.firmware_major) + " active=" + true_false(d.is_awake()) +
               " ident=" + unit->identification_status_text();
    // A major version of 0 makes the unit get an identification request. Its entry was composed
    // before that, so the status text shows the state prior to the request.
    if (d.firmware_major == 0) {
      unit->request_identification("headless extusb");
      entries += " -> identification requested";
    }
  });
  window_links().devices->refresh_ext_usb_units();
  command_journal("EXTUSB: " + std::to_string(count) +
                  " ext-USB unit(s) listed, unnamed ones asked to identify, list refresh requested");
  answer("OK extusb: " + std::to_string(count) + " ext-USB unit(s)" + entries);
}

}  // namespace

void add_membership_commands(command_dispatcher& d) {
  d.set_handler("autojoin", cmd_autojoin);
  d.set_handler("smreplace", cmd_smreplace);
  d.set_handler("readmit", cmd_readmit);
  d.set_handler("extusb", cmd_extusb);
}

}  // namespace vz
