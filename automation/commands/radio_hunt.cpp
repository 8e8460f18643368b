// The radio hunt: one lost device looked for without end and without keeping the network
// down. Once per period one pass of the profile scan runs over the search list with the hold
// option; a device found and held is put back on its defaults by radio, the modem is
// released once the device confirms them (or after 150 s), and six wake broadcasts 8 s apart
// bring the network back.
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/channel_sweep.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_text.h"
#include "automation/commands/flash_status.h"
#include "automation/commands/profile_scan.h"
#include "automation/commands/radio_channel.h"
#include "automation/commands/status_report.h"
#include "automation/journal/events_journal.h"
#include "base/util/mono_clock.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_post_update_defaults.h"

namespace vz {

namespace {

constexpr int kDefaultPeriodMin = 30;
constexpr int kPassDwellMs = 4000;
// With the first send at the start of the home phase, re-sends fall at about 35, 70, 105 and 140
// s, so a device gets up to five attempts before the 150 s limit.
constexpr double kResendHomeSeconds = 35;
constexpr double kHomeGiveUpSeconds = 150;
constexpr double kWakeSpacingSeconds = 8;
constexpr int kWakeBroadcasts = 6;
constexpr uint8_t kWakeKind = 2;

// The hunt goes from waiting to home when a scan holds the target, from home to waking when the
// hold ends, and from waking back to waiting after the last broadcast. Switching the hunt off
// returns it to waiting from any phase.
enum class hunt_phase { waiting, home, waking };

struct hunt_state {
  bool armed = false;
  int target = 0;
  int period_min = kDefaultPeriodMin;
  std::string filter;
  // A mono_now time in seconds, like phase_start and next_resend; period_min is in minutes and is
  // multiplied by 60 where it is added.
  double next_pass = 0;
  int passes = 0;
  // Limits the "is answering" journal line to one per spell of answers; it is cleared when the
  // device goes quiet, so the next spell is noted again.
  bool answering_noted = false;
  hunt_phase phase = hunt_phase::waiting;
  // The 150 s limit of the home phase and the spacing of the wake broadcasts are both counted from
  // here, so each change into those phases must set it.
  double phase_start = 0;
  double next_resend = 0;
  int wakes = 0;
  // The CPU id whose apply holds "Upload via radio" forced on; empty when none.
  std::string upload_forced_for;
};

hunt_state& hunt() {
  static hunt_state h;
  return h;
}

// A device missing from the active list counts as not confirmed, so silence cannot end the home
// phase as a success.
bool default_confirmed(int address) {
  const trobot_vodudoduz_parameters* d = find_active_device(address);
  return d && d->settings_default_state() == 1;
}

// Schedules the full defaults for the found device by its CPU id. A device not yet in the active
// list is only journalled; home_step calls again at the next re-send time, by which it may have
// appeared.
void send_home(int address, const std::string& reason) {
  const std::string a = std::to_string(address);
  trobot_vodudoduz_parameters* d = find_active_device(address);
  if (!d) {
    events_journal_add("RADIOHUNT HOME: device " + a + " is not in the active list yet - cannot send default (" +
                       reason + ")");
    return;
  }
  const std::string cpu = device_cpu_text(*d);
  upload_via_radio_force_on(upload_forcer::radio_hunt);
  // Remembered so that give_back_forced_upload can tell when this device's apply is over and the
  // forced setting may be returned.
  hunt().upload_forced_for = cpu;
  journal_defaults_apply(d, "radiohunt auto-default full_radio=TRUE (" + reason + ")");
  radio_change_log_flush();
  post_update_default_schedule_ex(cpu, true);
  events_journal_add("RADIOHUNT HOME: applydefaults " + a + " full scheduled (" + reason + ") for " +
                     device_display_name(d) + " cpu " + cpu);
}

void to_waking(double now) {
  hunt_state& h = hunt();
  h.phase = hunt_phase::waking;
  h.phase_start = now;
  h.wakes = 0;
}

std::string state_text() {
  const hunt_state& h = hunt();
  if (!h.armed) return "off";
  return "armed for device " + std::to_string(h.target) + ", one pass every " + std::to_string(h.period_min) +
         " min, passes so far " + std::to_string(h.passes);
}

void cmd_radiohunt(const std::string& raw) {
  hunt_state& h = hunt();
  const auto w = split_single_blanks(trim_command_text(raw));
  const std::string word1 = w.size() > 1 ? lower_ascii(w[1]) : std::string();
  if (w.size() < 2 || word1 == "status")
    return write_command_result("OK radiohunt: " + state_text() +
                                " (one sweep of the search grid per period; the network runs normally in between, "
                                "and a found device is HELD so it can be put back on default)");
  // Leaves upload_forced_for as it is, so the supervisor can still give the forced upload setting
  // back after the hunt is off.
  if (word1 == "off") {
    h.armed = false;
    h.phase = hunt_phase::waiting;
    events_journal_add("RADIOHUNT off after " + std::to_string(h.passes) + " passes");
    return write_command_result("OK radiohunt: off after " + std::to_string(h.passes) + " passes");
  }
  const int addr = int_or(w[1], -1);
  if (addr < 1 || addr > 254)
    return write_command_result(
        "ERROR radiohunt: usage: radiohunt <addr> [period_min] [only:<substr,...>] | off | status");
  int period = kDefaultPeriodMin;
  std::string filter;
  if (w.size() > 2) {
    const std::string word2 = lower_ascii(w[2]);
    // The second argument is either the filter or the period. "radiohunt 7 only:abc" keeps the 30
    // minutes, while "radiohunt 7 45 only:abc" sets 45 and takes the filter from the next word.
    // The text is cut from the original word, not the lowered copy, so its case is kept.
    if (word2.rfind("only:", 0) == 0)
      filter = w[2].substr(5);
    else
      period = int_or(word2, kDefaultPeriodMin);
  }
  if (w.size() > 3 && lower_ascii(w[3]).rfind("only:", 0) == 0) filter = w[3].substr(5);
  if (period < 3 || period > 720)
    return write_command_result(
        "ERROR radiohunt: period must be 3..720 minutes (a full pass costs the network ~8 min of link; a filtered "
        "one less)");
  h = {};
  // Setting next_pass to the present makes the first pass due at the next supervisor call instead
  // of one period later.
  h.armed = true, h.target = addr, h.period_min = period, h.filter = filter, h.next_pass = mono_now();
  const std::string a = std::to_string(addr), p = std::to_string(period);
  events_journal_add("RADIOHUNT ARMED for device " + a + ", one pass every " + p +
                     " min, for ever (the attempts never end, but they must not keep the network down either). "
                     "Return: radiohunt off");
  write_command_result("OK radiohunt: armed for device " + a + ", one pass every " + p +
                       " min. Between passes the network runs normally. A found device is HELD in its cell - finish "
                       "with \"applydefaults " + a + " full\" then \"rfscanstop\".");
}

// The hold is tested first, because once it has ended there is nothing left to release and
// rfscan_end is skipped. Confirmation comes next, so a device that has just confirmed is not sent
// its defaults again.
void home_step(double now) {
  hunt_state& h = hunt();
  const std::string a = std::to_string(h.target);
  if (!rfscan_held()) {
    events_journal_add("RADIOHUNT: hold ended before -d was confirmed - releasing and waking anyway");
    return to_waking(now);
  }
  if (default_confirmed(h.target)) {
    events_journal_add("RADIOHUNT HOME: device " + a + " CONFIRMS default (-d) - releasing the modem");
    rfscan_end("device " + a + " sent home and confirmed -d");
    return to_waking(now);
  }
  if (now >= h.next_resend) {
    send_home(h.target, "re-send");
    h.next_resend = now + kResendHomeSeconds;
  }
  if (now - h.phase_start > kHomeGiveUpSeconds) {
    events_journal_add("RADIOHUNT: no -d from device " + a +
                       " within 150 s - releasing anyway; the next pass will try again");
    rfscan_end("device " + a + " found but did not confirm default in time");
    to_waking(now);
  }
}

void waking_step(double now) {
  hunt_state& h = hunt();
  // The waits count from the phase start, not from the last broadcast: they fall due at 8, 16 and
  // so on up to 48 s. After a late call the overdue ones go out one per call.
  if (now - h.phase_start < (h.wakes + 1) * kWakeSpacingSeconds) return;
  trobots_list* list = robots_list();
  if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr) force_sleep_wake(*d0, kWakeKind, true);
  // Counted even when there is no device 0 to send through, so the phase ends in that case as
  // well.
  if (++h.wakes < kWakeBroadcasts) return;
  events_journal_add("RADIOHUNT: 6 wake broadcasts sent after the pass - back to watching. Device " +
                     std::to_string(h.target) + " home=" + true_false(default_confirmed(h.target)));
  h.phase = hunt_phase::waiting;
  // Replaces the time set when the pass began, so that after a find the network gets a full period
  // from the end of waking.
  h.next_pass = now + h.period_min * 60.0;
}

// Decides in a fixed order: a running scan is left alone or taken over, a channel sweep is waited
// out, an answering device postpones the pass, and only then may a new pass start.
void waiting_step(double now) {
  hunt_state& h = hunt();
  const std::string a = std::to_string(h.target);
  if (rfscan_running()) {
    // A hold on the target is taken over whoever started the scan, since only the target is
    // compared. The defaults are sent at once, while the modem is still on the device's cell.
    if (rfscan_held() && rfscan_target() == h.target) {
      h.phase = hunt_phase::home;
      h.phase_start = now;
      send_home(h.target, "on hold");
      h.next_resend = now + kResendHomeSeconds;
    }
    return;
  }
  if (sweep_running()) return;
  if (rfscan_device_answered(h.target)) {
    if (!h.answering_noted)
      events_journal_add("RADIOHUNT: device " + a +
                         " is answering - no pass needed. The hunt stays armed and will look again if it goes quiet.");
    h.answering_noted = true;
    h.next_pass = now + h.period_min * 60.0;
    return;
  }
  h.answering_noted = false;
  profile_scan_window& window = *profile_scan_window_link();
  // These returns leave next_pass unchanged, so a pass that is due starts as soon as the window
  // and an active modem are there.
  if (now < h.next_pass || !window.exists() || !active_modem()) return;
  window.close_if_shown();
  const std::vector<std::string> list = window.load_search_list();
  if (list.empty()) return;
  ++h.passes;
  scan_options o;
  // repeat keeps its default of false, so the list is gone through once per pass; hold keeps the
  // modem on the found cell long enough for the home phase.
  o.target = h.target, o.dwell_ms = kPassDwellMs, o.filter = h.filter, o.hold = true;
  rfscan_start(o, list);
  events_journal_add("RADIOHUNT pass " + std::to_string(h.passes) + " for device " + a + ": one sweep of " +
                     std::to_string(list.size()) + " cells (~" +
                     std::to_string(int64_t(list.size()) * kPassDwellMs / 1000) + " s" +
                     (h.filter.empty() ? std::string() : ", only files containing \"" + h.filter + "\"") +
                     "). The beacons on the working cell are deaf for that time and wake again after it. Next pass "
                     "in " + std::to_string(h.period_min) + " min unless the device answers. If it IS found the modem "
                     "HOLDS its cell - then: applydefaults " + a + " full, then rfscanstop.");
  h.next_pass = now + h.period_min * 60.0;
}

// "Upload via radio" was forced for the send-home apply only: it goes back once the hunt has
// left its home phase and the apply is over (confirmed, or given up by the apply itself).
void give_back_forced_upload() {
  hunt_state& h = hunt();
  if (h.upload_forced_for.empty() || (h.armed && h.phase == hunt_phase::home) ||
      post_update_default_active_for(h.upload_forced_for))
    return;
  h.upload_forced_for.clear();
  upload_via_radio_restore(upload_forcer::radio_hunt);
}

void radio_hunt_supervisor() {
  // Runs before the armed test, because the forced setting must also be returned after the hunt
  // was switched off.
  give_back_forced_upload();
  const hunt_state& h = hunt();
  if (!h.armed) return;
  const double now = mono_now();
  switch (h.phase) {
    case hunt_phase::home: return home_step(now);
    case hunt_phase::waking: return waking_step(now);
    case hunt_phase::waiting: return waiting_step(now);
  }
}

}  // namespace

void radio_hunt_reset() { hunt() = {}; }

void add_radio_hunt_commands(command_dispatcher& d) {
  d.set_handler("radiohunt", cmd_radiohunt);
  set_supervisor(supervisor_slot::radio_hunt, radio_hunt_supervisor);
}

}  // namespace vz
