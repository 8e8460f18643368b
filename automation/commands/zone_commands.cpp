// The service zone commands: setzone, setzonebox, setzoneauto. Each replaces the working
// submap's zone by four corners (lower-left first, counter-clockwise), writes the submap to
// the modem and frames the zone in the map view.
#include "automation/commands/zone_commands.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <vector>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/map_command_support.h"
#include "base/util/program_folder.h"
#include "base/util/replace_file.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "tessaro.h"

namespace vz {

namespace {

// One line of four numbers in map metres, minimum x, minimum y, maximum x, maximum y;
// zone_auto_box writes it and zone_is_hand_shaped reads it back in that order.
constexpr const char* kZoneAutoFile = "_zone_auto.txt";
constexpr const char* kFrozenNote = " (map kept FROZEN - positions untouched)";

void answer(const std::string& text) { write_command_result(text); }

// Null when there is no device list as well as when the list has no first device, so a non-null
// result also proves that the list exists.
trobot_vodudoduz_parameters* modem() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

// The first comma read as the decimal point; fallback for anything that is not a number.
double number_or(std::string text, double fallback) {
  // "2,5" reads as 2.5, while "1,5,2" still holds a comma after the replacement and gives the
  // fallback. Callers pass a fallback outside their accepted range, so one range check also
  // catches unreadable text.
  const size_t comma = text.find(',');
  if (comma != std::string::npos) text[comma] = '.';
  if (text.find(',') != std::string::npos) return fallback;
  return decimal_number(text).value_or(fallback);
}

// The four corners of a map-frame box, carried into the submap's frame.
void set_zone_from_map_box(tsubmap& s, double min_x, double min_y, double max_x, double max_y) {
  // The index runs lower-left, lower-right, upper-right, upper-left. Each corner is converted on
  // its own, because a box along the map's axes need not lie along the submap's.
  const double xs[4] = {min_x, max_x, max_x, min_x}, ys[4] = {min_y, min_y, max_y, max_y};
  tvector_3d_array zone;
  for (int i = 0; i < 4; ++i) {
    const tvector_3d p = map_to_submap(s, xs[i], ys[i]);
    zone.push_back({p.x, p.y, 0});
  }
  s.service_area = zone;
}

void write_submap(trobot_vodudoduz_parameters& d0) { write_submap_params(d0, 0, false, 0); }

// Called last, once the zone is already applied: a failed view fit only changes the wording after
// "OK", not the outcome of the command.
std::string framing_text() {
  std::string text;
  if (!frame_service_zone(text)) text = "view fit failed: " + text;
  return text;
}

void cmd_setzone(const std::string& raw) {
  // The handler gets the command word together with its arguments, so the first word is split off
  // before the size is read.
  const command_rest line = split_at_first_blank(raw);
  if (!line.has_blank) {
    answer("ERROR setzone: usage: setzone <meters> [stat|mob]");
    return;
  }
  const command_rest args = split_at_first_blank(line.rest);
  const std::string size_text = args.word;
  const std::string mode = lower_ascii(split_at_first_blank(args.rest).word);
  // Unreadable text becomes -1 and is refused by the same check as a size of zero or less.
  const double m = number_or(size_text, -1);
  if (m <= 0 || m > 500) {
    answer("ERROR setzone: bad size \"" + size_text + "\" (expect 0 < m <= 500)");
    return;
  }
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = modem();
  // This check also covers list, which the loop below uses without a test of its own.
  if (!d0) {
    answer("ERROR setzone: vodudoduz not ready");
    return;
  }
  tsubmap* s = working_submap(true);
  if (!s) {
    answer("ERROR setzone: no submap available");
    return;
  }
  // Any other second word, or none at all, selects the mobile beacons.
  const bool stationary = mode == "stat";
  double sx = 0, sy = 0;
  int n = 0;
  for (int i = 1; i < trobots_list::kDeviceCount; ++i) {
    trobot_vodudoduz_parameters* d = list->device_record(i);
    // The comparison serves both modes: with "stat" it skips the types that device_type_is_rovik
    // accepts, otherwise it skips the types that it rejects.
    if (!d || d->type_code == 0 || (device_type_is_rovik(d->type_code) != 0) == stationary) continue;
    double x = 0, y = 0;
    // One placeholder or stale position would pull the mean away from the real beacons, so such
    // devices are left out of both the sum and the count.
    if (!device_position(*d, x, y) || position_unplaced(x, y) || !position_live(x, y)) continue;
    sx += x, sy += y, ++n;
  }
  const char* kind = stationary ? "STATIONARY" : "MOBILE";
  double cx = 0, cy = 0;
  std::string centre_text;
  if (n > 0) {
    // The mean is taken in map metres and converted once. Beacons at (2, 1) and (6, 3) give the
    // map point (4, 2), which then becomes the local centre.
    const tvector_3d local = map_to_submap(*s, sx / n, sy / n);
    cx = local.x, cy = local.y;
    centre_text = " centred on " + std::to_string(n) + " " + kind + " beacon(s)";
  } else {
    // With no usable beacon the centre is the mean position of the submap's awake members. Those
    // positions are used without conversion, as submap coordinates; if no member is awake the
    // centre stays at the local origin.
    int awake = 0;
    // Inside this loop m is the member and hides the size m, which is needed again below.
    for (const tsubmap_member& m : s->members()) {
      if (!list->awake_device_by_address(m.address)) continue;
      cx += m.position.x, cy += m.position.y, ++awake;
    }
    if (awake > 0) cx /= awake, cy /= awake;
    centre_text = std::string(" centred on submap (no ") + (stationary ? "stationary" : "mobile") + " beacon found)";
  }
  // The square lies along the submap's own axes. For 10 m around (3, 2), h is 5 and the corners
  // are (-2, -3), (8, -3), (8, 7) and (-2, 7).
  const double h = m / 2;
  s->service_area = {{cx - h, cy - h, 0}, {cx + h, cy - h, 0}, {cx + h, cy + h, 0}, {cx - h, cy + h, 0}};
  s->set_service_area_owner("headless setzone/setzonebox");
  write_submap(*d0);
  const std::string number = std::to_string(s->id());
  command_journal("SETZONE: " + fixed_text(m, 2) + " m square" + centre_text + " on submap " + number);
  const std::string frozen = s->frozen() ? kFrozenNote : "";
  answer("OK setzone: " + fixed_text(m, 2) + " m square" + centre_text + " (local " + fixed_text(cx, 2) + "," +
         fixed_text(cy, 2) + ") on submap " + number + frozen + "; " + framing_text());
}

void cmd_setzonebox(const std::string& raw) {
  const command_rest line = split_at_first_blank(raw);
  if (!line.has_blank) {
    answer("ERROR setzonebox: usage: setzonebox <minX> <minY> <maxX> <maxY> (global m)");
    return;
  }
  std::vector<std::string> words;
  // Reading stops at the fourth word, so further words are ignored; a line that ends earlier
  // leaves fewer than four and is refused below.
  for (command_rest r = split_at_first_blank(line.rest); words.size() < 4; r = split_at_first_blank(r.rest)) {
    if (r.word.empty()) break;
    words.push_back(r.word);
    if (!r.has_blank) break;
  }
  if (words.size() < 4) {
    answer("ERROR setzonebox: need 4 numbers: <minX> <minY> <maxX> <maxY>");
    return;
  }
  double v[4];
  for (int i = 0; i < 4; ++i) {
    // The fallback marks an unreadable word, which means that a typed number below -999998 is
    // refused as well.
    v[i] = number_or(words[size_t(i)], -999999);
    if (v[i] < -999998) {
      answer("ERROR setzonebox: bad number \"" + words[size_t(i)] + "\"");
      return;
    }
  }
  // Any two opposite corners will do: 5 1 2 4 becomes X[2,5] Y[1,4].
  const double min_x = std::min(v[0], v[2]), max_x = std::max(v[0], v[2]);
  const double min_y = std::min(v[1], v[3]), max_y = std::max(v[1], v[3]);
  const double w = max_x - min_x, h = max_y - min_y;
  // Both size limits are checked before the modem and the submap are looked up, so a refused
  // rectangle changes nothing.
  if (w > 500 || h > 500) {
    answer("ERROR setzonebox: rectangle too large (>500 m)");
    return;
  }
  if (w < 0.05 || h < 0.05) {
    answer("ERROR setzonebox: rectangle degenerate (<0.05 m)");
    return;
  }
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    answer("ERROR setzonebox: vodudoduz not ready");
    return;
  }
  tsubmap* s = working_submap(true);
  if (!s) {
    answer("ERROR setzonebox: no submap available");
    return;
  }
  // The input is in map metres, unlike the local square of setzone, hence the conversion of the
  // corners.
  set_zone_from_map_box(*s, min_x, min_y, max_x, max_y);
  s->set_service_area_owner("headless setzone/setzonebox");
  write_submap(*d0);
  const std::string number = std::to_string(s->id());
  const std::string rect = "rect X[" + fixed_text(min_x, 2) + "," + fixed_text(max_x, 2) + "] Y[" +
                           fixed_text(min_y, 2) + "," + fixed_text(max_y, 2) + "]";
  command_journal("SETZONEBOX: " + rect + " on submap " + number);
  const std::string frozen = s->frozen() ? kFrozenNote : "";
  answer("OK setzonebox: " + rect + " = " + fixed_text(w, 2) + " x " + fixed_text(h, 2) + " m (global) on submap " +
         number + frozen + "; " + framing_text());
}

void cmd_setzoneauto(const std::string&) {
  // Carries the reason on failure and the box description on success, including a note if the
  // record could not be written.
  std::string text;
  if (!zone_auto_box(text)) {
    answer("ERROR setzoneauto: " + text);
    return;
  }
  answer("OK setzoneauto: " + text + ", applied; " + framing_text());
}

}  // namespace

bool zone_auto_box(std::string& text) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = modem();
  if (!d0) {
    text = "vodudoduz not ready";
    return false;
  }
  tsubmap* s = working_submap(true);
  if (!s) {
    text = "no submap";
    return false;
  }
  // The limits start inverted so that the first accepted beacon sets all four.
  double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
  int count = 0;
  for (int i = 0; i < trobots_list::kDeviceCount; ++i) {
    trobot_vodudoduz_parameters* d = list->device_record(i);
    if (!d || !device_type_is_beacon(d->type_code) || d->sleeping) continue;
    double x = 0, y = 0;
    if (!device_position(*d, x, y) || !position_live(x, y)) continue;
    min_x = std::min(min_x, x), max_x = std::max(max_x, x);
    min_y = std::min(min_y, y), max_y = std::max(max_y, y);
    ++count;
  }
  // Returning here keeps the inverted start values, or a box around a single point, from reaching
  // the submap.
  if (count < 2) {
    text = "fewer than 2 stationary beacons with live coordinates";
    return false;
  }
  // The margin is 1 m on three sides but 0.2 m at the minimum y. Beacons spanning (0, 0) to (6, 4)
  // give (-1, -0.2) to (7, 5).
  min_x -= 1, max_x += 1, min_y -= 0.2, max_y += 1;
  set_zone_from_map_box(*s, min_x, min_y, max_x, max_y);
  s->mark_service_area_changed();
  write_submap(*d0);
  text = "box (" + fixed_text(min_x, 2) + "," + fixed_text(min_y, 2) + ")-(" + fixed_text(max_x, 2) + "," +
         fixed_text(max_y, 2) + ") m around " + std::to_string(count) + " beacons";
  command_journal("SETZONEAUTO: " + text);
  // The record comes after the zone has been applied, and a failure to write it is added to the
  // text while the result stays true.
  try {
    replace_file(program_file(kZoneAutoFile), fixed_text(min_x, 3) + " " + fixed_text(min_y, 3) + " " +
                                                  fixed_text(max_x, 3) + " " + fixed_text(max_y, 3) + "\r\n");
  } catch (const std::exception& e) {
    // The zone stands; without its record a later look takes it for a hand-shaped one.
    text += std::string(" (") + kZoneAutoFile + " not written: " + e.what() + ")";
  }
  return true;
}

// Every doubtful case answers true, be it no record, an unreadable one, no submap or an exception;
// false needs a recorded box that matches the present zone.
bool zone_is_hand_shaped() {
  try {
    std::ifstream in(program_file(kZoneAutoFile));
    std::string line;
    if (!in || !std::getline(in, line)) return true;
    const std::vector<std::string> words = split_single_blanks(trim_command_text(line));
    double v[4];
    for (size_t i = 0; i < 4; ++i) v[i] = number_or(i < words.size() ? words[i] : std::string(), -10000);
    // A record cut short shows in the last number. An unreadable number in the middle stays at
    // -10000 and fails the comparison below, unless the zone really lies there.
    if (v[0] < -9000 || v[3] < -9000) return true;
    tsubmaps_list& submaps = main_submaps();
    tsubmap* s = submaps.selected() ? submaps.selected() : submaps.current_submap();
    if (!s || s->service_area.size() < 3) return true;
    double min_x = 1e300, min_y = 1e300, max_x = -1e300, max_y = -1e300;
    // The corners are taken back to map metres, the frame of the record. Only their bounding box
    // is compared, so the order and number of corners play no part.
    for (const tvector_3d& p : s->service_area) {
      const tvector_3d g = submap_to_map(*s, p.x, p.y);
      min_x = std::min(min_x, g.x), max_x = std::max(max_x, g.x);
      min_y = std::min(min_y, g.y), max_y = std::max(max_y, g.y);
    }
    const double got[4] = {min_x, min_y, max_x, max_y};
    // The tolerance absorbs the rounding to three decimals and the conversion there and back.
    // Against a recorded 7.000, an edge at 7.1 still matches and one at 7.2 does not.
    for (int i = 0; i < 4; ++i)
      if (std::fabs(got[i] - v[i]) > 0.15) return true;
    return false;
  } catch (const std::exception&) {
    return true;
  }
}

void add_zone_commands(command_dispatcher& d) {
  d.set_handler("setzone", cmd_setzone);
  d.set_handler("setzonebox", cmd_setzonebox);
  d.set_handler("setzoneauto", cmd_setzoneauto);
}

}  // namespace vz
