// The watch, curve and log setting commands: the RSSI watch, the track curves and their
// engine with a dump of one stored curve, the twin guard switch, the oscilloscope's loan of
// the fusion stream, and the CSV position log. A setting is checked against its range before
// anything is stored, and stored in the settings file at once.
#include <cstdio>
#include <mutex>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "base/timers/action_timers.h"
#include "base/util/program_folder.h"
#include "diagnostics/hold/oscill_hold.h"
#include "live/curves/curve_settings.h"
#include "live/log/csv_log.h"
#include "live/stream/live_clock.h"
#include "live/trackers/device_health.h"

namespace vz {

namespace {

void answer(const std::string& text) { write_command_result(text); }

// Takes the command line with its command word still in front and returns what follows the first
// blank, in lower case, so handlers compare against lower-case words alone: "RSSI Low -90" gives
// "low -90". A bare command word gives "status". A line that has a blank but nothing after it can
// still give an empty string, which is why callers test for empty beside "status".
std::string argument_or_status(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  return r.has_blank ? lower_ascii(r.rest) : std::string("status");
}

// Hands all four stored settings to the watch together, so a change to one of them is applied with
// the current values of the other three.
void rssi_apply() {
  const global_params& g = gparams();
  rssi_low().configure(g.rssi_low_dbm, g.rssi_low_event_s, g.rssi_low_width_db, g.rssi_low_dwell_s);
}

// live_now() counts in days here and the watch is given seconds: half a day, 0.5, becomes 43200.
std::string rssi_status() { return rssi_low().status_text(live_now() * 86400.0); }

// One row holds all that cmd_rssi needs for a setting: the word to match, where to store, the
// range and the texts. A further plain integer setting needs a new row, plus its word in the
// general usage answer and its value in rssi_apply.
struct rssi_setting {
  const char* word;
  // Pointer to member, so the same store and read-back code serves every row; it is applied to
  // gparams() at the time of use.
  int32_t global_params::*field;
  // Both bounds are inclusive: -150 and 0 are themselves accepted for "low".
  int32_t min, max;
  const char* unit;   // in the answer and the journal
  const char* key;
  const char* usage;
};

const rssi_setting kRssiSettings[] = {
    {"low", &global_params::rssi_low_dbm, -150, 0, "dBm", "rssi_low_dbm",
     "ERROR rssi low: usage: rssi low <dBm> (-150..0: the threshold of the averaged RSSI, rssi_low_dbm)"},
    {"tau", &global_params::rssi_low_event_s, 0, 3600, "s", "rssi_low_event_s",
     "ERROR rssi tau: usage: rssi tau <s> (0..3600: the time constant of the averaged RSSI, rssi_low_event_s; 0 = "
     "the watch off)"},
    {"width", &global_params::rssi_low_width_db, 0, 60, "dB", "rssi_low_width_db",
     "ERROR rssi width: usage: rssi width <dB> (0..60: the width of the membership around the threshold, "
     "rssi_low_width_db; 0 = the hard compare of the average)"},
    {"dwell", &global_params::rssi_low_dwell_s, 0, 3600, "s", "rssi_low_dwell_s",
     "ERROR rssi dwell: usage: rssi dwell <s> (0..3600: the time a side of the state must hold before an event, "
     "rssi_low_dwell_s)"},
};

// Works in stages: status, then the setting word, then the value, then store, then apply. Each
// stage that fails answers and returns, so a refused value never reaches the settings or the
// watch.
void cmd_rssi(const std::string& raw) {
  const std::string arg = argument_or_status(raw);
  if (arg == "status" || arg.empty()) {
    if (gparams().rssi_low_event_s > 0) {
      // Configures the watch from the stored settings before reading its status, so the answer
      // reflects the current values even if they were changed by another route than this command.
      rssi_apply();
      answer("OK " + rssi_status());
    } else {
      answer("OK rssi status: OFF (rssi_low_event_s=0) - no average, no events; switch on: rssi tau <s> (30)");
    }
    return;
  }
  const command_rest wv = split_at_first_blank(arg);
  const rssi_setting* s = nullptr;
  for (const rssi_setting& c : kRssiSettings)
    if (wv.word == c.word) s = &c;
  // An unknown word or a missing value gets the general usage; a known word with a bad value gets
  // its own below. So "rssi low" lists all forms, while "rssi low 5" names the range -150..0.
  if (!wv.has_blank || !s) {
    answer("ERROR rssi: usage: rssi status | rssi low <dBm> | rssi tau <s> | rssi width <dB> | rssi dwell <s>");
    return;
  }
  const auto v = whole_number(wv.rest);
  // The range is tested on the parsed number before it is narrowed to int32_t, so the cast in the
  // store below cannot change the value.
  if (!v || *v < s->min || *v > s->max) {
    answer(s->usage);
    return;
  }
  // Stores first and touches the watch only on success; after a failed write this command leaves
  // the watch as it was configured.
  if (!persist_setting(gparams().*(s->field), int32_t(*v))) {
    answer(settings_not_written("rssi " + std::string(s->word)));
    return;
  }
  // Zero switches off only for tau. A zero width or dwell is an ordinary value and goes through
  // rssi_apply.
  const bool off = s->field == &global_params::rssi_low_event_s && *v == 0;
  if (off)
    rssi_low().clear();
  else
    rssi_apply();
  const std::string title = upper_ascii(s->word);
  const std::string value = std::to_string(*v);
  command_journal("RSSI WATCH " + title + " " + value + " " + s->unit + " (headless) - " + s->key + "=" +
                  std::to_string(gparams().*(s->field)) + " persisted to global_params.ini");
  if (off) {
    answer("OK rssi tau 0: the watch is OFF (rssi_low_event_s=0)");
    return;
  }
  answer("OK rssi " + std::string(s->word) + " " + value + " " + s->unit + ": " + rssi_status());
}

// The position of a word is the window number passed to the curve functions, and the loops here
// count four entries, so the order and the length must stay in step with them.
const char* const kCurveWindowWords[] = {"short", "mid", "long", "ref"};

int curve_window_of(const std::string& word) {
  for (int i = 0; i < 4; ++i)
    if (word == kCurveWindowWords[i]) return i;
  return -1;
}

// Returns the position as the engine code given to us_curves_set_engine, so "lsq" is 2. The order
// differs from the one in the usage texts and must not be rearranged to match them. Unknown words
// give -1.
int curve_engine_of(const std::string& word) {
  static const char* const kEngines[] = {"spline", "rovik", "lsq", "pspline"};
  for (int i = 0; i < 4; ++i)
    if (word == kEngines[i]) return i;
  return -1;
}

// Receives the argument already split at "dump", so rest.rest begins with the window word. The
// points are first gathered as text in memory and then written to a file in one go.
void cmd_uscurves_dump(const command_rest& rest) {
  const command_rest w = split_at_first_blank(rest.rest);
  const int window = curve_window_of(w.word);
  if (window < 0) {
    answer("ERROR uscurves dump: usage: uscurves dump short|mid|long|ref [<addr>]");
    return;
  }
  const command_rest a = split_at_first_blank(w.rest);
  std::optional<int64_t> address = a.word.empty() ? std::nullopt : whole_number(a.word);
  if (!address) {
    if (us_curves_record_count() == 0) {
      answer("ERROR uscurves dump: no curves yet (no address fed)");
      return;
    }
    address = us_curves_record_address(0);
  }
  std::string text;
  int points = 0;
  {
    // Held over the count and all point reads, so both are taken under one lock. The block ends
    // before the file is opened, which keeps disk time outside the lock.
    std::lock_guard<std::mutex> g(us_curves_lock());
    const int32_t addr = int32_t(*address);
    // An address such as 300 gets a count of 0 without asking the curve store; the dump then still
    // succeeds, with an empty file and pts=0.
    const int32_t count = addr >= 0 && addr <= 255 ? us_curve_point_count(addr, window) : 0;
    for (int32_t i = 0; i < count; ++i) {
      us_curve_point p;
      // A slot that yields no point is left out and not counted, so pts equals the number of lines
      // in the file.
      if (!us_curve_get_point(addr, window, i, p)) continue;
      char line[160];
      std::snprintf(line, sizeof(line), "%lld %.4f %.4f %.4f%s\r\n", static_cast<long long>(p.time), p.x, p.y, p.z,
                    p.bridged ? " b" : "");
      text += line;
      ++points;
    }
  }
  // The name carries the window but not the address, so a dump of the same window replaces the
  // previous one even for another address.
  const std::string path = program_file(std::string("_uscurves_dump_") + kCurveWindowWords[window] + ".txt");
  FILE* f = std::fopen(path.c_str(), "wb");
  const bool written = f && std::fwrite(text.data(), 1, text.size(), f) == text.size();
  // Closing can still fail when buffered data is flushed, so that result counts as well; clearing
  // f sends the case into the error branch below.
  if (f && std::fclose(f) != 0) f = nullptr;
  if (!f || !written) {
    answer("ERROR uscurves dump: cannot write " + path);
    return;
  }
  answer("OK uscurves dump: engine=" + us_curves_engine_name(us_curves_engine_code()) + " addr=" +
         std::to_string(*address) + " " + kCurveWindowWords[window] + " pts=" + std::to_string(points) + " file=" +
         path + " (t_ms x y z [b] per line, oldest first; b = a bridged/dashed slot)");
}

// The keywords status, hint, engine and dump are tested first; what is left is read as a window
// with on or off, optionally preceded by a view word.
void cmd_uscurves(const std::string& raw) {
  const std::string arg = argument_or_status(raw);
  const command_rest r = split_at_first_blank(arg);
  if (arg == "status" || arg.empty()) {
    answer("OK uscurves: " + us_curves_status_text());
    return;
  }
  if (r.word == "hint") {
    const int window = curve_window_of(split_at_first_blank(r.rest).word);
    if (window < 0) {
      answer("ERROR uscurves hint: usage: uscurves hint short|mid|long|ref");
      return;
    }
    answer(std::string("OK uscurves hint ") + kCurveWindowWords[window] + ": " + us_curves_hint_text(window));
    return;
  }
  if (r.word == "engine") {
    const std::string word = split_at_first_blank(r.rest).word;
    if (word.empty()) {
      answer("OK uscurves engine: " + us_curves_engine_name(us_curves_engine_code()) + " (pspline|lsq|spline|rovik)");
      return;
    }
    const int engine = curve_engine_of(word);
    if (engine < 0) {
      answer("ERROR uscurves engine: pspline|lsq|spline|rovik");
      return;
    }
    us_curves_set_engine(engine);
    command_journal("USCURVES (headless) - engine=" + us_curves_engine_name(engine) +
                    " persisted to global_params.ini, curves restarted");
    answer("OK uscurves: " + us_curves_status_text());
    return;
  }
  if (r.word == "dump") {
    cmd_uscurves_dump(r);
    return;
  }
  // A result of 0 or more means the first word was a view word. The window and the switch are then
  // taken one word further along; otherwise the first word is itself the window, as in "ref off".
  const int32_t view = us_curves_parse_view_mode(r.word);
  std::string window_word = r.word, switch_word;
  if (view >= 0) {
    us_curves_set_view_mode(view);
    if (r.rest.empty()) {
      answer("OK uscurves: " + us_curves_status_text() + " (view words are ignored - use short|mid|long on|off)");
      return;
    }
    const command_rest w = split_at_first_blank(r.rest);
    window_word = w.word;
    switch_word = split_at_first_blank(w.rest).word;
  } else {
    switch_word = split_at_first_blank(r.rest).word;
  }
  const int window = curve_window_of(window_word);
  if (window < 0 || (switch_word != "on" && switch_word != "off")) {
    answer("ERROR uscurves: usage: uscurves short|mid|long|ref on|off | uscurves engine pspline|lsq|spline|rovik | "
           "uscurves dump short|mid|long|ref [<addr>] | uscurves status");
    return;
  }
  us_curve_window_set_visible(window, switch_word == "on");
  std::string state;
  // Reads all four windows back after the change, so the journal line shows the full resulting
  // state and not just the window that was switched.
  for (int w = 0; w < 4; ++w)
    state += std::string(" ") + kCurveWindowWords[w] + "=" + (us_curve_window_visible(w) ? "on" : "off");
  command_journal("USCURVES (headless) - view=" + us_curves_view_mode_name(us_curves_get_view_mode()) + state +
                  " persisted to global_params.ini");
  answer("OK uscurves: " + us_curves_status_text());
}

void cmd_twinguard(const std::string& raw) {
  const std::string arg = argument_or_status(raw);
  if (arg == "status" || arg.empty()) {
    answer(std::string("OK twinguard: twin_guard_expel_pre8=") + (gparams().twin_guard_expel_pre8 ? "1" : "0") +
           " (1 = awake pre-8.x stationary units are auto-expelled every ~30 s / 150 s cooldown; 0 = left alone)");
    return;
  }
  if (arg != "on" && arg != "off") {
    answer("ERROR twinguard: usage: twinguard on|off|status");
    return;
  }
  if (!persist_setting(gparams().twin_guard_expel_pre8, arg == "on")) {
    answer(settings_not_written("twinguard"));
    return;
  }
  const std::string v = gparams().twin_guard_expel_pre8 ? "1" : "0";
  command_journal("TWINGUARD " + arg + ": twin_guard_expel_pre8=" + v + " (persisted)");
  answer("OK twinguard " + arg + ": twin_guard_expel_pre8=" + v + " - persisted to global_params.ini");
}

// Gives the part after the last slash: "/a/b/log.csv" becomes "log.csv", a path without a slash is
// returned whole, and an empty path stays empty.
std::string log_file_name(log_file_context& log) {
  const std::string& path = log.full_path();
  const size_t slash = path.find_last_of('/');
  return path.empty() ? std::string() : slash == std::string::npos ? path : path.substr(slash + 1);
}

void cmd_logstate(const std::string&) {
  csv_log_unit& unit = csv_log();
  log_file_context& log = unit.stream_log;
  const int32_t flush_ms = action_timers().subscriber_interval(kLogsFlushAgeSubscriber);
  char age[32];
  std::snprintf(age, sizeof(age), "%.1f", flush_ms / 1000.0);
  // log_switch is true when csv_log_mode is 0, so zero is the "on" value here. The flush age is
  // the timer's interval in seconds with one decimal: 2500 ms shows as 2.5.
  answer("OK logstate: file=" + log_file_name(log) + " opened=" + true_false(log.is_open()) +
         " records_written=" + std::to_string(log.line_count()) +
         " log_switch=" + true_false(gparams().csv_log_mode == 0) + " close_prepare=" + true_false(log.finished()) +
         " flush_age_s=" + age + " comm_locked=" + true_false(busy_any()));
}

void cmd_newlog(const std::string&) {
  csv_log_unit& unit = csv_log();
  // Keep this ahead of new_file(): the cache is written out before the log changes files.
  unit.stream_cache.write_out(0);
  unit.stream_log.new_file();
  const std::string text = log_file_name(unit.stream_log) + " opened=" + true_false(unit.stream_log.is_open());
  command_journal("NEWLOG: " + text);
  answer("OK newlog: " + text);
}

}  // namespace

// Handlers are bound to their command words here; each gets the raw line and does its own
// splitting. "oscillhat" ignores its argument and only reports status.
void add_watch_commands(command_dispatcher& d) {
  d.set_handler("rssi", cmd_rssi);
  d.set_handler("uscurves", cmd_uscurves);
  d.set_handler("twinguard", cmd_twinguard);
  d.set_handler("oscillhat", [](const std::string&) { answer("OK " + oscill_hold_status_text()); });
  d.set_handler("logstate", cmd_logstate);
  d.set_handler("newlog", cmd_newlog);
}

}  // namespace vz
