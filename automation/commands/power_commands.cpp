// The power and transmit commands: the network or one device to sleep or awake, a device
// out of the program's polling or back in, the reads of a device's transmit-radio block,
// the program-wide read policy of that block, the flash band's place and a device's
// sleep-by-timeout.
#include "app/shell/main_window_links.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "base/settings/global_params.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/control_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/choice_rows.h"
#include "devices/params/specialised_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/robots_list.h"

namespace vz {

// One shared set, returned by reference so that hooks assigned through it stay in place. A hook
// may be unset, so the commands below test each one before calling it, directly or through
// ignore_failure.
command_hooks& device_command_hooks() {
  static command_hooks hooks;
  return hooks;
}

namespace {

void answer(const std::string& text) { write_command_result(text); }

// For side steps that must not cost the command its answer: an empty function is skipped and an
// exception is dropped.
void ignore_failure(const std::function<void()>& step) {
  if (!step) return;
  try {
    step();
  } catch (...) {
  }
}

// The shared steps of the one-device commands: the address and the device, or the refusal
// already answered (null).
trobot_vodudoduz_parameters* addressed_device(const std::string& raw, const std::string& word) {
  // A null return means the refusal has been written, so callers must return without answering
  // again. The word is passed in only to name the command in those texts.
  const command_rest r = split_at_first_blank(raw);
  if (!r.has_blank) {
    answer("ERROR " + word + ": usage: " + word + " <radio_addr>");
    return nullptr;
  }
  const auto address = radio_address_of(r.rest);
  if (!address) {
    answer("ERROR " + word + ": bad radio address \"" + r.rest + "\"");
    return nullptr;
  }
  // Tested before the search, so an empty list is reported as such and not as a wrong address.
  if (!device_list_has_devices()) {
    answer("ERROR " + word + ": no devices");
    return nullptr;
  }
  trobot_vodudoduz_parameters* d = device_by_radio_address(*address);
  if (!d) answer("ERROR " + word + ": device " + std::to_string(*address) + " not in the device list");
  return d;
}

// Acts through device 0 with the broadcast flag set. A missing list, a missing device 0, a refusal
// and an exception all end as ok = false and share one error text.
void cmd_sleep_wake(bool wake) {
  bool ok = false;
  try {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
    // The mode is 2 for wake and 0 for sleep; the last argument is true for the whole network and
    // false in the one-device commands.
    ok = d0 && force_sleep_wake(*d0, wake ? 2 : 0, true);
  } catch (...) {
    ok = false;
  }
  // Runs whatever ok says, so the measured ranges are cleared even when the broadcast was not
  // accepted. Sleep clears the map as well, under the same rule.
  ignore_failure(device_command_hooks().range_matrix_clear);
  if (!wake) {
    ignore_failure(device_command_hooks().clear_map_silent);
    answer(ok ? "OK: sleep (broadcast) queued" : "ERROR: sleep failed (no modem?)");
    return;
  }
  if (!ok) {
    answer("ERROR: wake failed (no modem?)");
    return;
  }
  // Reached only after an accepted wake, so a failed one leaves no snapshot behind.
  if (device_command_hooks().wake_latency_snapshot) device_command_hooks().wake_latency_snapshot();
  command_journal("WAKE broadcast sent");
  answer("OK: wake (broadcast) queued");
}

// The one-device form of sleep and wake: same modes, no broadcast, and the map is left alone.
void cmd_devsleep_devwake(const std::string& raw, const std::string& word, bool wake) {
  trobot_vodudoduz_parameters* d = addressed_device(raw, word);
  if (!d) return;
  const std::string name = name_of(*d);
  const char* what = wake ? "wake" : "sleep";
  // Written before the attempt, so the journal shows the command even when the request is refused
  // below.
  command_journal(upper_ascii(word) + ": " + name + " -> " + what + " (this device only, no broadcast)");
  d->check_use_box();
  bool accepted = false;
  // An exception is treated like a refusal, so the command still gets an answer.
  try {
    accepted = force_sleep_wake(*d, wake ? 2 : 0, false);
  } catch (...) {
    accepted = false;
  }
  if (!accepted) {
    answer("ERROR " + word + ": force_sleep refused (COM port closed or modem version not read yet)");
    return;
  }
  // Unlike the broadcast, this clears the ranges only after the request was accepted.
  ignore_failure(device_command_hooks().range_matrix_clear);
  answer("OK " + word + ": " + name + " " + what + " queued (this device only)");
}

// Changes only the program's own polling state on the record; the device is sent nothing from
// here.
void cmd_devoff_devon(const std::string& raw, const std::string& word, bool active) {
  trobot_vodudoduz_parameters* d = addressed_device(raw, word);
  if (!d) return;
  const std::string name = name_of(*d);
  command_journal(upper_ascii(word) + ": " + name + " -> active=" + true_false(active) +
                  " (Vodudoduz polling only, no radio command)");
  // The hold is the reverse of active: devoff sets it and devon lifts it. Both fields have to
  // change together, or the record would say that polling is held off for an active device.
  d->polling_held_off = !active;
  d->set_active(active);
  // Reads the flag back from the record, so the answer shows the state that resulted and not
  // merely the one asked for.
  answer("OK " + word + ": " + name + " active=" + true_false(d->active));
}

void cmd_notx_tx(const std::string& raw, const std::string& word, bool blocked) {
  trobot_vodudoduz_parameters* d = addressed_device(raw, word);
  if (!d) return;
  // A reference, so the changes below land in the device's own record.
  tradio_settings_set& set = d->radio_tx_block;
  // Every record carries the block's rows; only a dual-radio rovik has the radio behind them.
  if (!set.rows || !has_second_radio_block(*d)) {
    answer("ERROR " + word + ": device " + std::to_string(d->radio_address) + " has no TX radio set");
    return;
  }
  // Both directions also restart the count of failed reads, so failures from before the command do
  // not carry over.
  set.blocked = blocked;
  set.failed_reads = 0;
  // Only unblocking drops the answered mark, so data from before no longer counts as an answer
  // once reads are let through. Blocking leaves the mark as it was.
  if (!blocked) set.set_answered(false);
  const std::string name = name_of(*d);
  command_journal(upper_ascii(word) + ": " + name + " TX radio block read blocked=" + true_false(blocked));
  answer("OK " + word + ": " + name + " TX radio block read blocked=" + true_false(set.blocked));
}

// A command with no argument at all means "status". A trailing blank can still leave an empty
// rest, which is why the callers test for an empty argument too.
std::string lower_rest(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  return r.has_blank ? lower_ascii(r.rest) : std::string("status");
}

// The argument is already in lower case, so "ON" works like "on". Anything but on, off or status
// is refused before the policy is touched.
void cmd_txpolicy(const std::string& raw) {
  const std::string arg = lower_rest(raw);
  if (arg == "status" || arg.empty()) {
    answer("OK txpolicy: tx_policy=" + tx_radio_block_policy_text() + " (global_params.ini radio_tx_auto_read=" +
           (gparams().radio_tx_auto_read ? "1" : "0") +
           "; on = auto/always read, off = manual/one-shot on expand)");
    return;
  }
  if (arg != "on" && arg != "off") {
    answer("ERROR txpolicy: usage: txpolicy on|off|status");
    return;
  }
  // Only "on" and "off" get this far, so the comparison alone gives the new policy. The answer
  // below asks for the policy text again after the change.
  window_links().devices->set_tx_radio_block_policy(arg == "on", true, "headless txpolicy");
  answer("OK txpolicy: tx_policy=" + tx_radio_block_policy_text() +
         " (persisted to global_params.ini, applied to every device now)");
}

void cmd_flashband(const std::string& raw) {
  const std::string arg = lower_rest(raw);
  if (arg == "status" || arg.empty()) {
    // Starts from the stored setting. When the flash_band hook is set, its facts replace the whole
    // struct, so "mode" can come from the hook while the closing bracket still prints the setting
    // itself.
    flash_band_facts f;
    f.legacy = gparams().flash_band_legacy;
    if (device_command_hooks().flash_band) f = device_command_hooks().flash_band();
    answer(std::string("OK flashband: mode=") + (f.legacy ? "legacy" : "auto") + " shown_now=" + true_false(f.shown) +
           " progress=" + std::to_string(f.progress) + "% (-1 = nothing is being written)" +
           " (global_params.ini flash_band_legacy=" + (gparams().flash_band_legacy ? "1" : "0") + ")");
    return;
  }
  if (arg != "auto" && arg != "legacy") {
    answer("ERROR flashband: usage: flashband auto|legacy|status");
    return;
  }
  const bool legacy = arg == "legacy";
  // The setting is stored first. If that fails, the command stops before the hook, so the display
  // does not switch to a mode that was not saved.
  if (!persist_setting(gparams().flash_band_legacy, legacy)) {
    answer(settings_not_written("flashband"));
    return;
  }
  if (device_command_hooks().set_flash_band_legacy) device_command_hooks().set_flash_band_legacy(legacy);
  answer("OK flashband: mode=" + arg + " (persisted to global_params.ini, menu checkbox updated)");
}

// Takes the arguments apart in two steps: "nosleep 12 on" leaves "12 on", which then splits into
// "12" and "on". addressed_device cannot serve here, because it reads everything after the command
// word as the address.
void cmd_nosleep(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  const command_rest v = split_at_first_blank(r.rest);
  if (!r.has_blank || !v.has_blank || v.word.empty() || v.rest.empty()) {
    answer("ERROR nosleep: usage: nosleep <radio_addr> on|off");
    return;
  }
  const std::string address_text = trim_command_text(v.word);
  const std::string value = lower_ascii(v.rest);
  const auto address = radio_address_of(address_text);
  if (!address) {
    answer("ERROR nosleep: bad radio address \"" + address_text + "\"");
    return;
  }
  // Both arguments are checked before the device list, so a mistyped command gets the same answer
  // with or without devices.
  if (value != "on" && value != "off") {
    answer("ERROR nosleep: expected on|off, got \"" + value + "\"");
    return;
  }
  if (!device_list_has_devices()) {
    answer("ERROR nosleep: no devices");
    return;
  }
  trobot_vodudoduz_parameters* d = device_by_radio_address(*address);
  if (!d) {
    answer("ERROR nosleep: device " + std::to_string(*address) + " not in the device list");
    return;
  }
  // The write carries more control parameters than this one, so they must have been read from the
  // device first. The row pointer is tested too, as it is used directly below.
  if (!d->control_read || !d->rows.sleep_by_timeout) {
    answer("ERROR nosleep: control parameters of device " + std::to_string(*address) +
           " are not read yet - the write would overwrite unknown values; wait for the read");
    return;
  }
  // The sense is reversed: "nosleep on" turns sleep-by-timeout off and stores 0, while "nosleep
  // off" stores 1.
  const bool sleep_by_timeout = value == "off";
  // The row gets its value and its marks before write_control_params is called, so that call finds
  // the new value in place.
  d->rows.sleep_by_timeout->set_value(sleep_by_timeout ? 1 : 0);
  d->rows.sleep_by_timeout->set_modified_as(true, true);
  d->rows.sleep_by_timeout->mark_for_write();
  const std::string name = name_of(*d);
  command_journal("NOSLEEP: " + name + " sleep-by-timeout -> " + true_false(sleep_by_timeout) +
                  " (control parameters write queued)");
  write_control_params(*d);
  // Confirms that the write was queued, not that the device took it; hence the hint to verify.
  answer("OK nosleep: " + name + " sleep-by-timeout=" + true_false(sleep_by_timeout) +
         " - control parameters write queued; verify with status (def=) and the Misc.settings row");
}

}  // namespace

// Paired commands share one body and differ in the last flag, whose meaning changes from pair to
// pair: true stands for wake, for active and, with notx, for blocked.
void add_power_commands(command_dispatcher& d) {
  d.set_handler("sleep", [](const std::string&) { cmd_sleep_wake(false); });
  d.set_handler("wake", [](const std::string&) { cmd_sleep_wake(true); });
  d.set_handler("devsleep", [](const std::string& raw) { cmd_devsleep_devwake(raw, "devsleep", false); });
  d.set_handler("devwake", [](const std::string& raw) { cmd_devsleep_devwake(raw, "devwake", true); });
  d.set_handler("devoff", [](const std::string& raw) { cmd_devoff_devon(raw, "devoff", false); });
  d.set_handler("devon", [](const std::string& raw) { cmd_devoff_devon(raw, "devon", true); });
  d.set_handler("notx", [](const std::string& raw) { cmd_notx_tx(raw, "notx", true); });
  d.set_handler("tx", [](const std::string& raw) { cmd_notx_tx(raw, "tx", false); });
  d.set_handler("txpolicy", cmd_txpolicy);
  d.set_handler("flashband", cmd_flashband);
  d.set_handler("nosleep", cmd_nosleep);
}

}  // namespace vz
