// The frame of the map and its freeze: setaxis, mapaxes, mapupdate, freezemap and
// unfreezemap, the anchor guard and the return to the main modem after a freeze's restart.
#include <cmath>
#include <cstring>
#include <exception>
#include <fstream>
#include <sstream>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_file_unit.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "automation/commands/map_command_support.h"
#include "automation/commands/map_frame.h"
#include "automation/commands/twin_guard.h"
#include "automation/commands/zone_commands.h"
#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "base/util/program_folder.h"
#include "base/util/replace_file.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/map_freeze.h"
#include "map/data/submap_model.h"
#include "map/files/map_load.h"
#include "tessaro.h"

namespace vz {

namespace {

// freeze() replaces this file with one line such as "5 7 9" (origin, X axis, third);
// map_anchor_read() expects the same order, so the two must change together.
constexpr const char* kAnchorFile = "_map_anchor.txt";
// Seconds after axes_arm() in which the guard looks on every call; outside them it looks on every
// tenth call, and only once kReapplyHoldOff has passed since its last re-apply.
constexpr double kArmWindow = 60;
constexpr double kReapplyHoldOff = 60;
constexpr double kZoneRealignAfter = 8;
constexpr double kReturnCheckEvery = 3;
constexpr double kOriginSlack = 0.35;      // metres the origin may wander
constexpr double kTheftReachMm = 350;      // another beacon this near (0,0) has taken the origin

// Shared by axes_arm(), which opens the guard's window, and the two supervisors. Times are
// mono_now() seconds, and a zone_realign of 0 means that no zone look is due. The noted flags hold
// a repeated finding to one journal line.
struct guard_state {
  long calls = 0;
  double arm_until = 0;
  double last_reapply = 0;
  double zone_realign = 0;
  bool all_zero_noted = false;
  bool frozen_noted = false;
  // The freeze's return to the main modem: its next look.
  double next_return_check = 0;
};
guard_state& guard() {
  static guard_state g;
  return g;
}

void answer(const std::string& text) { write_command_result(text); }

trobot_vodudoduz_parameters* modem() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

bool map_window_exists() {
  const map_view_hooks& h = map_view_command_hooks();
  return h.ready && h.ready();
}

const char* flag_text(bool on) { return on ? "TRUE" : "FALSE"; }

// The modem's router write carries the three addresses.
void pin_axes(trobot_vodudoduz_parameters& d0, int origin, int x_axis, int third) {
  // The pin is filled before the write because the write carries it. The casts keep the low byte
  // alone, 257 would become 1, so callers check the range first.
  router_axes_pin& pin = axes_pin();
  pin.origin = uint8_t(origin), pin.x_axis = uint8_t(x_axis), pin.third = uint8_t(third);
  pin.write_need = 1;
  write_router_params(d0, false, false);
}

// The roles the live positions give the stationary beacons (the last in list order wins);
// only the awake ones when awake_only.
map_anchor roles_from_positions(bool awake_only) {
  map_anchor a;
  trobots_list* list = robots_list();
  if (!list) return a;
  for (int i = 0; i < trobots_list::kDeviceCount; ++i) {
    trobot_vodudoduz_parameters* d = list->device_record(i);
    if (!d || !device_type_is_beacon(d->type_code) || (awake_only && d->sleeping)) continue;
    double x = 0, y = 0;
    if (!device_position(*d, x, y) || !position_live(x, y)) continue;
    // In metres: (0.1, 0.2) is the origin, (2.4, 0.1) the X axis, (1.5, 2.0) the third. Whatever
    // fits neither of the first two also lands in the last branch, for example (0.4, 0.1) or (-2,
    // 0).
    if (std::fabs(x) < 0.3 && std::fabs(y) < 0.3)
      a.origin = d->radio_address;
    else if (std::fabs(y) < 0.3 && x > 0.5)
      a.x_axis = d->radio_address;
    else
      a.third = d->radio_address;
  }
  return a;
}

// The three addresses of a command line, each at least 1 and within one byte.
bool three_addresses(const std::vector<std::string>& words, size_t first, int out[3]) {
  for (int i = 0; i < 3; ++i) {
    // A missing word fails like a bad address. On false, out may already hold the words before the
    // bad one, so callers use it only after true.
    const size_t at = first + size_t(i);
    const std::optional<int32_t> a = at < words.size() ? radio_address_of(words[at]) : std::nullopt;
    if (!a) return false;
    out[i] = *a;
  }
  return true;
}

void cmd_setaxis(const std::string& raw) {
  const command_rest line = split_at_first_blank(raw);
  if (!line.has_blank) {
    answer("ERROR setaxis: usage: setaxis <origin> <xaxis> <third>");
    return;
  }
  std::vector<std::string> words;
  // Takes at most three words and ignores what follows: "5 7 9 x" gives 5, 7, 9. A shorter line
  // ends the loop early and three_addresses() refuses it.
  for (command_rest r = split_at_first_blank(line.rest); words.size() < 3; r = split_at_first_blank(r.rest)) {
    words.push_back(r.word);
    if (!r.has_blank) break;
  }
  int a[3];
  // The pin is one byte per address: 255 and above would name another beacon.
  if (!three_addresses(words, 0, a)) {
    answer("ERROR setaxis: three beacon addresses needed");
    return;
  }
  trobot_vodudoduz_parameters* d0 = modem();
  if (!map_window_exists() || !d0) {
    answer("ERROR setaxis: vodudoduz not ready");
    return;
  }
  pin_axes(*d0, a[0], a[1], a[2]);
  const std::string o = std::to_string(a[0]), x = std::to_string(a[1]), t = std::to_string(a[2]);
  command_journal("SETAXIS: origin=" + o + " xaxis=" + x + " third=" + t);
  answer("OK setaxis: beacon " + o + " -> (0,0), beacon " + x + " -> X axis; router parameters written");
}

// Pins the axes as setaxis does, but demands three different addresses and an unfrozen map. The
// command word is still in the split text, so four words are the minimum and the addresses start
// at index 1.
void cmd_mapaxes(const std::string& raw) {
  const std::vector<std::string> words = split_single_blanks(trim_command_text(raw));
  if (words.size() < 4) {
    answer("ERROR mapaxes: usage: mapaxes <origin> <x-axis> <third (+Y)>");
    return;
  }
  int a[3];
  if (!three_addresses(words, 1, a) || a[0] == a[1] || a[0] == a[2] || a[1] == a[2]) {
    answer("ERROR mapaxes: three different beacon addresses");
    return;
  }
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0 || !map_window_exists()) {
    answer("ERROR mapaxes: vodudoduz not ready");
    return;
  }
  if (main_submaps().map_frozen()) {
    answer("NOT applied: mapaxes - the map is frozen (axes are set on an unfrozen map)");
    return;
  }
  pin_axes(*d0, a[0], a[1], a[2]);
  const std::string o = std::to_string(a[0]), x = std::to_string(a[1]), t = std::to_string(a[2]);
  command_journal("MAPAXES: origin " + o + ", x-axis " + x + ", +Y " + t);
  answer("OK mapaxes: axes written (origin " + o + ", x-axis " + x + ", +Y half " + t + ") - read back with mapplan");
}

// Pins a frame first and asks the modem to solve the submap second, so that the solve starts with
// that frame. An OK means the request was taken, not that the solve has finished.
void cmd_mapupdate(const std::string&) {
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR mapupdate: no modem");
    return;
  }
  tsubmap* s = working_submap(true);
  if (!s) {
    answer("ERROR mapupdate: no submap");
    return;
  }
  map_anchor a;
  map_anchor_read(a);
  if (a.origin == 0 || a.x_axis == 0) {
    const map_anchor live = roles_from_positions(true);
    // A live role replaces the recorded one, and a role not seen keeps it: record 5 0 9 with live
    // origin 5, X axis 7 and no third gives 5 7 9.
    if (live.origin) a.origin = live.origin;
    if (live.x_axis) a.x_axis = live.x_axis;
    if (live.third) a.third = live.third;
  }
  // third may be 0, so a frame of two beacons is pinned as well. When this condition fails only
  // the pin is skipped; the steps below still run.
  if (a.origin > 0 && a.x_axis > 0 && a.origin <= 254 && a.x_axis <= 254 && a.third <= 254 && map_window_exists()) {
    pin_axes(*d0, a.origin, a.x_axis, a.third);
    command_journal("MAPUPDATE: history anchor re-armed - origin=" + std::to_string(a.origin) +
                    " xaxis=" + std::to_string(a.x_axis) + " third=" + std::to_string(a.third));
  }
  const std::string n = std::to_string(s->id());
  if (s->frozen()) {
    answer("ERROR mapupdate: submap " + n +
           " is FROZEN - unfreeze it in the GUI first (a programmatic thaw can mirror the map)");
    return;
  }
  if (!send_submap_command(*d0, 3, uint8_t(s->id()))) {
    answer("NOT applied: mapupdate - the modem did not take the update command for submap " + n);
    return;
  }
  command_journal("MAPUPDATE: single update requested for submap " + n);
  answer("OK mapupdate: submap " + n +
         " solve requested from live ranges - watch the map, then freeze it in the GUI when the layout is right");
}

// Freezes the submap and the map-level flag, records the live frame for later re-solves, and sets
// or drops the modem restart. A repeated command skips flags already set, but still records the
// anchor and settles the restart.
void freeze(bool restart) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR freezemap: vodudoduz not ready");
    return;
  }
  tsubmap* s = working_submap(true);
  if (!s) {
    answer("ERROR freezemap: no submap");
    return;
  }
  tsubmaps_list& submaps = main_submaps();
  if (!s->frozen()) {
    submaps.set_current_frozen(true);
    write_submap_params(*d0, 0, false, 0);
  }
  if (!submaps.map_frozen()) set_map_frozen(submaps, freeze_links(), true);
  const map_anchor roles = roles_from_positions(false);
  const std::string n = std::to_string(s->id());
  // Without both an origin and an X axis the file keeps its earlier record; a third of 0 is
  // written as such.
  if (roles.origin && roles.x_axis && list) {
    const std::string line =
        std::to_string(roles.origin) + " " + std::to_string(roles.x_axis) + " " + std::to_string(roles.third);
    // A failed write is only journalled: the flags have already been set, and the freeze stands.
    try {
      replace_file(program_file(kAnchorFile), line + "\r\n");
      command_journal("FREEZEMAP: anchor recorded " + line);
    } catch (const std::exception& e) {
      command_journal(std::string("FREEZEMAP: anchor NOT recorded (") + kAnchorFile + " not written: " + e.what() +
                      ")");
    }
  }
  if (!restart) {
    // norestart also withdraws a restart that an earlier "freezemap on" has scheduled and that has
    // not run yet.
    twin_guard_cancel_freeze_restart();
    command_journal("FREEZEMAP: submap " + n + " + map-level frozen; NO modem restart (norestart)");
  } else {
    twin_guard_schedule_freeze_restart();
    command_journal("FREEZEMAP: submap " + n +
                    " + map-level frozen; modem restart in 10 s (ring revival, map save committed by then)");
  }
  if (device_command_hooks().clear_map_silent) device_command_hooks().clear_map_silent();
  // The restart sentence follows the twin guard's pending state rather than the restart argument.
  answer("OK freezemap: confirmed - submap " + n + " AND the map-level flag frozen; submap_frozen=" +
         flag_text(s->frozen()) + " map_frozen=" + flag_text(submaps.map_frozen()) +
         " (read back from the same in-memory flags the button/status use, not a claim of \"written\");" +
         (twin_guard_freeze_restart_pending()
              ? " the modem restarts itself in ~10 s to revive the live distance ring - expect ~20 s of "
                "re-registration after that"
              : " NO modem restart (norestart)"));
}

void cmd_freeze_on(const std::string&) { freeze(true); }
void cmd_freeze_norestart(const std::string&) { freeze(false); }

void cmd_freeze_readback(const std::string&) {
  tsubmaps_list& submaps = main_submaps();
  tsubmap* s = submaps.selected() ? submaps.selected() : submaps.current_submap();
  if (!s) {
    answer(std::string("OK freezemap: no active submap; map_frozen=") + flag_text(submaps.map_frozen()));
    return;
  }
  const tmap_load& load = map_load();
  // Either a pending load or a requested reload counts as jammed; this handler only reports and
  // changes no flag.
  const bool jammed = load.pending() || load.reload_requested;
  answer("OK freezemap: readback only - submap " + std::to_string(s->id()) + " submap_frozen=" +
         flag_text(s->frozen()) + " map_frozen=" + flag_text(submaps.map_frozen()) + " | write_path=" +
         (jammed ? "JAMMED by a deferred map load" : "OPEN") + " zone_owner=" +
         (s->service_area_owner_user ? "user" : "auto/none") +
         " (to freeze: \"freezemap on\"; to thaw: \"unfreezemap\")");
}

void cmd_unfreeze(const std::string&) {
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR unfreezemap: vodudoduz not ready");
    return;
  }
  tsubmap* s = working_submap(true);
  if (!s) {
    answer("ERROR unfreezemap: no submap");
    return;
  }
  tsubmaps_list& submaps = main_submaps();
  const std::string n = std::to_string(s->id());
  if (s->frozen()) {
    submaps.set_current_frozen(false);
    s->navigation_3d = false;
    // The frame is pinned before the thawed submap parameters go out. The other way round, the
    // modem could start rebuilding the map before it has the recorded frame. With anchor_guard off
    // this call only journals.
    axes_arm("unfreezemap cmd, submap " + n);
    write_submap_params(*d0, 0, false, 0);
  }
  if (submaps.map_frozen()) set_map_frozen(submaps, freeze_links(), false);
  command_journal("UNFREEZEMAP: submap " + n + " + map-level thawed");
  answer("OK unfreezemap: submap " + n + " and map-level flag thawed; readback: submap_frozen=" +
         flag_text(s->frozen()) + " map_frozen=" + flag_text(submaps.map_frozen()) +
         " - the map will now rebuild itself from live measurements");
}

}  // namespace

// Clears out first, so a missing or empty file gives three zeros and false. "5 7" reads as 5, 7, 0
// and is still true, while "5" alone is false.
bool map_anchor_read(map_anchor& out) {
  out = {};
  std::ifstream in(program_file(kAnchorFile));
  std::string line;
  if (!in || !std::getline(in, line)) return false;
  const command_rest first = split_at_first_blank(trim_command_text(line));
  const command_rest second = split_at_first_blank(first.rest);
  // Negative results become 0 and so count as not set. There is no upper limit here; callers
  // compare with 254 before they pin.
  auto number = [](const std::string& w) { return int(std::max<int64_t>(number_or_minus_one(w), 0)); };
  out.origin = number(first.word);
  if (first.has_blank) out.x_axis = number(second.word);
  if (second.has_blank) out.third = number(second.rest);
  return out.origin != 0 && out.x_axis != 0;
}

void axes_arm(const std::string& context) {
  if (!gparams().anchor_guard) {
    command_journal("AXES: not armed (" + context +
                    ") - anchor_guard is off (the modem keeps the basis, the Vodudoduz does not fight its solver)");
    return;
  }
  // The window opens before the checks below, so even without a record, modem or map window at
  // this moment the guard looks on each call for the next 60 seconds.
  guard().arm_until = mono_now() + kArmWindow;
  map_anchor a;
  trobot_vodudoduz_parameters* d0 = modem();
  if (!map_anchor_read(a) || !d0 || !map_window_exists()) return;
  if (a.origin > 254 || a.x_axis > 254 || a.third > 254) return;
  pin_axes(*d0, a.origin, a.x_axis, a.third);
  command_journal("AXES ARMED (" + context + "): historical frame " + std::to_string(a.origin) + " " +
                  std::to_string(a.x_axis) + " " + std::to_string(a.third) + " pinned before the re-solve");
}

// Compares the awake devices' positions with the recorded frame and pins that frame again when it
// is broken. The zone look comes first because it must not wait for the rate limit below it.
void anchor_guard_supervisor() {
  if (!gparams().anchor_guard) return;
  guard_state& g = guard();
  const double now = mono_now();
  if (g.zone_realign != 0 && now > g.zone_realign) {
    // Cleared before the work, so a failed re-align is not repeated until another re-apply sets a
    // new time.
    g.zone_realign = 0;
    if (zone_is_hand_shaped()) {
      command_journal(
          "ANCHOR-GUARD: zone left UNTOUCHED - it differs from the last auto box, so it was shaped by hand and is "
          "sacred");
    } else {
      std::string text;
      command_journal(zone_auto_box(text) ? "ANCHOR-GUARD: service zone re-aligned to the frame - " + text
                                          : "ANCHOR-GUARD: service zone re-align failed - " + text);
    }
  }
  ++g.calls;
  const bool armed = now < g.arm_until;
  // Without an open window calls 1 to 9 return here, and call 10 goes on if the last re-apply is
  // at least 60 s old; otherwise call 20 is the next chance. Inside the window the hold-off does
  // not apply.
  if (!armed && !(g.calls % 10 == 0 && now - g.last_reapply >= kReapplyHoldOff)) return;
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = modem();
  map_anchor a;
  // modem() finds a device only through the list, so past this check list is not null.
  if (!d0 || !map_window_exists() || !map_anchor_read(a)) return;
  int awake = 0, at_zero = 0;
  bool origin_seen = false, violation = false;
  double ox = 0, oy = 0;
  for (int i = 0; i < trobots_list::kDeviceCount; ++i) {
    trobot_vodudoduz_parameters* d = list->device_record(i);
    double x = 0, y = 0;
    if (!d || !device_type_is_beacon(d->type_code) || d->sleeping || !device_position(*d, x, y)) continue;
    ++awake;
    // An unplaced beacon is counted apart and cannot be taken for a thief of the origin; a placed
    // one at (0.2, 0.1) is 200 and 100 mm off and is one.
    const bool zero = position_unplaced(x, y);
    if (zero) ++at_zero;
    if (d->radio_address == a.origin) {
      origin_seen = true, ox = x, oy = y;
    } else if (!zero && std::fabs(x) * 1000 < kTheftReachMm && std::fabs(y) * 1000 < kTheftReachMm) {
      violation = true;  // another beacon sits on the origin
    }
  }
  // Ends the pass before the frame is judged, since nothing but zeros says nothing about it. The
  // flag falls once a later pass finds otherwise, and the next such episode is journalled again.
  if (awake > 0 && awake == at_zero) {
    if (!g.all_zero_noted)
      command_journal("ANCHOR-GUARD: all " + std::to_string(awake) +
                      " awake beacons read (0,0) - modem-reset signature, not origin theft; guard stays silent");
    g.all_zero_noted = true;
    return;
  }
  g.all_zero_noted = false;
  if (origin_seen) {
    // With an origin position that is not live the pass ends undecided, even if a thief was seen.
    if (!position_live(ox, oy)) return;
    // Drift is judged per axis: (0.3, 0.3) is still within the slack, (0.4, 0) is not.
    if (!position_unplaced(ox, oy) && (std::fabs(ox) > kOriginSlack || std::fabs(oy) > kOriginSlack)) violation = true;
  }
  for (int i = 0; i < trobots_list::kDeviceCount; ++i) {
    trobot_vodudoduz_parameters* d = list->device_record(i);
    double x = 0, y = 0;
    if (!d || d->sleeping || !device_position(*d, x, y) || position_unplaced(x, y) || !position_live(x, y)) continue;
    if (d->radio_address == a.x_axis) {
      // The X-axis beacon must lie near y = 0 on the positive side: (3.0, 0.5) and (-3.0, 0) both
      // break the frame. So does a third at (1.0, -0.3), as in a mirrored map.
      if (std::fabs(y) > kOriginSlack || x < 0.2) violation = true;
    } else if (d->radio_address == a.third && y < -0.2) {
      violation = true;
    }
  }
  if (!violation) return;
  tsubmaps_list& submaps = main_submaps();
  tsubmap* s = submaps.selected() ? submaps.selected() : submaps.current_submap();
  // On a frozen submap nothing is pinned. The note is journalled once, and again only after a
  // violation has been met with the submap thawed, which is where the flag falls.
  if (s && s->frozen()) {
    if (!g.frozen_noted)
      command_journal(
          "ANCHOR-GUARD: guard suppressed: map frozen - frame violation detected but NOT written to the modem (law "
          "M6)");
    g.frozen_noted = true;
    return;
  }
  g.frozen_noted = false;
  if (a.origin > 254 || a.x_axis > 254 || a.third > 254) return;
  pin_axes(*d0, a.origin, a.x_axis, a.third);
  // Starts the hold-off and sets the zone look 8 s ahead. A further re-apply in the armed window
  // postpones that look: due at 108, it becomes 113 after a re-apply at 105.
  g.last_reapply = now;
  g.zone_realign = now + kZoneRealignAfter;
  command_journal("ANCHOR-GUARD: frame violated (origin drift/theft, axis role or half-plane) - historical frame "
                  "re-applied (" +
                  std::to_string(a.origin) + " " + std::to_string(a.x_axis) + " " + std::to_string(a.third) + ")");
}

// Brings the Vodudoduz back to the main modem if another unit is bound after a freeze's restart. A
// window_end other than 0 means a return is under way; success or the end of the window sets it to
// 0.
void freeze_return_supervisor() {
  freeze_rebind& r = twin_guard_freeze_rebind();
  guard_state& g = guard();
  if (r.window_end == 0) return;
  const double now = mono_now();
  if (now > r.window_end) {
    r.window_end = 0;
    command_journal(std::string("FREEZEMAP RETURN: 90 s over - bound unit is main modem = ") +
                    true_false(main_modem_bound()));
    return;
  }
  // The later time counts: with first_rebind at 130, a next_return_check of 95 left from an
  // earlier freeze does not bring the look forward.
  const double next = g.next_return_check > r.first_rebind ? g.next_return_check : r.first_rebind;
  if (now < next) return;
  // Set before the attempt, so a failed re-bind is tried again 3 s later at the earliest, until
  // the window closes.
  g.next_return_check = now + kReturnCheckEvery;
  if (main_modem_bound()) {
    r.window_end = 0;
    command_journal("FREEZEMAP RETURN: the Vodudoduz is on the main modem again (" + r.port_name + ")");
    return;
  }
  if (r.port_name.empty()) return;
  if (trobot_vodudoduz_parameters* d0 = modem()) d0->mark_stale("freeze return: port switch");
  // strncpy adds no zero when the name fills the count; the zeroed buffer and the count of 15 make
  // sure one is there. Longer names are cut to 15 characters.
  char name[16] = {};
  std::strncpy(name, r.port_name.c_str(), sizeof name - 1);
  const bool ok = kv_select_port_by_name(name) != 0;
  command_journal("FREEZEMAP RETURN: bound unit is not the main modem - re-bind to " + r.port_name + " -> " +
                  true_false(ok));
}

void map_frame_reset() { guard() = guard_state{}; }

// "freezemap" alone only reports; the longer phrases change state, and "freezemap off" shares its
// handler with "unfreezemap". Registering the commands also installs both supervisors.
void add_map_frame_commands(command_dispatcher& d) {
  d.set_handler("setaxis", cmd_setaxis);
  d.set_handler("mapaxes", cmd_mapaxes);
  d.set_handler("mapupdate", cmd_mapupdate);
  d.set_handler("freezemap", cmd_freeze_readback);
  d.set_handler("freezemap on", cmd_freeze_on);
  d.set_handler("freezemap on norestart", cmd_freeze_norestart);
  d.set_handler("freezemap off", cmd_unfreeze);
  d.set_handler("unfreezemap", cmd_unfreeze);
  set_supervisor(supervisor_slot::anchor_guard, anchor_guard_supervisor);
  set_supervisor(supervisor_slot::freeze_return, freeze_return_supervisor);
}

}  // namespace vz
