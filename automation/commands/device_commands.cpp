/*
 * Carries out the commands that act on one device of the network. Each handler checks its words,
 * looks up the record in the device list, marks rows or sends a request, and writes its result at
 * once. setaddr (with address_by_cpu on) and applydefaults also leave a CPU id and a deadline in a
 * static follow-up, which a supervisor reads on later ticks to replace the result with a verdict.
 * Each follow-up holds one command, so a newer one takes the place of the older. The supervisors
 * go by the CPU id because the address may be the very thing that changes.
 */
#include "automation/commands/device_commands.h"

#include <cctype>
#include <exception>
#include <vector>

#include "automation/command_file/command_args.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/command_file/identity_gate.h"
#include "automation/commands/flash_status.h"
#include "automation/commands/flash_targets.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/address_dialogs.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/params/number_rows.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "devices/requests/control_requests.h"
#include "firmware/fw_post_update_defaults.h"
#include "tessaro.h"

namespace vz {

namespace {

// Used for both follow-ups. The reply and journal texts spell out 30 s themselves, so they have to
// be changed together with this value.
constexpr double kConfirmWindowS = 30;

const char* flag_word(bool on) { return on ? "True" : "False"; }

// The address a record's radio-address row holds now.
int address_of(const trobot_vodudoduz_parameters& d) {
  // The row is what a setaddr changes first: after "setaddr 5 9" it holds 9 while radio_address
  // can still be 5, so commands that look up by this value may find the record under 9 before the
  // unit has moved.
  return netgate::int_of(d.rows.device_address, d.radio_address);
}

// Every record of the list from index `from` on, the extra units after the 255 addresses,
// as they stand (a record no device answered at may have no tree yet).
std::vector<trobot_vodudoduz_parameters*> records_from(trobots_list& list, int from) {
  std::vector<trobot_vodudoduz_parameters*> out;
  for (int i = from; i < trobots_list::kDeviceCount; ++i)
    if (trobot_vodudoduz_parameters* d = list.device_record(i)) out.push_back(d);
  // The extra units are added whatever `from` is; from = 1 leaves out record 0 only.
  for (const auto& u : list.units()) out.push_back(u.get());
  return out;
}

// Gives the first match in list order, so an indexed record wins over an extra unit with the same
// address. active_only passes over empty slots, which carry the default address 1 and would
// otherwise match a search for it. The result can be null, and callers must test it.
trobot_vodudoduz_parameters* record_with_address(trobots_list& list, int from, int address,
                                                 bool active_only) {
  for (trobot_vodudoduz_parameters* d : records_from(list, from))
    if ((!active_only || d->active) && address_of(*d) == address) {
      d->ensure_tree();  // the record asked for is needed whole
      return d;
    }
  return nullptr;
}

// The list has records (index 0 always exists in a made list; a list with none is "no devices").
trobots_list* device_list_or_null() {
  // A list without record 0 is treated like no list at all, so a caller that gets a list may
  // dereference device0() without a test of its own, as chaddr does.
  trobots_list* list = robots_list();
  return list && list->device0() ? list : nullptr;
}

// The address change now being followed: setaddr fills it, and setaddr_confirm_supervisor reads it
// on each tick until a verdict clears `armed`.
struct address_follow_up {
  bool armed = false;
  // Recognises the unit on both sides of the change, when its address no longer can.
  std::string cpu;
  int old_address = 0, new_address = 0;
  double deadline = 0;  // mono seconds
};

address_follow_up& follow_up() {
  static address_follow_up f;
  return f;
}

// ---- setaddr ----

void cmd_setaddr(const std::string& line) {
  try {
    const command_args a(line);
    if (a.count() < 2) {
      write_command_result("ERROR setaddr: usage: setaddr <addr> <newaddr>");
      return;
    }
    const int addr = whole_number_or_minus_one(a.word(0)), new_addr = whole_number_or_minus_one(a.word(1));
    // A word that is no whole number arrives as -1 and fails the same range test as 0 or 255, so
    // there is one message for both mistakes.
    if (addr < 1 || addr > 254 || new_addr < 1 || new_addr > 254) {
      write_command_result("ERROR setaddr: bad addresses \"" + a.word(0) + "\" \"" + a.word(1) + "\"");
      return;
    }
    trobots_list* list = device_list_or_null();
    if (!list) {
      write_command_result("ERROR setaddr: no devices");
      return;
    }
    // The search starts at index 1, so record 0 cannot be readdressed here, and only active
    // records count.
    trobot_vodudoduz_parameters* d = record_with_address(*list, 1, addr, true);
    const std::string a_text = std::to_string(addr), n_text = std::to_string(new_addr);
    if (!d) {
      write_command_result("ERROR setaddr: device " + a_text + " not in the device list");
      return;
    }
    if (d->sleeping) {
      write_command_result("ERROR setaddr: device " + a_text + " is sleeping - wake it first");
      return;
    }
    if (!d->rows.device_address) {
      write_command_result("ERROR setaddr: device " + a_text + " has no radio address row");
      return;
    }
    const bool by_cpu = gparams().address_by_cpu;
    std::string holder;
    // Asked only when devices are told apart by CPU id. The test new_addr != addr keeps the unit
    // from being reported as the holder that blocks its own address.
    if (by_cpu && new_addr != addr && address_holder_text(new_addr, holder)) {
      write_command_result(
          "NOT applied: setaddr " + a_text + " -> " + n_text + " - address " + n_text + " is still held by " +
          holder +
          "; the modem refuses a change onto an occupied address. Remove that unit from the network "
          "first (\"remove " +
          n_text + "\").");
      return;
    }
    journal("SETADDR: device " + a_text + " -> " + n_text +
            " (ordinary radio-settings write, any firmware generation)");
    // Nothing is sent from here. The row takes the new value, is flagged as modified, and its
    // radio block is marked for writing; the ordinary polling does the rest, which is why the
    // replies say queued and not done.
    d->rows.device_address->set_value(new_addr);
    d->rows.device_address->set_modified_as(true, true);
    mark_radio_block_for_write(*d, d->radio_block);
    // Without CPU ids there is no sure way to recognise the unit after the move, so no follow-up
    // is armed and the reply leaves the check to the caller.
    if (by_cpu) {
      const std::string cpu = netgate::cpu_text(*d);
      // The whole struct is assigned, so a change still being followed is dropped and gets no
      // verdict of its own.
      follow_up() = {true, cpu, addr, new_addr, mono_now() + kConfirmWindowS};
      write_command_result("QUEUED setaddr: " + a_text + " -> " + n_text + " (CPU " + cpu +
                           ") - the verdict (CONFIRMED / NOT applied) replaces this line within 30 s");
    } else {
      write_command_result(
          "OK setaddr: " + a_text + " -> " + n_text +
          " queued as an ordinary radio-settings write - the unit moves on the next polling cycle; "
          "verify with \"status\" in ~15 s");
    }
  } catch (const std::exception& e) {
    write_command_result(std::string("EXCEPTION setaddr: ") + e.what());
  }
}

// ---- reset ----

void cmd_reset(const std::string& line) {
  try {
    const std::string text = split_command(line).args;
    const int addr = whole_number_or_minus_one(text);
    // Address 0 is allowed here, unlike in the other commands, and the lookup below starts at
    // record 0 to match.
    if (addr < 0) {
      write_command_result("ERROR reset: bad address \"" + text + "\"");
      return;
    }
    trobots_list* list = device_list_or_null();
    if (!list) {
      write_command_result("ERROR reset: no devices");
      return;
    }
    // Inactive records are accepted in the lookup; whether the device can be reached is decided by
    // start() further down, which has its own error text.
    trobot_vodudoduz_parameters* d = record_with_address(*list, 0, addr, false);
    if (!d) {
      write_command_result("ERROR reset: device " + std::to_string(addr) + " not in the device list");
      return;
    }
    // The queue refuses a request for a device it does not reach; saying "restarting" then
    // would tell a script a reset happened that never went out.
    if (!d->request<trobot_async_force_reset>().start(false)) {
      write_command_result("ERROR reset: dev " + std::to_string(addr) +
                           " - the reset request was not queued (the device is inactive or asleep)");
      return;
    }
    write_command_result("OK reset: dev " + std::to_string(addr) +
                         " restarting - re-read the version with \"status\" in ~20 s");
  } catch (const std::exception& e) {
    write_command_result(std::string("EXCEPTION reset: ") + e.what());
  }
}

// ---- remove ----

void cmd_remove(const std::string& line) {
  const command_args a(line);
  if (a.count() < 1) {
    write_command_result("ERROR remove: usage: remove <addr>");
    return;
  }
  const int addr = whole_number_or_minus_one(a.word(0));
  if (addr < 1) {
    write_command_result("ERROR remove: bad address \"" + a.word(0) + "\"");
    return;
  }
  trobots_list* list = device_list_or_null();
  if (!list) {
    write_command_result("ERROR remove: no devices");
    return;
  }
  // Record 0 is left out of the search, so this command cannot pick it for removal. An inactive
  // record is accepted.
  trobot_vodudoduz_parameters* d = record_with_address(*list, 1, addr, false);
  const std::string a_text = std::to_string(addr);
  if (!d) {
    write_command_result("ERROR remove: device " + a_text + " not in the device list");
    return;
  }
  journal("REMOVE-FROM-NETWORK: dev " + a_text + " (headless command)");
  remove_from_network(*d);
  // The outcome of the removal is not examined here, so the reply sends the reader to "status" for
  // proof.
  write_command_result(
      "OK remove: dev " + a_text +
      " expelled from the network (the only legitimate removal path). Verify with \"status\" - it "
      "must disappear from the list.");
}

// ---- chaddr ----

void cmd_chaddr(const std::string& line) {
  const command_args a(line);
  if (a.count() < 3) {
    write_command_result("ERROR chaddr: usage: chaddr <addr> <cpu6hex> <newaddr>");
    return;
  }
  // Upper case gives the journal and the replies one spelling of the id. The cast matters because
  // toupper on a negative char is undefined behaviour.
  const std::string cpu = [&] {
    std::string t = trim_command_text(a.word(1));
    for (char& c : t) c = char(std::toupper(static_cast<unsigned char>(c)));
    return t;
  }();
  const int addr = whole_number_or_minus_one(a.word(0)), new_addr = whole_number_or_minus_one(a.word(2));
  // Only the length of the CPU id is tested here; short_id_of_text below decides whether the six
  // characters are hex digits.
  if (addr < 1 || addr > 254 || new_addr < 1 || new_addr > 254 || cpu.size() != 6) {
    write_command_result("ERROR chaddr: bad args (addr=" + a.word(0) + " cpu=" + a.word(1) +
                         " new=" + a.word(2) + ")");
    return;
  }
  short_cpu_id unit{};
  if (!short_id_of_text(cpu, unit)) {
    write_command_result("ERROR chaddr: cpu id is not 6 hex digits: " + cpu);
    return;
  }
  trobots_list* list = device_list_or_null();
  if (!list) {
    write_command_result("ERROR chaddr: no devices");
    return;
  }
  const std::string a_text = std::to_string(addr), n_text = std::to_string(new_addr);
  // This only makes sure that some record, active or not, stands on the address. The CPU id is not
  // compared with that record; it travels with the request instead.
  if (!record_with_address(*list, 0, addr, false)) {
    write_command_result("ERROR chaddr: no device on address " + a_text);
    return;
  }
  journal("CHADDR: unit cpu " + cpu + " on addr " + a_text + " -> addr " + n_text + " (DIRECT)");
  // Goes out through record 0, not through the record found above. The casts to uint8_t lose
  // nothing, since both addresses were checked to lie in 1..254. No follow-up is armed, so the
  // reply below is not replaced by a verdict.
  send_cpu_gated_address_change(*list->device0(), uint8_t(addr), unit, uint8_t(new_addr));
  write_command_result("OK chaddr (DIRECT): unit with CPU " + cpu + " commanded from addr " + a_text +
                       " to addr " + n_text +
                       " - executes if that unit is awake right now; verify with \"status\"");
}

// ---- applydefaults ----

struct defaults_confirmation {
  // Ends with the confirmation or at the deadline. restore_after can stay set longer, because the
  // apply itself may still be running by then.
  bool pending = false;
  std::string cpu;
  std::string description;
  double deadline = 0;        // mono seconds
  std::string restore_after;  // the CPU id whose apply gives "Upload via radio" back when it ends
};

defaults_confirmation& defaults_pending() {
  static defaults_confirmation p;
  return p;
}

void cmd_applydefaults(const std::string& line) {
  const command_args a(line);
  if (a.count() < 1) {
    write_command_result("ERROR applydefaults: usage: applydefaults <addr|rhu|main> [full]");
    return;
  }
  const std::string target = a.word(0);
  // A second word other than "full" is not refused; it leaves the flag off.
  const bool full = lower_ascii(a.word(1)) == "full";
  trobots_list* list = device_list_or_null();
  if (!list) {
    write_command_result("ERROR applydefaults: no devices");
    return;
  }
  std::string role = lower_ascii(target);
  // "modem" is accepted as another word for "main".
  if (role == "modem") role = "main";
  trobot_vodudoduz_parameters* d = nullptr;
  if (role == "main" || role == "rhu") {
    std::string reason;
    // d is dereferenced below without a null test, so a true result has to come with a device.
    if (!flash_target_by_role(role, d, reason)) {
      write_command_result("ERROR applydefaults: " + reason);
      return;
    }
  } else {
    const int addr = whole_number_or_minus_one(target);
    if (addr < 1) {
      write_command_result("ERROR applydefaults: bad target \"" + target +
                           "\" - give a radio address, or name the role: rhu / main");
      return;
    }
    // Starts at record 0, so a main modem can be named by address as well as by role.
    d = record_with_address(*list, 0, addr, true);
    if (!d) {
      write_command_result("ERROR applydefaults: no ACTIVE device at address " + std::to_string(addr) +
                           " - every EMPTY device slot carries the default address 1, so an inactive slot is "
                           "NOT a device and is never "
                           "a target. Run \"status\" to see what is really there. An RHU has no radio "
                           "address on its button - address "
                           "it by role: \"applydefaults rhu\".");
      return;
    }
  }
  const std::string name = device_display_name(d), address = std::to_string(address_of(*d));
  const std::string cpu = netgate::cpu_text(*d), full_word = flag_word(full);
  def_trace("applydefaults: target=" + name + " adr=" + address + " cls=" + device_record_class_name(*d) +
            " rhu=" + flag_word(device_is_rhu(d)) + " type=" + std::to_string(d->type_code) +
            " usecase=" + std::to_string(d->variant) + " cpu=" + cpu + " full_radio=" + full_word);
  // Forced on before the apply is scheduled, so even its first step finds the upload enabled.
  // applydefaults_confirm_supervisor takes the force back when the apply for this CPU id has
  // ended.
  upload_via_radio_force_on(upload_forcer::applydefaults);
  journal("APPLY-DEFAULTS scheduled: " + name + " (adr " + address + ") cpu " + cpu +
          " full_radio=" + full_word + " upload=forced");
  journal_defaults_apply(d, "headless applydefaults full_radio=" + full_word);
  // The command is journalled and flushed before scheduling, so its entries come ahead of what the
  // apply adds.
  radio_change_log_flush();
  // Scheduled by CPU id and not by record, so the apply does not depend on the pointer d.
  post_update_default_schedule_ex(cpu, full);
  write_command_result(
      "OK applydefaults: scheduled for " + name + " (adr " + address + ", cpu " + cpu +
      ", full_radio=" + full_word +
      ") - applies as soon as the device is readable. Every step is traced in _def_trace.txt "
      "(apply_monitor: ... / applydefaults: ...); this result is overwritten with \"confirmed -d\" / "
      "\"NOT confirmed\" once the device answers.");
  // The name and address are kept as text, so the verdict can be written even if no record is
  // found later. The CPU id is stored twice because the two uses end at different times: one finds
  // the record to confirm, the other tells when the forced upload may go back.
  defaults_pending() = {true, cpu, name + " (adr " + address + ")", mono_now() + kConfirmWindowS, cpu};
}

// ---- imuread ----

void cmd_imuread(const std::string& line) {
  const command_args a(line);
  if (a.count() < 1) {
    write_command_result("ERROR imuread: usage: imuread <addr>");
    return;
  }
  const int addr = whole_number_or_minus_one(a.word(0));
  if (addr < 1 || addr > 254) {
    write_command_result("ERROR imuread: bad address");
    return;
  }
  trobots_list* list = device_list_or_null();
  // A missing list and a missing active device end in the same error below.
  trobot_vodudoduz_parameters* d = list ? record_with_address(*list, 0, addr, true) : nullptr;
  if (!d) {
    write_command_result("ERROR imuread: no ACTIVE device at address " + std::to_string(addr));
    return;
  }
  // The polling reads the block again while the flag is clear, whether or not the read
  // queued now goes out.
  d->imu_read = false;
  read_imu_params(*d);
  write_command_result(
      "OK imuread: " + device_display_name(d) +
      " IMU parameters read queued (blocks 2/3/4 asked too when fusion_params_blocks_radio=1); check "
      "\"fparam " +
      std::to_string(addr) + " status\" in ~5 s");
}

}  // namespace

// True when the modem's list, the program's active record, or both name a holder. With both, the
// text joins them: "a unit in the modem device list (...), Vodudoduz record ...". With the record
// alone it ends in "(active)". On false the text is empty.
bool address_holder_text(int address, std::string& text) {
  text.clear();
  trobots_list* list = robots_list();
  if (!list) return false;
  bool in_modem_list = false;
  if (const routed_devices_list2* routed = list->last_routed_list()) {
    // The count is cut to the size of the entries array, so a larger reported number cannot make
    // the loop read past its end.
    const int n = routed->count < TESSARO_ROUTED_LIST_ENTRIES ? routed->count : TESSARO_ROUTED_LIST_ENTRIES;
    for (int i = 0; i < n; ++i) {
      const routed_device_entry2& e = routed->entries[i];
      // byte0 is the entry's radio address; the first entry that matches settles the text.
      if (e.byte0 != address) continue;
      text = "a unit in the modem device list (type " + std::to_string(e.byte3_low) +
             ", sleeping=" + flag_word(e.byte3_bit7 != 0) + ")";
      in_modem_list = true;
      break;
    }
  }
  // This looks up by index, not by the address row, so a row already changed by a queued setaddr
  // does not count as a holder. Addresses below 1 are not looked up.
  trobot_vodudoduz_parameters* d = address >= 1 ? list->device(address) : nullptr;
  if (d && d->active) {
    const std::string record = "Vodudoduz record " + device_display_name(d) + " CPU " + netgate::cpu_text(*d);
    text = in_modem_list ? text + ", " + record : record + " (active)";
    return true;
  }
  return in_modem_list;
}

// Decides on a followed address change. Success needs the CPU id on the new address and gone from
// the old one; until then each tick just looks again, and the first tick past the deadline writes
// the refusal.
void setaddr_confirm_supervisor() {
  address_follow_up& f = follow_up();
  if (!f.armed) return;
  trobots_list* list = robots_list();
  bool on_new = false, on_old = false;
  if (list)
    for (trobot_vodudoduz_parameters* d : records_from(*list, 1)) {
      // Only active, awake records with the followed CPU id count, so an inactive record left
      // behind on the old address does not hold up the confirmation.
      if (!d->active || d->sleeping || netgate::cpu_text(*d) != f.cpu) continue;
      // Where the unit answers now: its record's address, not the address row, which
      // holds the requested address from the moment of the command.
      const int at = d->radio_address;
      // More than one record can carry the CPU id, so the loop does not stop at the first. For 5
      // -> 9 with an active record on each, both flags are set and the wait goes on.
      on_new = on_new || at == f.new_address;
      on_old = on_old || at == f.old_address;
    }
  const std::string old_text = std::to_string(f.old_address), new_text = std::to_string(f.new_address);
  // Tested before the deadline, so a change first seen on a late tick is still confirmed.
  if (on_new && !on_old) {
    // Disarmed with the verdict, so a later tick cannot write over the result of a newer command.
    f.armed = false;
    journal("SETADDR CONFIRMED: CPU " + f.cpu + " registered on address " + new_text);
    write_command_result("CONFIRMED setaddr: CPU " + f.cpu + " is registered on address " + new_text +
                         " and no longer on " + old_text + " (read back from the modem device list)");
  } else if (mono_now() > f.deadline) {
    f.armed = false;
    journal("SETADDR NOT applied: CPU " + f.cpu + " not on address " + new_text + " after 30 s");
    write_command_result(
        "NOT applied: setaddr " + old_text + " -> " + new_text + " - CPU " + f.cpu +
        " is not registered on the new address after 30 s (still on the old one: " + flag_word(on_old) + ")");
  }
}

// Does two jobs with separate ends: it writes the verdict on the Default settings, and it gives
// back the forced upload. The second can come ticks after the first, so it is checked even when no
// confirmation is pending.
void applydefaults_confirm_supervisor() {
  defaults_confirmation& p = defaults_pending();
  if (p.pending) {
    // Record 0 is searched too, since applydefaults accepts it as a target. The match is by CPU id
    // alone, with no test for an active record.
    trobot_vodudoduz_parameters* found = nullptr;
    if (trobots_list* list = robots_list())
      for (trobot_vodudoduz_parameters* d : records_from(*list, 0))
        if (netgate::cpu_text(*d) == p.cpu) {
          found = d;
          break;
        }
    // State 1 is what the reply calls -d. A record not found or any other state keeps the wait
    // going until the deadline.
    if (found && found->settings_default_state() == 1) {
      p.pending = false;
      write_command_result("OK applydefaults: confirmed -d on " + p.description +
                           " (device_default_state read back)");
    } else if (mono_now() > p.deadline) {
      // Only the waiting ends here. The apply is not cancelled, and the forced upload stays on
      // while it runs.
      p.pending = false;
      write_command_result("NOT confirmed: applydefaults on " + p.description +
                           " - no -d within 30 s (device may still be asleep/unreachable; "
                           "\"status\" to check)");
    }
  }
  // "Upload via radio" was forced for this apply only: it goes back once the apply is over.
  if (!p.pending && !p.restore_after.empty() && !post_update_default_active_for(p.restore_after)) {
    // Emptied along with the restore, so the restore is called once per forced apply and not on
    // every later tick.
    p.restore_after.clear();
    upload_via_radio_restore(upload_forcer::applydefaults);
  }
}

// Drops both follow-ups without writing a verdict for either.
void device_commands_reset() {
  follow_up() = address_follow_up{};
  defaults_pending() = defaults_confirmation{};
}

void add_device_commands(command_dispatcher& d) {
  d.set_handler("setaddr", cmd_setaddr);
  d.set_handler("reset", cmd_reset);
  d.set_handler("remove", cmd_remove);
  d.set_handler("chaddr", cmd_chaddr);
  d.set_handler("applydefaults", cmd_applydefaults);
  d.set_handler("imuread", cmd_imuread);
  // setaddr and applydefaults promise a later verdict in their replies; these two slots are what
  // delivers it.
  set_supervisor(supervisor_slot::apply_defaults_confirm, applydefaults_confirm_supervisor);
  set_supervisor(supervisor_slot::address_change_confirm, setaddr_confirm_supervisor);
}

}  // namespace vz
