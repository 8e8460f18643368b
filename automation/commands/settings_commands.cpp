// The program settings and diagnostics commands: the GUI heartbeat, a bounded test stall
// of the GUI thread, the interface mode, the modem's update rate and serial output mode,
// the stream gap filling and its settings, the comeback re-read settings and the library's
// traffic log. Values are checked against their ranges before anything is stored; a stored
// setting is written to the settings file at once.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <thread>

#include "app/shell/control_handover.h"
#include "app/shell/gui_heartbeat.h"
#include "app/shell/view_menu.h"
#include "base/settings/settings_writer.h"
#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/util/program_folder.h"
#include "base/util/switches.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/robots_list.h"
#include "live/stream/fix_rate.h"
#include "live/stream/gap_fill.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_processor.h"
#include "live/stream/time_sync.h"
#include "live/trackers/device_health.h"
#include "tessaro.h"
#include "wire/bytes.h"

namespace vz {

namespace {

void answer(const std::string& text) { write_command_result(text); }

// Gives the text after the first blank in lower case, or the caller's fallback when there is no
// blank or nothing after it. The fallback decides what a bare command means: "status" for
// streamfill and comeback, "?" for setrate, and an empty text for admin, which matches no mode and
// so ends in the usage error.
std::string argument_or(const std::string& raw, const char* none) {
  const command_rest r = split_at_first_blank(raw);
  return r.has_blank && !r.rest.empty() ? lower_ascii(r.rest) : std::string(none);
}

// Both ends are allowed, so 100 and 60000 pass while 99 and 60001 are refused. The usage text is
// built from these same constants and follows them when they change.
constexpr int32_t kStallMin = 100, kStallMax = 60000;

// Blocks the thread that runs the command for the requested time. The sleep is on this very
// thread, not on a helper, because a stall elsewhere would leave the GUI loop turning. A missing
// or unreadable number is expected to come back as -1, which falls below the minimum and is
// refused like any other value out of range.
void cmd_guistall(const std::string& raw) {
  const command_rest r = split_at_first_blank(raw);
  const int64_t ms = number_or_minus_one(r.rest);
  if (ms < kStallMin || ms > kStallMax) {
    answer("ERROR guistall: usage: guistall <ms " + std::to_string(kStallMin) + ".." + std::to_string(kStallMax) + ">");
    return;
  }
  // One clock reading feeds both the seconds and the milliseconds. Two readings could straddle a
  // second boundary and give a stamp almost a second off.
  const auto now = std::chrono::system_clock::now();
  const std::time_t t = std::chrono::system_clock::to_time_t(now);
  const int millis = int(std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000);
  std::tm local{};
  localtime_r(&t, &local);
  char stamp[32];
  std::snprintf(stamp, sizeof(stamp), "%02d:%02d:%02d.%03d", local.tm_hour, local.tm_min, local.tm_sec, millis);
  // The answer and the journal entry must go out before the sleep. Afterwards they would appear
  // only once the stall is over, and the stamp could not be used to match the start of the stall
  // with the heartbeat.
  answer("OK guistall: the GUI thread stands " + std::to_string(ms) + " ms from " + stamp);
  command_journal("GUISTALL: test stall of the GUI thread " + std::to_string(ms) + " ms");
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

// Maps the three words to interface modes: user is 0, off is 1 and on is 2. Mode 2 is the one
// cmd_trtimings asks for before it expects a modem timing item. The value is set first and applied
// second, and the number in the answer is read back through get_interface_mode, not copied from
// the argument.
void cmd_admin(const std::string& raw) {
  const std::string arg = argument_or(raw, "");
  int mode = -1;
  if (arg == "on") mode = 2;
  if (arg == "off") mode = 1;
  if (arg == "user") mode = 0;
  if (mode < 0) {
    answer("ERROR admin: usage: admin on|off|user");
    return;
  }
  set_interface_mode_value(mode);
  apply_interface_mode(mode);
  answer("OK admin: interface mode -> " + arg + " (" + std::to_string(get_interface_mode()) + ")");
}

// Returns the record in slot 0 only if its type code is a modem's, and null when there is no list,
// no record or another kind of device. Callers therefore need a single null test before they reach
// for its rows.
trobot_vodudoduz_parameters* bound_modem() {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return d0 && device_type_is_modem(d0->type_code) ? d0 : nullptr;
}

// The position in this table is the value written to the modem's row, so entries must not be
// reordered. The slow rates stand at the end, at indexes 8 to 10, and do not continue the rising
// order of the first eight. The count 11 is repeated as a literal in cmd_setrate and has to change
// together with the table.
const char* const kRates[] = {"0.5", "1", "2", "4", "8", "12", "16", "max", "0.05", "0.1", "0.2"};

// Without an argument, or with "?", it reports the current rate; otherwise it looks the text up in
// kRates and puts the index into the modem's row. The match is on the exact text, so "0.5" is
// found and "0.50" is refused. The slow rates 0.05, 0.1 and 0.2 are accepted as well, although the
// usage text does not list them.
void cmd_setrate(const std::string& raw) {
  trobot_vodudoduz_parameters* d0 = bound_modem();
  tvodudoduz_parameter_enum* row = d0 ? d0->rows.location_update_rate : nullptr;
  if (!row) {
    answer("ERROR setrate: no modem bound");
    return;
  }
  const std::string arg = argument_or(raw, "?");
  if (arg == "?") {
    const int32_t i = row->value();
    // The double remainder keeps the table index within 0..10 even for a negative row value, since
    // % keeps the sign in C++. For example -1 gives -1 + 11 = 10 and prints "0.2", and 13 gives 2
    // and prints "2". The index printed beside it is the unchanged value.
    answer("OK setrate: modem update rate index=" + std::to_string(i) + " (" + kRates[((i % 11) + 11) % 11] +
           " Hz) - use: setrate 0.5|1|2|4|8|12|16|max");
    return;
  }
  // "16+" is a second spelling of "max", index 7. Setting it here also stops the search loop from
  // running, because the loop goes on only while index is negative.
  int index = arg == "16+" ? 7 : -1;
  for (int i = 0; i < 11 && index < 0; ++i)
    if (arg == kRates[i]) index = i;
  if (index < 0) {
    answer("ERROR setrate: usage: setrate 0.5|1|2|4|8|12|16|max");
    return;
  }
  // The new value is placed in the row and the row is then marked as modified. The answer speaks
  // of a queued write, so it confirms the request and not that the modem has taken the rate.
  row->set_value(index);
  row->set_modified_as(true, true);
  answer(std::string("OK setrate: modem update rate -> ") + kRates[index] + " Hz (index " + std::to_string(index) +
         ") - write queued; \"trtimings\" shows tr_interval");
}

// The time-reset timing items as the trtimings answer prints them: the modem's NIA item
// (its fields packed, little-endian, in the order printed; then ten input packets of end and
// length, the rovik and the submap), then the beacon's item when one came.
std::string tr_timings_report(const tr_timing_items& items) {
  // The last byte read is at offset 94, hence the minimum of 95 bytes. This test has to stay ahead
  // of the readers below, which take their offsets without a bounds check of their own.
  const std::vector<uint8_t>& m = items.modem;
  if (m.size() < 95) return "modem NIA item too short (" + std::to_string(m.size()) + " bytes)";
  // The fields are packed and many start at odd offsets such as 13 or 53, so they are loaded
  // through load_le from a byte position and not through a struct laid over the buffer.
  const auto u32 = [](const std::vector<uint8_t>& b, size_t at) { return tessaro::load_le<uint32_t>(b.data() + at); };
  const auto u16 = [](const std::vector<uint8_t>& b, size_t at) { return tessaro::load_le<uint16_t>(b.data() + at); };
  char buf[512];
  std::snprintf(buf, sizeof buf,
                "modem NIA item age=%.1fs tr_interval=%u rx_first_slot=%u rx_slot_len=%u rx_num=%u pos_tx=%u..%u tof=%u "
                "calc=%u rxReplyPktEval=%u free_slot=%u..%u tr_pkt_size=%u slot_before_tr=%u full_cycle=%u rovik=%u "
                "submap=%u",
                items.modem_age_s, u32(m, 0), u32(m, 4), u32(m, 8), unsigned(m[12]), u32(m, 13), u32(m, 17), u32(m, 21),
                u32(m, 25), u32(m, 29), u32(m, 33), u32(m, 37), u32(m, 41), u32(m, 45), u32(m, 49), unsigned(m[93]),
                unsigned(m[94]));
  std::string text = buf;
  // Ten entries of four bytes start at offset 53: a 16-bit end, then a 16-bit length. They finish
  // at 53 + 40 = 93, exactly where the rovik byte begins. An entry with length 0 is left out, but
  // the others keep their slot number, so in0 may be followed by in3.
  for (size_t i = 0; i < 10; ++i) {
    const unsigned end = u16(m, 53 + 4 * i), length = u16(m, 55 + 4 * i);
    if (length == 0) continue;
    // The end is stored in steps of 100 us and the length in steps of 10 us. A stored end of 25
    // and length of 30 print as end2500us/len300us.
    std::snprintf(buf, sizeof buf, " in%zu=end%uus/len%uus", i, end * 100, length * 10);
    text += buf;
  }
  const std::vector<uint8_t>& b = items.beacon;
  // The last beacon field is four bytes at offset 61, so 65 bytes are needed. A missing or shorter
  // beacon item is simply left out, and the modem part is still reported.
  if (b.size() >= 65) {
    std::snprintf(buf, sizeof buf,
                  " | beacon item age=%.1fs tr_interval=%u tr_2ms=%u tof=%u reply=%u..%u pos_rx=%u..%u streaming=%u..%u "
                  "free=%u..%u tr_pkt=%u",
                  items.beacon_age_s, u32(b, 0), u32(b, 4), u32(b, 8), u32(b, 12), u32(b, 16), u32(b, 20), u32(b, 24),
                  u32(b, 45), u32(b, 49), u32(b, 53), u32(b, 57), u32(b, 61));
    text += buf;
  }
  return text;
}

// "on" and "off" switch the modem's serial output mode, "close" closes the window, and any other
// text opens the window and reads the latest items. When there is no modem item, the answer goes
// through the conditions in order, interface mode first and serial mode second, so that the user
// is told the first one that blocks the item.
void cmd_trtimings(const std::string& raw) {
  const std::string arg = argument_or(raw, "");
  if (arg == "on" || arg == "off") {
    trobot_vodudoduz_parameters* d0 = bound_modem();
    tvodudoduz_parameter_enum* row = d0 ? d0->rows.protocol_on_uart_usb_output : nullptr;
    if (!row) {
      answer("ERROR trtimings: no modem bound");
      return;
    }
    // Index 6 is the output mode that carries the timing items and 0 the one without them. The
    // read path below compares against the same 6, so the two places must agree.
    row->set_value(arg == "on" ? 6 : 0);
    row->set_modified_as(true, true);
    answer(std::string("OK trtimings: modem serial output mode -> ") +
           (arg == "on" ? "Korvane+timings (6)" : "Korvane (0)") + " - write queued; then \"trtimings\" to read");
    return;
  }
  command_hooks& h = device_command_hooks();
  if (arg == "close") {
    // The hooks are empty until someone fills them in. Each is tested before the call, because
    // calling an empty std::function throws.
    if (h.close_tr_timings) h.close_tr_timings();
    answer("OK trtimings: window closed");
    return;
  }
  if (h.open_tr_timings) h.open_tr_timings();
  const tr_timing_items items = h.last_tr_timing_items ? h.last_tr_timing_items() : tr_timing_items{};
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  tvodudoduz_parameter_enum* mode_row = d0 ? d0->rows.protocol_on_uart_usb_output : nullptr;
  // The note shows the row's value together with its modified mark, so the reader can see that a
  // mode switch is marked in the row. It is added to each answer of the read path and is empty
  // when the row does not exist.
  const std::string note = mode_row ? " [modem serial mode index=" + std::to_string(mode_row->value()) +
                                          " modified=" + true_false(mode_row->modified) + "]"
                                    : std::string();
  if (!items.modem.empty()) {
    answer("OK trtimings: " + tr_timings_report(items) + note);
    return;
  }
  const int32_t interface_mode = get_interface_mode();
  if (interface_mode != 2) {
    answer("ERROR trtimings: window opened, but the interface mode is not admin (" + std::to_string(interface_mode) +
           ") - process_log_record_nia_timings drops the modem NIA timing item outside the admin mode; send \"admin "
           "on\" first" + note);
    return;
  }
  if (!mode_row || mode_row->value() == 6) {
    answer("OK trtimings: window opened, admin mode on, modem serial mode 6 - no modem NIA timing item received yet, "
           "ask again in 2-3 s" + note);
    return;
  }
  answer("ERROR trtimings: window opened, admin mode on, but the modem serial output mode is " +
         std::to_string(mode_row->value()) +
         ", not 6 (Korvane+timings) - the modem emits the NIA timing item only in mode 6; send \"trtimings on\" "
         "first" + note);
}

// "OK drawstats: ..." with the stream's position-drawing counters and the map window's
// frames.
void cmd_drawstats(const std::string&) {
  // Gathers two sides of the same drawing work: what the stream counted and what the map window
  // asked for and painted. Without a map hook the two frame counts are those of a freshly made
  // map_frame_counts.
  const fusion_map_counters& c = fusion_counters();
  const command_hooks& h = device_command_hooks();
  const map_frame_counts frames = h.map_frames ? h.map_frames() : map_frame_counts{};
  // live_now counts in days, and a day has 86400000 ms; half a day, 0.5, becomes 43200000. The
  // time is sent along so that two answers can be subtracted to turn the counters into rates.
  const int64_t t_ms = std::llround(live_now() * 86400000.0);
  answer("OK drawstats: t_ms=" + std::to_string(t_ms) + " pos=" + std::to_string(c.live) + " nopos=" +
         std::to_string(c.invalid) + " filled=" + std::to_string(c.restored) + " nodev=" + std::to_string(c.no_device) +
         " tr=" + std::to_string(frames.asked) + " trpaint=" + std::to_string(frames.painted));
}

// Judges the measured offset between modem time and PC time against the allowed maximum. The
// snapshot is taken once, so the offset figures of one answer belong together. With no valid
// measurement the verdict is FAIL and the measuring fields are omitted, but the status part is
// still attached.
void cmd_clockcheck(const std::string&) {
  const time_sync_snapshot sync = time_sync().snapshot();
  const clock_drift_estimator& drift = clock_drift();
  const global_params& g = gparams();
  // The program takes the measured offset as it is: it never blends one offset into the next.
  const std::string status = " status=\"" + sync.status_text() + "\" blend_ms=none max_ms=" +
                             std::to_string(g.us_time_sync_max_ms);
  if (!sync.valid) {
    answer("FAIL clockcheck: no real-time position packet in the last 5 s (nothing to measure)" + status);
    return;
  }
  // Until the estimator knows a drift, the word "none" is printed, so an unknown rate cannot be
  // mistaken for a measured rate of 0 ppm.
  const std::string rate = drift.known() ? std::to_string(std::llround(drift.ppm())) : std::string("none");
  const std::string text =
      "clockcheck: last_ts=" + std::to_string(sync.last_modem_ms) + " pc_arrival=" + std::to_string(sync.last_pc_ms) +
      " raw_ms=" + std::to_string(std::llround(sync.last_diff_ms)) + " offset_ms=" +
      std::to_string(std::llround(sync.offset_ms)) + " rate_ppm=" + rate + " rate_seg_n=" +
      std::to_string(drift.samples()) + " rate_seg_span_ms=" + std::to_string(drift.span_ms()) + " syncs=" +
      std::to_string(drift.writes()) + status + " window_s=" + std::to_string(g.us_time_sync_window_s) +
      " sync_period_s=" + std::to_string(g.time_sync_period_sec);
  // The sign does not matter and the limit itself still passes. The comparison uses the unrounded
  // offset while the text shows the rounded one: with a limit of 50, an offset of 50.3 prints as
  // offset_ms=50 and yet gives FAIL.
  answer((std::fabs(sync.offset_ms) <= g.us_time_sync_max_ms ? "PASS " : "FAIL ") + text);
}

// The selected device's reset, as its panel button does it.
void cmd_resetbtn(const std::string&) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
  const command_hooks& h = device_command_hooks();
  if (!d) {
    answer("ERROR resetbtn: nothing selected");
    return;
  }
  if (!h.press_reset_button) {
    answer("ERROR resetbtn: the parameter panel is not there");
    return;
  }
  // The name is taken before the press, so the answer names the device that was selected then,
  // whatever the reset does to the selection or the record.
  const std::string name = name_of(*d);
  h.press_reset_button();
  answer("OK resetbtn: Reset pressed for " + name);
}

// live_now is in days and the gap fill takes seconds, hence the factor 86400. Both fillstats and
// the streamfill answers use this text.
std::string fill_status() { return stream_gap_fill().status_text(live_now() * 86400.0); }

// One row describes one whole-number setting of the streamfill command: the word that selects it,
// the member of global_params it lives in, its inclusive range, and the texts for journal and
// error. The member pointer lets a single piece of code store them all. The range is also spelled
// out in the usage text, so a changed limit must be changed in both.
struct fill_setting {
  const char* sub;
  int32_t global_params::*field;
  int32_t min, max;
  const char* key;
  const char* title;
  bool milliseconds;
  const char* usage;
};

// A new whole-number setting needs only a new row here and its word in the general usage text of
// cmd_streamfill. The words must differ from each other and from status, on, off and rhudefers,
// which are tested before the table is searched.
const fill_setting kFillSettings[] = {
    {"mode", &global_params::stream_fill_mode, 0, 1, "stream_fill_mode", "STREAM FILL MODE ", false,
     "ERROR streamfill mode: usage: streamfill mode 0|1 (0 = the hold+cubic law behind the checkbox, 1 = bridge)"},
    {"tau", &global_params::stream_fill_tau_hold_ms, 1, 10000, "stream_fill_tau_hold_ms", "STREAM FILL TAU ", true,
     "ERROR streamfill tau: usage: streamfill tau <ms> (1..10000, the velocity-hold time of the regime-1 law, "
     "stream_fill_tau_hold_ms)"},
    {"lostrule", &global_params::stream_fill_lost_rule, 0, 1, "stream_fill_lost_rule", "STREAM FILL LOST RULE ", false,
     "ERROR streamfill lostrule: usage: streamfill lostrule 0|1 (1 = nearest slot: a spacing beyond 1.5 periods is "
     "a lost slot; 0 = trunc(dt/grid)-1, stream_fill_lost_rule)"},
    {"gridsrc", &global_params::stream_fill_grid_src, 0, 1, "stream_fill_grid_src", "STREAM FILL GRID SOURCE ", false,
     "ERROR streamfill gridsrc: usage: streamfill gridsrc 0|1 (0 = fixed stream_fill_grid_ms, 1 = measured mean "
     "period of the received frames, stream_fill_grid_src)"},
    {"guard", &global_params::stream_stamp_guard_ms, 0, 100000, "stream_stamp_guard_ms", "STREAM STAMP GUARD ", true,
     "ERROR streamfill guard: usage: streamfill guard <ms> (0 = off, else the stamp tolerance of a 0085 frame "
     "against its expected slot time, stream_stamp_guard_ms; 200 = the working value)"},
    {"seqfield", &global_params::stream_seq_field, 0, 1, "stream_seq_field", "STREAM FILL SEQ FIELD ", false,
     "ERROR streamfill seqfield: usage: streamfill seqfield 0|1 (0 = body.vX col12, rovik layout v1; 1 = body.aX "
     "col15, rovik layout v2 - default, stream_seq_field)"},
};

// The argument is handled in stages: the whole text is compared with status, on and off, then it
// is split again into a word and a value. For "streamfill tau 500" the first split leaves "tau
// 500" and the second gives "tau" and "500". Each change follows one order: check, store, journal,
// answer.
void cmd_streamfill(const std::string& raw) {
  const std::string arg = argument_or(raw, "status");
  global_params& g = gparams();
  if (arg == "status") {
    answer("OK streamfill: " + fill_status());
    return;
  }
  if (arg == "on" || arg == "off") {
    // A failed store ends the command here, before the reset and the journal entry, so the journal
    // never claims a setting that was not written.
    if (!persist_setting(g.stream_fill_enabled, arg == "on")) {
      answer(settings_not_written("streamfill"));
      return;
    }
    // The gap fill is reset after the new value is in place, so it starts over under the new
    // setting and not under the old one.
    stream_gap_fill().reset();
    const std::string v = g.stream_fill_enabled ? "1" : "0";
    command_journal(std::string("STREAM FILL ") + (arg == "on" ? "ON" : "OFF") +
                    " (headless) - stream_fill_enabled=" + v + " persisted to global_params.ini");
    answer("OK streamfill " + arg + ": stream_fill_enabled=" + v +
           " - persisted; filled frames = deep sea blue dots on the map (hold + cubic law, no rays), log row 133 col "
           "28 = 1");
    return;
  }
  const command_rest sv = split_at_first_blank(arg);
  // This switch has its own branch because it is stored as a yes/no value, while the table holds
  // pointers to int32_t members. Its branch leaves the gap fill's state as it is.
  if (sv.word == "rhudefers") {
    const auto v = whole_number(sv.rest);
    if (!v || *v < 0 || *v > 1) {
      answer("ERROR streamfill rhudefers: usage: streamfill rhudefers 0|1 (1 = defer to the RHU's own $0086 "
             "restoration for an address seen recently - default; 0 = old behaviour, stream_fill_rhu_defers)");
      return;
    }
    if (!persist_setting(g.stream_fill_rhu_defers, *v == 1)) {
      answer(settings_not_written("streamfill rhudefers"));
      return;
    }
    command_journal("STREAM FILL RHU DEFERS " + std::to_string(*v) +
                    " (headless) - stream_fill_rhu_defers=" + (g.stream_fill_rhu_defers ? "1" : "0") +
                    " persisted to global_params.ini");
    answer("OK streamfill rhudefers " + std::to_string(*v) + ": " + fill_status());
    return;
  }
  const fill_setting* s = nullptr;
  for (const fill_setting& c : kFillSettings)
    if (sv.word == c.sub) s = &c;
  if (!s) {
    answer("ERROR streamfill: usage: streamfill on|off|status | streamfill mode 0|1 | streamfill tau <ms> | "
           "streamfill guard <ms> | streamfill gridsrc 0|1 | streamfill lostrule 0|1 | streamfill seqfield 0|1 | "
           "streamfill rhudefers 0|1");
    return;
  }
  const auto v = whole_number(sv.rest);
  if (!v || *v < s->min || *v > s->max) {
    answer(s->usage);
    return;
  }
  // The parsed number is narrowed to int32_t only after the range test above, so the cast cannot
  // cut anything off. The member pointer picks the field: for "tau" this stores into
  // stream_fill_tau_hold_ms.
  if (!persist_setting(g.*(s->field), int32_t(*v))) {
    answer(settings_not_written("streamfill " + std::string(s->sub)));
    return;
  }
  stream_gap_fill().reset();
  const std::string value = std::to_string(*v);
  // The value after the key is read back from the parameters, whereas the one after the title is
  // the number that was asked for; the journal thus shows request and result side by side.
  command_journal(std::string(s->title) + value + (s->milliseconds ? " ms" : "") + " (headless) - " + s->key + "=" +
                  std::to_string(g.*(s->field)) + " persisted to global_params.ini");
  answer("OK streamfill " + std::string(s->sub) + " " + value + (s->milliseconds ? " ms: " : ": ") + fill_status());
}

std::string comeback_text() {
  const global_params& g = gparams();
  return "comeback: mode=" + std::to_string(g.comeback_reread_mode) +
         (g.comeback_reread_mode ? " (deferred while a rovik stream is live, one device at a time)"
                                 : " (re-read at once on FOUND again)") +
         " quiet_s=" + std::to_string(g.comeback_reread_quiet_s);
}

// Works like cmd_streamfill but with two settings and no table. The number is parsed before the
// word is looked at, which does no harm: an unknown word falls through to the general usage text,
// and only mode and quiet examine the value, each with its own range.
void cmd_comeback(const std::string& raw) {
  const std::string arg = argument_or(raw, "status");
  global_params& g = gparams();
  if (arg == "status") {
    answer("OK " + comeback_text());
    return;
  }
  const command_rest sv = split_at_first_blank(arg);
  const auto v = whole_number(sv.rest);
  if (sv.word == "mode") {
    if (!v || *v < 0 || *v > 1) {
      answer("ERROR comeback mode: usage: comeback mode 0|1 (0 = re-read at once on FOUND again; 1 = deferred while a "
             "rovik stream is live, one device at a time)");
      return;
    }
    if (!persist_setting(g.comeback_reread_mode, int32_t(*v))) {
      answer(settings_not_written("comeback mode"));
      return;
    }
    command_journal("COMEBACK RE-READ MODE " + std::to_string(*v) + " (headless) - comeback_reread_mode=" +
                    std::to_string(g.comeback_reread_mode) + " persisted to global_params.ini");
    answer("OK comeback mode " + std::to_string(*v) + ": " + comeback_text());
    return;
  }
  if (sv.word == "quiet") {
    if (!v || *v < 1 || *v > 3600) {
      answer("ERROR comeback quiet: usage: comeback quiet <s> (1..3600: the stream counts as live this many seconds "
             "after the last 0085 frame on an ext port, comeback_reread_quiet_s)");
      return;
    }
    if (!persist_setting(g.comeback_reread_quiet_s, int32_t(*v))) {
      answer(settings_not_written("comeback quiet"));
      return;
    }
    command_journal("COMEBACK RE-READ QUIET " + std::to_string(*v) + " s (headless) - comeback_reread_quiet_s=" +
                    std::to_string(g.comeback_reread_quiet_s) + " persisted to global_params.ini");
    answer("OK comeback quiet " + std::to_string(*v) + " s: " + comeback_text());
    return;
  }
  answer("ERROR comeback: usage: comeback status | comeback mode 0|1 | comeback quiet <s>");
}

// The View menu's parts 2..17: all back on, or one switched ("uiview <k> on|off").
void cmd_uiview(const std::string& raw) {
  const std::string line = lower_ascii(raw);
  try {
    std::string head = "OK uiview: ";
    // "default" wins over any part number or on/off in the same line, because it is looked for
    // first.
    if (line.find(" default") != std::string::npos) {
      show_all_view_parts(true);
      head = "OK uiview default: ";
    } else {
      size_t at = line.find(" on");
      bool on = true;
      if (at == std::string::npos) {
        at = line.find(" off");
        on = false;
      }
      // The command word "uiview" takes up positions 0 to 5, so the number lies between position 6
      // and the blank before on or off. In "uiview 12 off" the blank is at 9 and the cut " 12" is
      // trimmed to 12. In "uiview on" it is at 6, nothing lies between, and no part is switched.
      if (at != std::string::npos && at > 6) {
        const int64_t part = whole_number(trim_command_text(std::string_view(line).substr(6, at - 6))).value_or(0);
        // An unreadable number became 0 above, which lies below the View menu's first part, and so
        // changes nothing. The answer lists the parts as they stand in either case.
        if (part >= kViewFirstPart && part <= kViewLastPart) set_view_item(int(part), on);
      }
    }
    write_settings_file();
    answer(head + view_parts_report());
  } catch (const std::exception& e) {
    answer(std::string("ERROR uiview: ") + e.what());
  }
}

}  // namespace

// Ties each command word to its handler; commands short enough for a line or two are written in
// place. Handlers get the raw command text, and those that take no argument ignore it. The
// two-word entries, such as "control press" beside "control", are registered as keys of their own,
// so their second word is not parsed here.
void add_settings_commands(command_dispatcher& d) {
  d.set_handler("heartbeat", [](const std::string&) {
    answer(heartbeat_line() + "  file=" + program_file("_kv_heartbeat.txt"));
  });
  d.set_handler("guistall", cmd_guistall);
  d.set_handler("admin", cmd_admin);
  d.set_handler("setrate", cmd_setrate);
  d.set_handler("trtimings", cmd_trtimings);
  d.set_handler("drawstats", cmd_drawstats);
  d.set_handler("clockcheck", cmd_clockcheck);
  d.set_handler("resetbtn", cmd_resetbtn);
  d.set_handler("fillstats", [](const std::string&) { answer("OK fillstats: " + fill_status()); });
  d.set_handler("streamfill", cmd_streamfill);
  d.set_handler("comeback", cmd_comeback);
  d.set_handler("uiview", cmd_uiview);
  d.set_handler("rovikrate", [](const std::string&) { answer("OK rovikrate: " + fix_rates().rovik_rate_text()); });
  d.set_handler("control press", [](const std::string&) {
    control_button_press();
    answer("OK control: pressed, button now " + control_button_caption());
  });
  d.set_handler("control", [](const std::string&) {
    const tcontrol_handover& h = control_handover();
    answer("OK control: state " + std::to_string(h.state()) + " (0 off, 1 here, 2 Diduvizoz 3O, 3 taking), button " +
           control_button_caption() + ", ports open " + std::to_string(kv_ports_open_count()) + ", note \"" +
           h.last_message() + "\"");
  });
  d.set_handler("trafficlog on", [](const std::string&) {
    write_err_traffic_start();
    answer("OK trafficlog: on (logs/err_traffic.log)");
  });
  d.set_handler("trafficlog off", [](const std::string&) {
    write_err_traffic_stop();
    answer("OK trafficlog: off");
  });
}

}  // namespace vz
