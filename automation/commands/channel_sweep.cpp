/*
 * Searches for a lost device by stepping the modem through a channel range from a supervisor tick.
 * cmd_sweep checks the request, records the home channel and sets the one static state running;
 * sweep_supervisor then switches channels, notices the target's re-registration note, or waits out
 * the reset of a found device. That note is written through note_reregistration and cleared at
 * each start. Finish, stop and program close go through sweep_end, which requests the move home or
 * records it as owed until an active modem is back.
 */
#include "automation/commands/channel_sweep.h"

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_text.h"
#include "automation/commands/radio_channel.h"
#include "automation/journal/events_journal.h"
#include "base/util/mono_clock.h"
#include "devices/defaults/system_profiles.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

constexpr int kDefaultDwellMs = 2500;
// The modem stays on the found channel this long after the target answered; only then does
// sweep_end move it home.
constexpr double kResetWaitSeconds = 6;

struct sweep_state {
  bool running = false;
  int target = 0;
  int from = 0;
  int to = 0;
  int current = -1;
  int dwell_ms = kDefaultDwellMs;
  double next_step = 0;  // mono seconds; 0 = at the next tick
  int home = 0;
  double start = 0;
  int found = -1;
  double reset_deadline = 0;  // 0 while searching
  // The home channel the modem still owes: the sweep ended while device 0 was not an
  // active modem (its port lost), so the move home could not be queued then.
  int home_owed = -1;
};

sweep_state& sweep() {
  static sweep_state s;
  return s;
}

reregistration_note& note() {
  static reregistration_note n;
  return n;
}

std::string freq3(int channel) {
  trobots_list* list = robots_list();
  return fixed_text(channel_frequency_mhz(list ? list->device0() : nullptr, channel), 3);
}

// The first record other than device 0 at the address, or null. It does not ask whether the record
// is active, so a device marked inactive can still be found for its reset.
trobot_vodudoduz_parameters* device_at_address(int address) {
  trobots_list* list = robots_list();
  if (!list) return nullptr;
  trobot_vodudoduz_parameters* found = nullptr;
  list->for_each_device([&](trobot_vodudoduz_parameters& d) {
    if (!found && &d != list->device0() && radio_address_of(d) == address) found = &d;
  });
  return found;
}

void cmd_sweep(const std::string& raw) {
  const auto w = split_single_blanks(trim_command_text(raw));
  if (w.size() < 4) return write_command_result("ERROR sweep: usage: sweep <addr> <ch_from> <ch_to> [dwell_ms]");
  const int addr = int_or(w[1], -1);
  const int from = int_or(w[2], -1);
  const int to = int_or(w[3], -1);
  const int dwell = w.size() > 4 ? int_or(w[4], kDefaultDwellMs) : kDefaultDwellMs;
  sweep_state& s = sweep();
  // Unread numbers arrive as -1 and fail here, except the dwell, which falls back to 2500 ms. A
  // range of one channel passes.
  if (addr < 1 || addr > 254 || from < 0 || to > 255 || to < from || dwell < 500 || dwell > 60000)
    return write_command_result("ERROR sweep: bad arguments");
  if (s.running) return write_command_result("ERROR sweep: a sweep is already running - sweepstop first");
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0 || !device_type_is_modem(d0->type_code)) return write_command_result("ERROR sweep: no active modem");
  const int highest = highest_channel_in_band(d0);
  // A negative highest skips this test. The refusal quotes the same command with the upper channel
  // lowered, ready to be issued again.
  if (highest >= 0 && highest < to) {
    events_journal_add("SWEEP REFUSED: upper channel " + std::to_string(to) + " is out of band; band allows up to " +
                       std::to_string(highest));
    return write_command_result("REFUSED sweep: channel " + std::to_string(to) + " = " + freq3(to) +
                                " MHz is outside the band of the current profile; the highest channel that fits is " +
                                std::to_string(highest) + " (" + freq3(highest) + " MHz). Re-issue as \"sweep " +
                                std::to_string(addr) + " " + std::to_string(from) + " " + std::to_string(highest) +
                                " " + std::to_string(dwell) + "\"");
  }
  // The band bounds the range's lower end as it bounds modemch: a modem whose channels
  // start below the profile's band (its base frequency under the range) is not moved
  // there by a sweep either.
  if (const band_verdict low = band_check(d0, from); !low.ok) {
    const tsystem_profile* profile = modem_system_profile(d0);
    events_journal_add("SWEEP REFUSED: lower channel " + std::to_string(from) + " = " + freq3(from) +
                       " MHz is out of band");
    return write_command_result("REFUSED sweep: channel " + std::to_string(from) + " = " + freq3(from) +
                                " MHz is outside the band of the current profile (" +
                                fixed_text(profile->freq_min, 3) + ".." + fixed_text(profile->freq_max, 3) +
                                " MHz). The modem stays where it was.");
  }
  // current starts one below the range: for 10..12 it is 9, and the first tick makes it 10. For a
  // range from 0 it is -1, which the supervisor turns into 0.
  s.target = addr, s.from = from, s.to = to, s.current = from - 1, s.dwell_ms = dwell;
  // Read before the first switch, since the sweep itself changes the modem's channel; 0 is used
  // when the row is missing.
  s.home = d0->radio_block.rows && d0->radio_block.rows->channel ? d0->radio_block.rows->channel->raw : 0;
  s.start = mono_now(), s.found = -1, s.reset_deadline = 0, s.next_step = 0;
  s.home_owed = -1;
  // Together with the time test in the supervisor, this keeps an older registration from counting
  // as an answer to this sweep.
  clear_reregistration();
  s.running = true;
  events_journal_add("SWEEP START: device " + std::to_string(addr) + ", channels " + std::to_string(from) + ".." +
                     std::to_string(to) + ", dwell " + std::to_string(dwell) + " ms, home channel " +
                     std::to_string(s.home));
  // The estimate is in whole seconds, rounded down: channels 10..20 at 2500 ms give 11 * 2500 /
  // 1000 = 27.
  write_command_result("OK sweep: searching device " + std::to_string(addr) + " on channels " + std::to_string(from) +
                       ".." + std::to_string(to) + " (" + std::to_string(dwell) + " ms each, ~" +
                       std::to_string((to - from + 1) * dwell / 1000) +
                       " s); progress in _kv_events.txt; \"sweepstop\" aborts and restores channel " +
                       std::to_string(s.home));
}

void cmd_sweepstop(const std::string&) {
  sweep_state& s = sweep();
  if (!s.running) return write_command_result("OK sweepstop: no sweep running");
  sweep_end("aborted by operator");
  write_command_result("OK sweepstop: sweep aborted, modem back on channel " + std::to_string(s.home));
}

// A home channel owed since the modem was away goes out once it is back.
void pay_home_owed() {
  sweep_state& s = sweep();
  if (s.home_owed < 0 || !active_modem()) return;
  const int home = s.home_owed;
  s.home_owed = -1;
  modem_channel_switch(home, "sweep ended while the modem was away - back to its home channel");
}

}  // namespace

const reregistration_note& last_reregistration() { return note(); }
void note_reregistration(int address) { note() = {address, mono_now()}; }
void clear_reregistration() { note() = {}; }

bool sweep_running() { return sweep().running; }

// Callers must have a running sweep: there is no check here, and home would be the previous
// sweep's channel, or 0. home stays set afterwards, which the answer of sweepstop relies on.
void sweep_end(const std::string& text) {
  sweep_state& s = sweep();
  // A negative result means the switch was not queued, so the channel is kept for pay_home_owed.
  if (modem_channel_switch(s.home, "sweep end: " + text) < 0) s.home_owed = s.home;
  events_journal_add("SWEEP END: " + text + " - modem back on channel " + std::to_string(s.home));
  s.running = false;
  s.reset_deadline = 0;
}

void sweep_close() {
  if (!sweep().running) return;
  sweep_end("the program closes");
  // The polling tick that would write the block may not come again: the write is queued now.
  if (trobot_vodudoduz_parameters* d0 = active_modem(); d0 && d0->radio_block.write_pending)
    write_radio_block(*d0, d0->radio_block, false);
}

void sweep_supervisor() {
  // Ahead of the running test, because an owed home channel outlives its sweep.
  pay_home_owed();
  sweep_state& s = sweep();
  if (!s.running) return;
  const double now = mono_now();
  const std::string addr = std::to_string(s.target);
  if (s.reset_deadline > 0) {
    if (now >= s.reset_deadline)
      sweep_end("device " + addr + " FOUND on channel " + std::to_string(s.found) +
                " and reset - it should re-register on its channel");
    return;
  }
  const reregistration_note& n = note();
  // Tested before the dwell time, so an answer ends the search without waiting for the next step;
  // the channel set last is taken as the one it came on.
  if (n.address == s.target && n.time >= s.start) {
    s.found = s.current;
    events_journal_add("SWEEP: device " + addr + " ANSWERED on channel " + std::to_string(s.found) +
                       " (modem COMEBACK) - sending reset so it reboots onto its main profile/channel");
    // Without a record there is nothing to reset, but the wait and the return home still follow.
    if (trobot_vodudoduz_parameters* d = device_at_address(s.target)) force_reset(*d, false);
    s.reset_deadline = now + kResetWaitSeconds;
    return;
  }
  if (now < s.next_step) return;
  s.current = s.current < 0 ? 0 : s.current + 1;
  // The last channel gets its full dwell, since the range is left only at the next step: 10..12 at
  // 2500 ms switches at about 0, 2.5 and 5 s and gives up at about 7.5 s.
  if (s.current > s.to) {
    sweep_end("device " + addr + " NOT found on channels " + std::to_string(s.from) + ".." + std::to_string(s.to) +
              " at the current profile");
    return;
  }
  modem_channel_switch(s.current, "sweep for device " + addr);
  if (s.current % 16 == 0)
    events_journal_add("SWEEP: channel " + std::to_string(s.current) + " of " + std::to_string(s.to) +
                       " for device " + addr);
  s.next_step = now + s.dwell_ms / 1000.0;
}

void add_channel_sweep_commands(command_dispatcher& d) {
  d.set_handler("sweep", cmd_sweep);
  d.set_handler("sweepstop", cmd_sweepstop);
  set_supervisor(supervisor_slot::channel_sweep, sweep_supervisor);
}

}  // namespace vz
