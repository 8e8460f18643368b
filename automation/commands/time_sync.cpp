/*
 * Sends the PC time to device 0 and judges from the modem's later time stamps whether it took. A
 * button press and a detected modem restart end in the same write, which records a pending moment
 * in one shared state; the confirm step clears it with a green or red notice. While it is set, the
 * restart step stays idle, so an automatic write waits for the verdict. The state has no lock, so
 * all calls belong on one thread.
 */
#include "automation/commands/time_sync.h"

#include <string>

#include "automation/command_file/command_file_unit.h"
#include "automation/commands/command_notices.h"
#include "automation/journal/events_journal.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/stream/live_clock.h"
#include "live/stream/time_sync.h"
#include "live/trackers/device_health.h"
#include "tessaro.h"

namespace vz {

namespace {

// A modem time from this on was written from the PC; below it counts from the modem's reset.
constexpr int64_t kClockSetFromPcMs = 1500000000000LL;
// Seconds since the write. An unset clock seen between 3 and 10 s gives no verdict and is looked
// at again on the next tick.
constexpr double kConfirmAfter = 3;
constexpr double kGiveUpAfter = 10;
// The waits between restart writes: 10, 30, 60 s, then every 600 s.
constexpr double kRetryDelays[] = {10, 30, 60, 600};

struct sync_state {
  std::string source;
  double pending = 0;  // mono seconds of the write awaiting confirmation; 0 none
  int retries = 0;
  double next_retry = 0;  // 0 none
};

sync_state& state() {
  static sync_state s;
  return s;
}

// Only the journal line carries the source, so state().source has to be set before the call.
void report(const std::string& text, uint32_t colour, double seconds) {
  events_journal_add("TIME SYNC (" + state().source + "): " + text);
  command_notices_link()->post_notice(notice_slot::time_sync, "Time sync: " + text, seconds, colour);
}

bool modem_clock_set() { return time_sync().time_sync_last_modem_ms() >= kClockSetFromPcMs; }

// A write made while another is pending moves the pending moment, so both limits count from the
// newest write.
void write_pc_time(trobot_vodudoduz_parameters& d0) {
  send_time_sync(d0);
  clock_drift().mark_written(pc_clock_ms());
  state().pending = mono_now();
}

}  // namespace

void time_sync_button() {
  sync_state& s = state();
  s.source = "button";
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!gparams().modem_time_sync_pc)
    return report("NOT applied - switched off in Settings (Sync the modem time with the PC)", kNoticeRed, 8);
  if (!d0 || !netgate::port_open()) return report("NOT applied - no modem connected", kNoticeRed, 8);
  if (!netgate::modem_version_known())
    return report("NOT applied - the modem is not read yet, try again in a few seconds", kNoticeRed, 8);
  write_pc_time(*d0);
  report("sent to the modem - checking", kNoticeOrange, 6);
}

void time_sync_confirm_supervisor() {
  sync_state& s = state();
  if (s.pending == 0) return;
  const double since = mono_now() - s.pending;
  if (since < kConfirmAfter) return;
  if (modem_clock_set()) {
    report("confirmed - the modem clock is set", kNoticeGreen, gparams().time_sync_msg_sec);
    s.pending = 0;
  } else if (since > kGiveUpAfter) {
    report("NOT applied - the modem clock still counts from its reset", kNoticeRed, 10);
    s.pending = 0;
  }
}

void modem_restart_supervisor() {
  sync_state& s = state();
  const global_params& g = gparams();
  if (!g.modem_time_sync_on_reset || !g.modem_time_sync_pc || s.pending != 0 || !time_sync().time_sync_valid()) return;
  if (modem_clock_set()) {
    // A set clock ends the episode: the next restart gets its first write without a wait, and the
    // delays begin at 10 s again.
    s.retries = 0, s.next_retry = 0;
    return;
  }
  const double now = mono_now();
  if (s.next_retry != 0 && now < s.next_retry) return;
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0 || !device_type_is_modem(d0->type_code) || !netgate::port_open() || d0->from_log ||
      !netgate::modem_version_known())
    return;
  write_pc_time(*d0);
  // The index is the count before the increment: retries 0, 1 and 2 give 10, 30 and 60 s, and from
  // 3 on it stays at 600 s. The pending write must also have its verdict before the next one goes
  // out.
  s.next_retry = now + kRetryDelays[s.retries < 3 ? s.retries : 3];
  ++s.retries;
  s.source = "modem restart";
  report("the modem restarted (its clock counts from its reset) - the PC time written once - checking", kNoticeOrange,
         6);
}

void time_sync_reset() { state() = {}; }

void add_time_sync_supervisors(command_dispatcher&) {
  set_supervisor(supervisor_slot::modem_restart_watch, modem_restart_supervisor);
  set_supervisor(supervisor_slot::time_sync_confirm, time_sync_confirm_supervisor);
}

}  // namespace vz
