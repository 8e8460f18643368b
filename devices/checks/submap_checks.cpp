// The submap part of the system check: a scan of all submaps into seven lists of submap
// numbers and the reference-distance reminders, and the messages built from them; the
// map-upload notice, the same-ultrasound-frequency warning of IA networks, the M2 submap
// warnings and the frozen-map reminders.
#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "base/device_helpers/device_type_helpers.h"
#include "base/messages/message_slots.h"
#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "devices/checks/check_helpers.h"
#include "devices/checks/system_check.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"

namespace vz {

using namespace checks;

namespace {

// "<one> N<tail>" for one entry, "<several> N,M<tail>" for more.
std::string one_or_several(const address_list& l, const std::string& one, const std::string& several,
                           const std::string& tail) {
  // Callers test for an empty list first; a count of 0 would give the plural wording with no
  // numbers.
  return (l.count == 1 ? one : several) + submap_list_text(l) + tail;
}

}  // namespace

// Refills the seven lists that submap_messages() and frozen_map_messages() read later in the run.
// Clearing them first keeps a submap that has been put right from being reported again.
void tsystem_check::submap_scan() {
  for (problem p : {problem::not_frozen, problem::sleeping_in_frozen, problem::frozen_modified,
                    problem::distances_changed, problem::heights_zero, problem::tracking_2d, problem::fixed_beacons})
    list(p).clear();
  const bool need_read = gparams().zero_heights_need_read;
  for (const check_submap& s : links_.map_data->submaps()) {
    const int32_t n = s.number;
    // The lists take the low byte of the number, which equals the number itself from 0 to 255.
    const uint16_t entry = uint16_t(n & 0xFF);
    // The reminder follows the submap's present state: it is posted while the distance is missing
    // and cleared once it is known. With the flag off, slots 68 and 69 are cleared as well, so no
    // text for this submap outlives the setting.
    if (s.measure_temperature) {
      if (s.reference_distance_known)
        left().clear_message(message_slot(70, n));
      else
        left().post_message(message_slot(70, n), "Reference distance not entered in submap " + std::to_string(n), 3,
                            check_colour::red);
    } else {
      right().clear_message(message_slot(68, n));
      left().clear_message(message_slot(69, n));
      left().clear_message(message_slot(70, n));
    }
    // A frozen submap can enter several of these lists at once, an unfrozen one just not_frozen.
    // This stands before the tracking and sleeping test, so submaps that are asleep or not used
    // for tracking are still listed here.
    if (s.frozen) {
      if (s.has_sleeping_beacon) list(problem::sleeping_in_frozen).add_unlimited(entry);
      if (s.modified_mark) list(problem::frozen_modified).add_unlimited(entry);
      if (s.distances_changed_mark) list(problem::distances_changed).add_unlimited(entry);
    } else {
      list(problem::not_frozen).add_unlimited(entry);
    }
    if (!s.used_for_tracking || s.sleeping) continue;
    int32_t fixed = 0, awake = 0, heights = 0, not_given = 0;
    for (const check_submap_member& m : s.members) {
      const trobot_vodudoduz_parameters* d = list_.device_by_address(m.address);
      // A member without a device record adds nothing to the four counts, but it is still part of
      // s.members.size() used below.
      if (!d) continue;
      if (d->is_nailed_to_floorplan()) ++fixed;
      if (d->is_awake()) ++awake;
      if (m.height != 0) ++heights;
      if (!m.height_given) ++not_given;
    }
    const size_t members = s.members.size();
    // Needs at least two members and no known height other than zero. With need_read on, a height
    // not yet given blocks the entry: four zero heights, one of them not given, are listed just
    // when the setting is off.
    if (heights == 0 && members > 1 && (not_given == 0 || !need_read)) list(problem::heights_zero).add_unlimited(entry);
    // Exactly two awake beacons out of three or more count as 2D tracking. With one awake, or with
    // three, the submap is not listed.
    if (members > 2 && awake == 2) list(problem::tracking_2d).add_unlimited(entry);
    // A frozen submap is left out, since the message built from this list is about automatic
    // rebuilding.
    if (!s.frozen && fixed > 1) list(problem::fixed_beacons).add_unlimited(entry);
  }
}

// map_upload_shown carries the state between runs, so the finished notice is posted once, on the
// first run after an upload that was announced.
void tsystem_check::map_upload_progress() {
  tmessages_list_item* slot = message_slot(24);
  if (map_upload_in_progress) {
    std::string tail;
    // The list of waiting beacons goes before the single address, and with neither the text ends
    // in a plain "beacons". Address 5 alone gives "Uploading map to beacon: n5".
    address_list& pending = list(problem::map_not_uploaded);
    if (!pending.empty()) {
      tail = "s: " + list_text(problem::map_not_uploaded);
      // Emptied once its beacons are named here, so later steps of the same run don't also warn
      // that their map is not uploaded.
      pending.clear();
    } else if (map_upload_address != 0) {
      tail = ": n" + std::to_string(map_upload_address);
    } else {
      tail = "s";
    }
    info().put_message(slot, "Uploading map to beacon" + tail, 5, check_colour::brown);
    map_upload_shown = true;
  } else if (map_upload_shown) {
    info().put_message(slot, "Map upload finished", 5, check_colour::blue);
    map_upload_shown = false;
  }
}

// Turns the lists of submap_scan() into messages, so it has to run after that scan. An empty list
// posts nothing; no message is removed here.
void tsystem_check::submap_messages() {
  check_environment& env = *links_.environment;
  const trobot_vodudoduz_parameters* d0 = device0();
  // Limits just the advice on zero heights and 2D tracking to a modem in ordinary use. The
  // messages about fixed beacons and frozen submaps don't depend on it.
  const bool plain_conditions = d0 && is_modem(*d0) && !device_type_is_tarnex(d0->type_code) &&
                                !env.factory_test_profile() && !env.test_database_shown() && !env.battery_test_shown();
  const address_list& fixed = list(problem::fixed_beacons);
  if (!fixed.empty())
    left().put_message(message_slot(32),
                       one_or_several(fixed, "More than one fixed beacon in submap ",
                                      "More than one fixed beacon in submaps: ", "") +
                           (fixed.count == 1 ? ". Submap doesn't automatically rebuild"
                                             : ". Submaps don't automatically rebuild"),
                       1, check_colour::brown);
  const address_list& zero = list(problem::heights_zero);
  // Uses slot 32 like the fixed beacon message above, so the two don't have separate places.
  if (!zero.empty() && plain_conditions && !env.map_build_assistant_visible())
    left().put_message(message_slot(32),
                       one_or_several(zero, "All heights are zero in submap ", "All heights are zero in submaps: ",
                                      ". Setup the heights of stationary beacons"),
                       1, check_colour::brown);
  const address_list& flat = list(problem::tracking_2d);
  if (!flat.empty() && plain_conditions)
    left().put_message(message_slot(158),
                       one_or_several(flat, "Tracking in 2D because of sleeping beacons in 3D submap ",
                                      "Tracking in 2D because of sleeping beacons in 3D submaps: ",
                                      ". Wake the beacons"),
                       1, check_colour::brown);
  const address_list& distances = list(problem::distances_changed);
  if (!distances.empty())
    left().put_message(message_slot(47),
                       one_or_several(distances, "Distances were changed in frozen submap ",
                                      "Distances were changed in frozen submaps: ", ""),
                       5, check_colour::red);
  const address_list& modified = list(problem::frozen_modified);
  if (!modified.empty())
    left().put_message(message_slot(49),
                       modified.count == 1 ? "Frozen submap " + submap_list_text(modified) + " was modified"
                                           : "Frozen submaps were modified: " + submap_list_text(modified),
                       5, check_colour::red);
  const address_list& sleeping = list(problem::sleeping_in_frozen);
  if (!sleeping.empty()) {
    // Sleeping beacons are a red warning when a rovik is awake or the info messages are not on the
    // right. Otherwise they become a blue notice that tells how to wake the map.
    if (!gparams().messages_info_right || flags_.awake_rovik)
      left().put_message(message_slot(50),
                         one_or_several(sleeping, "Sleeping beacons in frozen submap ",
                                        "Sleeping beacons in frozen submaps: ", ""),
                         5, check_colour::red);
    else
      info().put_message(message_slot(50),
                         one_or_several(sleeping, "Beacons asleep in frozen submap ", "Beacons asleep in frozen submaps: ",
                                        ". Wake up map to track"),
                         5, check_colour::blue);
  }
}

void tsystem_check::map_not_frozen_message() {
  const trobot_vodudoduz_parameters* d0 = device0();
  // With startup_read_first on, the reminder waits until device0's router settings have been read.
  if (d0 && d0->active && is_modem(*d0) && !flags_.rhu_modem && !links_.map_data->map_frozen() &&
      (d0->router_read || !gparams().startup_read_first) && links_.environment->freeze_reminder())
    right().put_message(message_slot(37), "Map is not frozen - freeze map", 1, check_colour::brown);
}

// Looks in each submap for beacons whose ultrasonic frequencies are less than 7% apart and names
// them in one message per submap. It does nothing unless device0 has ia_flag set.
void tsystem_check::same_frequency_check() {
  const trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !d0->ia_flag) return;
  check_environment& env = *links_.environment;
  std::vector<std::pair<double, int32_t>> entries;
  std::vector<int32_t> found;
  for (const check_submap& s : links_.map_data->submaps()) {
    entries.clear();
    for (const check_submap_member& m : s.members) {
      const trobot_vodudoduz_parameters* d = list_.device_by_address(m.address);
      // Until a device is confirmed and its identification reads are done, its frequency row can't
      // be relied on, so it is left out of the comparison.
      if (!d || !d->init_confirmed() || d->identification_reads_pending()) continue;
      entries.emplace_back(double(row_value(d->rows.ultrasonic_frequency)), m.address);
    }
    found.clear();
    double reference = -1;
    // An address can match in several pairs, as with three equal frequencies; the search keeps it
    // from being named twice.
    auto add = [&](int32_t address) {
      if (std::find(found.begin(), found.end(), address) == found.end()) found.push_back(address);
    };
    for (size_t i = 0; i < entries.size(); ++i)
      for (size_t j = i + 1; j < entries.size(); ++j) {
        const double fi = entries[i].first, fj = entries[j].first;
        // The limit is 7% of the second value and the comparison is strict, so two frequencies of
        // 0 don't match each other.
        if (!(std::fabs(fi - fj) < 0.07 * fj)) continue;
        // The first matching pair sets the reference, and later pairs must lie near it, so the
        // message names one group. With 19, 20, 31 and 32, the pair 19 and 20 sets 20; 31 and 32
        // also match, but 31 is 11 away from 20 where 1.4 is allowed, so they are left out.
        if (reference < 0)
          reference = fj;
        else if (!(std::fabs(fi - reference) <= 0.07 * reference))
          continue;
        add(entries[i].second);
        add(entries[j].second);
      }
    if (found.empty() || env.factory_test_profile() || !env.test_database_exists_hidden() ||
        env.battery_test_shown() || busy_any())
      continue;
    std::string text;
    for (int32_t a : found) text += (text.empty() ? "n" : ", n") + std::to_string(a);
    left().put_message(message_slot(1, s.number % 256),
                       "Same ultrasonic frequency in submap " + std::to_string(s.number) + " beacons: " + text +
                           " - use beacons with different frequencies in IA submaps",
                       2, check_colour::red);
  }
}

// Returns true if it posted a warning, which run() uses to decide whether to look at the second M2
// submap. A number found in no submap gives false.
bool tsystem_check::m2_submap_check(int32_t number) {
  for (const check_submap& s : links_.map_data->submaps()) {
    if (s.number != number) continue;
    bool warned = false;
    if (s.sleeping) {
      left().post_message(message_slot(78),
                          "Submap " + std::to_string(number) + ", used for M2, is sleeping. Wake the submap", 3,
                          check_colour::red);
      warned = true;
    }
    if (!s.used_for_tracking) {
      left().post_message(message_slot(78),
                          "Submap " + std::to_string(number) + ", used for M2, is not used for tracking. Enable the submap",
                          3, check_colour::red);
      warned = true;
    }
    return warned;
  }
  return false;
}

void tsystem_check::frozen_map_messages() {
  const trobot_vodudoduz_parameters* d0 = device0();
  bool shown = false;
  if (d0 && is_modem(*d0) && !busy_any() && links_.map_data->map_frozen() && !row_on(d0->rows.detect_new_beacons)) {
    shown = true;
    // While a blink is requested the phase turns over on each run, so the text changes between
    // brown and red. Without a request it stays brown.
    blink_phase = list_.wake_blink_request ? !blink_phase : true;
    right().post_message(message_slot(56), "Adding beacons on frozen map disabled", 1,
                         blink_phase ? check_colour::brown : check_colour::red);
  }
  // Drops the request as soon as the message is not due, so it doesn't start out blinking the next
  // time it appears.
  if (!shown) list_.wake_blink_request = false;
  const address_list& open = list(problem::not_frozen);
  // With a single submap there is nothing to tell apart, so the numbers are listed from two
  // submaps on.
  if (!open.empty() && links_.map_data->submaps().size() > 1 && flags_.modem_with_rovik)
    right().post_message(message_slot(57), "Submaps not frozen: " + submap_list_text(open), 2, check_colour::brown);
}

void tsystem_check::select_submap_of_device(const trobot_vodudoduz_parameters& d) {
  // The vz:: is needed: inside the class the member of the same name hides the free function, and
  // the call with two arguments would not compile.
  vz::select_submap_of_device(*links_.map_data, d);
}

// Keeps the present selection if the device belongs to it, which is why the search goes on after
// the first match. A device in submaps 2 and 5 leaves 5 selected; with 7 selected, whichever of
// the two comes first in the map is chosen. A device in no submap changes nothing.
void select_submap_of_device(check_map_data& map, const trobot_vodudoduz_parameters& d) {
  const int32_t a = d.request_address();
  const int32_t selected = map.selected_submap();
  int32_t first = -1;
  for (const check_submap& s : map.submaps())
    for (const check_submap_member& m : s.members)
      if (m.address == a) {
        if (s.number == selected) return;
        if (first < 0) first = s.number;
      }
  if (first >= 0) map.select_submap(first);
}

}  // namespace vz
