/*
 * Searches for one device by having the modem try a list of temporary radio profiles until the
 * device answers. The rfscan command checks its arguments and the program's state, then
 * rfscan_start fills the one shared scan state. From there rfscan_supervisor, called over and
 * over, sends a step through the linked window, waits out the dwell time and watches for the
 * device. A find ends the scan or, with hold, keeps the found step alive by re-sending it. Nothing
 * here restores the modem's profile: ending a scan just stops the sending and relies on the
 * modem's own revert.
 */
#include "automation/commands/profile_scan.h"

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/channel_sweep.h"
#include "automation/commands/command_text.h"
#include "automation/commands/radio_channel.h"
#include "automation/journal/events_journal.h"
#include "base/state/stand_ins.h"
#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// Half of the modem's 12 s revert time. The journal texts spell out both 6 s and 600 s, so they
// have to be changed together with these constants.
constexpr double kResendSeconds = 6;
constexpr double kHoldSeconds = 600;

// Fills the link until a window is assigned to it. As exists() is false, cmd_rfscan refuses before
// it asks for a list or sends a step.
class profile_scan_window_stand_in final : public profile_scan_window, public stand_in {
 public:
  profile_scan_window_stand_in() : stand_in("command files -> radio search window") {}
  bool exists() override { return false; }
  void close_if_shown() override {}
  std::vector<std::string> load_search_list() override { return {}; }
  std::string send_scan_step(int, int) override { return {}; }
};

// State of the one scan. The options, list and index stay after the scan ends; only the running
// and hold marks are cleared then.
struct scan_state {
  bool running = false;
  scan_options o;
  // Taken once at the start, so later edits of the list file do not shift the steps of a running
  // scan.
  std::vector<std::string> list;
  // Position in the list from 0, and -1 before the first step; the texts print index + 1.
  int index = -1;
  int passes = 0;
  // Zero lets the first supervisor call send a step without waiting.
  double next_step = 0;
  double start = 0;
  std::string profile_name;  // the scratch profile's name after the last step sent
  // The next three fields have a meaning only while this is set.
  bool held = false;
  int held_step = -1;
  double next_resend = 0;
  double hold_end = 0;
};

scan_state& scan() {
  static scan_state s;
  return s;
}

// Gives "?" as long as no step has returned a name, so the texts never show an empty one.
std::string profile_name() { return scan().profile_name.empty() ? "?" : scan().profile_name; }

// Cuts at the last slash of either kind and lowers the case: "profiles\Fast.ini" becomes
// "fast.ini". An entry without a slash is used whole.
std::string file_name_of(const std::string& entry) {
  const size_t slash = entry.find_last_of("/\\");
  return lower_ascii(slash == std::string::npos ? entry : entry.substr(slash + 1));
}

// With no filter every entry passes. Otherwise one matching part is enough: "slow,fast" accepts
// "Fast.ini" through its second part. Only the file name is compared, so a folder name cannot
// cause a match.
bool step_allowed(int index) {
  const scan_state& s = scan();
  if (s.o.filter.empty()) return true;
  if (index < 0 || index >= int(s.list.size())) return false;
  const std::string name = file_name_of(s.list[size_t(index)]);
  size_t from = 0;
  for (;;) {
    const size_t comma = s.o.filter.find(',', from);
    const std::string part =
        lower_ascii(trim_command_text(s.o.filter.substr(from, comma == std::string::npos ? std::string::npos : comma - from)));
    // Empty parts are skipped, since an empty text is found in every name and "slow,,fast" would
    // otherwise let everything through.
    if (!part.empty() && name.find(part) != std::string::npos) return true;
    if (comma == std::string::npos) return false;
    from = comma + 1;
  }
}

// Keeps the name the window returns, which the journal and the answers then quote through
// profile_name().
void send_step(int index) {
  scan_state& s = scan();
  s.profile_name = profile_scan_window_link()->send_scan_step(index, s.o.target);
}

// Starts with a comma because both callers append it to a sentence already begun.
std::string mode_text(const scan_options& o) {
  std::string mode = o.repeat ? ", repeated until found (inf)" : ", one pass";
  if (!o.filter.empty()) mode += ", only files containing \"" + o.filter + "\"";
  return mode;
}


// A refused rfscan leaves a running scan as it is (its hold included).
void cmd_rfscan(const std::string& raw) {
  const auto w = split_single_blanks(trim_command_text(raw));
  if (w.size() < 2)
    return write_command_result(
        "ERROR rfscan: usage: rfscan <addr> [dwell_ms] [inf] [hold] [only:<substr,substr,...>]");
  scan_options o;
  // The options after the address may come in any order. A word that is no known option is taken
  // as the dwell time, so a misspelt one ends in the "bad argument" refusal through the fallback
  // -1.
  for (size_t i = 2; i < w.size(); ++i) {
    const std::string word = lower_ascii(w[i]);
    if (word == "inf")
      o.repeat = true;
    else if (word == "hold")
      o.hold = true;
    else if (word.rfind("only:", 0) == 0)
      o.filter = w[i].substr(5);
    else
      o.dwell_ms = int_or(word, -1);
  }
  o.target = int_or(w[1], -1);
  if (o.dwell_ms < 0)
    return write_command_result("ERROR rfscan: bad argument (usage: rfscan <addr> [dwell_ms] [inf] [only:<substr,...>])");
  if (o.target < 1 || o.target > 254) return write_command_result("ERROR rfscan: bad address \"" + w[1] + "\"");
  // The upper limit keeps the steps joined: at 11000 ms the next profile is due 1 s before the
  // modem would revert.
  if (o.dwell_ms < 2000 || o.dwell_ms > 11000)
    return write_command_result(
        "ERROR rfscan: dwell must be 2000..11000 ms (the modem reverts 12 s after the last profile)");
  // The window, the modem and the two running searches are all checked before close_if_shown, so
  // those refusals leave the window as it was.
  profile_scan_window& window = *profile_scan_window_link();
  if (!window.exists()) return write_command_result("ERROR rfscan: rf_scan_form does not exist");
  if (!active_modem()) return write_command_result("ERROR rfscan: no active modem");
  if (scan().running) return write_command_result("ERROR rfscan: a scan is already running - rfscanstop first");
  if (sweep_running()) return write_command_result("ERROR rfscan: a channel sweep is running - sweepstop first");
  window.close_if_shown();
  const std::vector<std::string> list = window.load_search_list();
  if (list.empty())
    return write_command_result(
        "ERROR rfscan: profiles\\search___list.ini is empty or missing - nothing to scan");
  rfscan_start(o, list);
  // The estimate uses the whole list, whatever the filter: 40 entries at 3000 ms give 120 s. The
  // 64-bit product keeps a long list from overflowing.
  const std::string count = std::to_string(list.size());
  write_command_result("OK rfscan: searching device " + std::to_string(o.target) + " over " + count + " profiles (" +
                       std::to_string(o.dwell_ms) + " ms each, ~" +
                       std::to_string(int64_t(list.size()) * o.dwell_ms / 1000) + " s per pass" + mode_text(o) +
                       "); steps in _kv_events.txt; \"rfscanstop\" aborts");
}

void cmd_rfscanstop(const std::string&) {
  scan_state& s = scan();
  if (!s.running) return write_command_result("OK rfscanstop: no scan running");
  rfscan_end("aborted by operator at step " + std::to_string(s.index + 1) + " (" + profile_name() + ")");
  write_command_result("OK rfscanstop: scan aborted - the modem returns to its saved profile by itself within 12 s");
}

}  // namespace

// Returns the pointer by reference, so assigning to it installs a window. It must never be set to
// null, because send_step and cmd_rfscan use it without a test.
profile_scan_window*& profile_scan_window_link() {
  static profile_scan_window* link = &shared_stand_in<profile_scan_window_stand_in>();
  return link;
}

bool rfscan_running() { return scan().running; }
bool rfscan_held() { return scan().running && scan().held; }
// Still gives the last target after a scan has ended; ask rfscan_running() whether it is current.
int rfscan_target() { return scan().o.target; }

// Makes no checks of its own, so the caller must have made sure of the modem and a non-empty list.
// It sends nothing either: the first step comes from the supervisor.
void rfscan_start(const scan_options& o, const std::vector<std::string>& list) {
  scan_state& s = scan();
  s = {};
  s.o = o;
  s.list = list;
  s.start = mono_now();
  // Removes any earlier re-registration note, which could otherwise pass for an answer to this
  // scan.
  clear_reregistration();
  s.running = true;
  events_journal_add("RFSCAN START: device " + std::to_string(o.target) + ", " + std::to_string(list.size()) +
                     " temporary profiles from profiles\\search___list.ini, " + std::to_string(o.dwell_ms) +
                     " ms each" + mode_text(o) +
                     " - modem-owned auto-revert (<= 12 s after the last one), nothing saved; return = rfscanstop");
}

// Clears the marks only. Callers build their text beforehand from the index and profile name,
// which remain available.
void rfscan_end(const std::string& text) {
  scan_state& s = scan();
  s.running = false;
  s.held = false;
  s.held_step = -1;
  events_journal_add("RFSCAN END: " + text +
                     " - no more temporary profiles are sent; the modem returns to its saved profile by itself "
                     "within 12 s");
}

// Either sign is enough: a re-registration noted since the scan began, or a record that is active
// and not overdue with its answer. Without a device list only the note counts.
bool rfscan_device_answered(int address) {
  const reregistration_note& n = last_reregistration();
  if (n.address == address && n.time >= scan().start) return true;
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list ? list->find_device_by_address(address) : nullptr;
  return d && d->active && !d->is_answer_overdue();
}

void rfscan_supervisor() {
  scan_state& s = scan();
  if (!s.running) return;
  const double now = mono_now();
  const std::string addr = std::to_string(s.o.target);
  const std::string count = std::to_string(s.list.size());
  if (s.held) {
    // Expiry is tested before the re-send, so no further step goes out once the time is up. The
    // answer test lies below the return, so a held scan no longer looks at whether the device is
    // still there.
    if (now > s.hold_end) {
      rfscan_end("hold of device " + addr +
                 " expired after 600 s - the modem returns to the working cell and the beacons there can hear it "
                 "again");
    } else if (now >= s.next_resend) {
      send_step(s.held_step);
      s.next_resend = now + kResendSeconds;
    }
    return;
  }
  // Tested before the dwell time, so a find ends the wait at once.
  if (rfscan_device_answered(s.o.target)) {
    events_journal_add("RFSCAN FOUND: device " + addr + " ANSWERED at step " + std::to_string(s.index + 1) + " of " +
                       count + " (" + profile_name() +
                       ") - the modem uploads its working profile to it unless the device carries "
                       "DEV_RADIO_RESILIENCY_DISABLED; if it drops out again after the auto-revert, go to it with "
                       "modemprof/modemch");
    if (s.o.hold) {
      s.held = true;
      s.held_step = s.index;
      // Due on the very next call, because part of the modem's 12 s is already used: a find 10 s
      // into a step leaves only 2 s.
      s.next_resend = now;
      s.hold_end = now + kHoldSeconds;
      events_journal_add("RFSCAN HOLD: staying on \"" + profile_name() + "\" for device " + addr +
                         " (the step is re-sent every 6 s, inside the modem's 12 s revert). NOW put the device back "
                         "on the network: \"applydefaults " + addr +
                         " full\" - default is the one cell both sides agree on. Then \"rfscanstop\". COST while "
                         "held: the beacons on the working cell cannot hear the modem. Self-ends after 600 s.");
    } else {
      rfscan_end("device " + addr + " FOUND on \"" + profile_name() + "\"");
    }
    return;
  }
  if (now < s.next_step) return;
  const int n = int(s.list.size());
  // Entries rejected by the filter are passed over within one call and cost no dwell time.
  do {
    ++s.index;
  } while (s.index < n && !step_allowed(s.index));
  // Reached only after the last step had its full dwell: with 3 entries, index 3 comes up once
  // step 3 has been waited out.
  if (s.index >= n) {
    if (!s.o.repeat) {
      rfscan_end("device " + addr + " NOT found on any of the " + count + " profiles");
      return;
    }
    ++s.passes;
    s.index = 0;
    events_journal_add("RFSCAN: pass " + std::to_string(s.passes) + " done, device " + addr +
                       " not found - repeating (inf)");
  }
  send_step(s.index);
  events_journal_add("RFSCAN: step " + std::to_string(s.index + 1) + " of " + count + " for device " + addr + ": " +
                     profile_name());
  // Counted from the time read at the top of the call, so the time spent sending belongs to the
  // dwell. 2500 ms gives 2.5 s.
  s.next_step = now + s.o.dwell_ms / 1000.0;
}

// Drops the scan without an end line in the journal, unlike rfscan_end.
void rfscan_reset() { scan() = {}; }

void add_profile_scan_commands(command_dispatcher& d) {
  d.set_handler("rfscan", cmd_rfscan);
  d.set_handler("rfscanstop", cmd_rfscanstop);
  // Without the supervisor rfscan would report a start but send no step.
  set_supervisor(supervisor_slot::profile_scan, rfscan_supervisor);
}

}  // namespace vz
