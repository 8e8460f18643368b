// The on-device IMU recording commands: the record switch and mode of a mobile beacon, the
// recorder's state, and a manual record started, held, drained or switched off. Each write
// goes out as the device's IMU block; its read-back closes the step and the recorder model
// follows the states.
#include <cstdio>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "devices/blocks/system_profile.h"
#include "devices/records/device_record.h"
#include "live/trackers/recorder.h"

namespace vz {

namespace {

void answer(const std::string& text) { write_command_result(text); }

// The status is fetched anew on each call, so an answer that appends it after set_state shows the
// new state, while the "was" texts come from a copy taken before the write.
std::string status_of(int32_t address) { return recorder_status_text(recorder().get_status(address)); }

// The record write of the device's IMU block; the recorder hears of it.
bool record_write(trobot_vodudoduz_parameters& d, bool on, int32_t mode, int32_t bits, std::string& refusal) {
  // A refused write returns before note_write, so the recorder is not told of a write that was not
  // accepted; the reason is left in refusal for the caller to answer. Callers pass -1 for a mode
  // or bits value they do not choose themselves.
  if (!set_fusion_block(d, on, refusal, mode, bits)) return false;
  recorder().note_write(d.radio_address);
  return true;
}

// The address of a rec* word: given (1..254), or the device the recorder touched last.
// Refusals are answered; none then.
std::optional<int32_t> record_address(const std::string& raw, const std::string& word) {
  const command_rest r = split_at_first_blank(raw);
  if (r.has_blank && !r.rest.empty()) {
    const auto a = radio_address_of(r.rest);
    // The refusal is answered here and the empty result passed on, so a caller just returns; a
    // second answer there would repeat the error.
    if (!a) answer("ERROR " + word + ": bad address \"" + r.rest + "\"");
    return a;
  }
  const int32_t last = recorder().last_active_device();
  if (last < 0) {
    answer("ERROR " + word + ": no rovik seen yet");
    return std::nullopt;
  }
  return last;
}

// Answers the refusal itself when it returns null, so callers return without a further message.
trobot_vodudoduz_parameters* record_device(int32_t address, const std::string& word) {
  trobot_vodudoduz_parameters* d = find_active_device(address);
  if (!d) answer("ERROR " + word + ": no ACTIVE device at address " + std::to_string(address));
  return d;
}

// The line is split twice: "imurec 5 Manual" gives the rest "5 Manual", then the word "5" and the
// value "manual" after lower-casing. The address is required here; there is no fallback to the
// last active device.
void cmd_imurec(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  const command_rest v = split_at_first_blank(r.rest);
  const std::string value = lower_ascii(v.rest);
  const auto address = radio_address_of(v.word);
  if (!address) {
    answer("ERROR imurec: bad address \"" + v.word + "\"");
    return;
  }
  // Status is answered before the device lookup, so it also works for an address that has no
  // active device.
  if (value.empty() || value == "status") {
    answer("OK imurec: " + status_of(*address));
    return;
  }
  const bool mode_change = value == "manual" || value == "auto";
  if (!mode_change && value != "on" && value != "off") {
    answer("ERROR imurec: value must be on|off|manual|auto|status");
    return;
  }
  trobot_vodudoduz_parameters* d = record_device(*address, "imurec");
  if (!d) return;
  const recorder_status before = recorder().get_status(*address);
  const std::string was = recorder_status_text(before);
  const std::string name = name_of(*d);
  std::string refusal;
  if (mode_change) {
    // The switch and the mode travel in the same write, so a mode change has to send the switch
    // along. It is sent as on only if it was read and is on; a switch not yet read goes out as
    // off, and the answer says so.
    const bool on = before.switch_read && before.switch_on;
    command_journal("IMUREC: " + name + " mode -> " + value + " (was: " + was + ")");
    // Manual is written as mode 1 and auto as mode 0.
    if (!record_write(*d, on, value == "manual" ? 1 : 0, -1, refusal)) {
      answer("ERROR imurec: " + refusal);
      return;
    }
    answer("OK imurec: " + name + " mode " + value + " written (switch kept " + (on ? "on" : "off") +
           "); the read-back closes it. " + status_of(*address));
    return;
  }
  command_journal("IMUREC: " + name + " switch -> " + value + " (was: " + was + ")");
  if (!record_write(*d, value == "on", -1, -1, refusal)) {
    answer("ERROR imurec: " + refusal);
    return;
  }
  answer("OK imurec: " + name + " switch " + value + " - IMU + fusion block write queued; the read-back closes it. " +
         status_of(*address));
}

// Does its own address parsing instead of calling record_address, because having seen no device
// yet is a normal OK answer here and not an error. No active device is required either.
void cmd_recstate(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  int32_t address = -1;
  if (r.has_blank && !r.rest.empty()) {
    const auto a = radio_address_of(r.rest);
    if (!a) {
      answer("ERROR recstate: bad address \"" + r.rest + "\"");
      return;
    }
    address = *a;
  } else {
    address = recorder().last_active_device();
  }
  if (address < 0) {
    answer("OK recstate: no rovik seen yet (no fix, no stream frame, no switch read)");
    return;
  }
  const recorder_status s = recorder().get_status(address);
  answer("OK recstate: " + recorder_status_text(s) + " | cell=" + recorder_state_name(s.state) + " switch cell=\"" +
         recorder_switch_caption(s) + "\"");
}

// A start needs the switch to go from off to on. If it is already on, an OFF is written first and
// the ON is left armed for later; otherwise the ON goes out at once. In both cases the recorder
// state changes only after the write was accepted.
void cmd_recstart(const std::string& raw) {
  const auto address = record_address(raw, "recstart");
  if (!address) return;
  trobot_vodudoduz_parameters* d = record_device(*address, "recstart");
  if (!d) return;
  const recorder_status s = recorder().get_status(*address);
  const std::string was = recorder_status_text(s);
  // A write still waiting for its read-back blocks a new start. One that has timed out does not,
  // so a lost read-back cannot lock the command for good.
  if (s.write_pending && !s.write_timed_out) {
    answer("ERROR recstart: a write is in progress (" + was + ")");
    return;
  }
  const std::string name = name_of(*d);
  command_journal("IMUREC: " + name + " START (was: " + was + ")");
  std::string refusal;
  recorder_state next;
  std::string text;
  if (s.switch_read && s.switch_on) {
    if (!record_write(*d, false, 1, 0, refusal)) {
      answer("ERROR recstart: " + refusal);
      return;
    }
    // Armed only after the OFF write was accepted: a refusal above returns first and leaves no
    // start waiting for a read-back that would not come.
    recorder().arm_start(*address);
    next = kRecOff;
    text = " switch was ON - OFF written first, the ON + manual goes out on the OFF read-back (recstate shows it). ";
  } else {
    // Drops a start armed by an earlier recstart, so that it cannot send a second ON after the one
    // written here.
    recorder().disarm_start(*address);
    if (!record_write(*d, true, 1, 0, refusal)) {
      answer("ERROR recstart: " + refusal);
      return;
    }
    next = kRecRecording;
    text = " ON + manual written - the countdown starts on the read-back. ";
  }
  recorder().set_state(*address, next);
  answer("OK recstart: " + name + text + status_of(*address));
}

// Stop, pause and drain keep the switch on and the mode manual, and differ in the bits: 2 for
// drain, 1 for stop and pause, where recstart and recreset write 0.
void cmd_recstop(const std::string& raw, bool drain) {
  // recstop and recpause both arrive with drain false, so the word for the answers is taken from
  // the line itself. rfind with position 0 is a prefix test: "RecPause 5" gives "recpause".
  const std::string word = drain ? "recdrain" : lower_ascii(raw).rfind("recpause", 0) == 0 ? "recpause" : "recstop";
  const auto address = record_address(raw, word);
  if (!address) return;
  trobot_vodudoduz_parameters* d = record_device(*address, word);
  if (!d) return;
  const recorder_status s = recorder().get_status(*address);
  const std::string was = recorder_status_text(s);
  if (!s.switch_read || !s.switch_on || !s.manual) {
    answer("ERROR " + word + ": no manual record running or held (" + was + ") - recstart first");
    return;
  }
  // A drain may begin from a running, held or paused record. The test below is its counterpart:
  // stop and pause act on a running record or a running drain.
  if (drain && s.state != kRecRecording && s.state != kRecHeld && s.state != kRecPaused) {
    answer("ERROR recdrain: nothing to drain (state " + recorder_state_name(s.state) + ")");
    return;
  }
  if (!drain && s.state != kRecRecording && s.state != kRecDraining) {
    answer("ERROR " + word + ": no record running / no drain running (state " + recorder_state_name(s.state) + ")");
    return;
  }
  const std::string name = name_of(*d);
  command_journal("IMUREC: " + name + " " + upper_ascii(word) + " (was: " + was + ")");
  std::string refusal;
  if (!record_write(*d, true, 1, drain ? 2 : 1, refusal)) {
    answer("ERROR " + word + ": " + refusal);
    return;
  }
  // The next state depends on what was interrupted, not on which word was used. For example,
  // recstop while recording gives held, recdrain then gives draining, and recstop during that
  // gives paused, from which recdrain can go on.
  recorder().set_state(*address, drain ? kRecDraining : s.state == kRecDraining ? kRecPaused : kRecHeld);
  char seconds[32];
  // Uses the held length if there is one, else the elapsed time, both from the status taken before
  // the write. With held_seconds 0 and elapsed 12.34 the answer says "~12.3 s".
  std::snprintf(seconds, sizeof(seconds), "%.1f", double(s.held_seconds > 0 ? s.held_seconds : s.elapsed));
  answer("OK " + word + ": " + name + " written (~" + seconds + " s of record); the read-back closes it. " +
         status_of(*address));
}

void cmd_recreset(const std::string& raw) {
  const auto address = record_address(raw, "recreset");
  if (!address) return;
  // Done before the device lookup and the write, so a waiting start is dropped even if the device
  // is not active or the write is refused. Otherwise an armed ON could still follow the reset.
  recorder().disarm_start(*address);
  trobot_vodudoduz_parameters* d = record_device(*address, "recreset");
  if (!d) return;
  const recorder_status s = recorder().get_status(*address);
  const std::string name = name_of(*d);
  command_journal("IMUREC: " + name + " RESET (was: " + recorder_status_text(s) + ")");
  std::string refusal;
  // No state is checked first, so a reset is accepted from each of them. The mode is passed as -1,
  // since the reset does not choose one.
  if (!record_write(*d, false, -1, 0, refusal)) {
    answer("ERROR recreset: " + refusal);
    return;
  }
  recorder().set_state(*address, kRecOff);
  answer("OK recreset: " + name + " OFF written - the record / drain dies on arrival (rows out so far: " +
         std::to_string(s.rows) + "). " + status_of(*address));
}

}  // namespace

void add_recorder_commands(command_dispatcher& d) {
  d.set_handler("imurec", cmd_imurec);
  d.set_handler("recstate", cmd_recstate);
  d.set_handler("recstart", cmd_recstart);
  // The dispatcher hands over only the line, so these small wrappers supply the drain flag of the
  // shared handler.
  d.set_handler("recstop", [](const std::string& raw) { cmd_recstop(raw, false); });
  d.set_handler("recpause", [](const std::string& raw) { cmd_recstop(raw, false); });
  d.set_handler("recdrain", [](const std::string& raw) { cmd_recstop(raw, true); });
  d.set_handler("recreset", cmd_recreset);
}

}  // namespace vz
