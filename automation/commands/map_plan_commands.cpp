// The map plan and the submap frame commands: mapplan proposes the origin, X-axis and third
// beacon from the measured distances (it writes nothing); mapstart, maprot, setorigin,
// setheight and rmbeacon change the working submap and write it to the modem.
#include <cmath>
#include <exception>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_devices.h"
#include "automation/commands/command_families.h"
#include "automation/commands/map_command_support.h"
#include "automation/commands/map_plan.h"
#include "devices/blocks/network_blocks.h"
#include "devices/params/number_rows.h"
#include "devices/params/submap_rows.h"
#include "devices/records/device_record.h"
#include "devices/records/list_rows.h"
#include "devices/records/parameter_tree.h"
#include "devices/records/robots_list.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "tessaro.h"

namespace vz {

namespace {

// Each handler turns one command line into exactly one written answer, returning right after it.
// mapplan only reads: it collects awake stationary beacons, wraps the range matrix in a distance
// function and lets plan_map choose the roles. The five changing commands share one path: parse
// the argument, find device 0 and the working submap, refuse on any failed check, then change rows
// or submap data and send them with write_submap. All checks come before the first change, so a
// refused command leaves the submap data as it was.
void answer(const std::string& text) { write_command_result(text); }

// The five changing commands send through this one call, so they all use the same arguments.
void write_submap(trobot_vodudoduz_parameters& d0) { write_submap_params(d0, 0, false, 0); }

const char* yes_no(bool v) { return v ? "YES" : "NO"; }

// The first word after the command word.
std::string first_argument(const std::string& raw) {
  // The inner split drops the command word and the outer one takes the word after it, so "maprot
  // 90 5" yields "90" and the rest is ignored.
  return split_at_first_blank(split_at_first_blank(raw).rest).word;
}

// Describes the current map first, then asks plan_map for a better one. The description also goes
// into the answer when no plan is found, so the operator still sees which beacons were considered.
void cmd_mapplan(const std::string&) {
  try {
    trobots_list* list = robots_list();
    if (!list) {
      answer("ERROR mapplan: vodudoduz not ready");
      return;
    }
    std::vector<plan_entry> candidates;
    // Counting starts at 1, so record 0 is never a candidate; rovik and modem types are also
    // filtered out by type code. The order built here matters, because every index in the plan
    // refers to it.
    for (int i = 1; i < trobots_list::kDeviceCount; ++i) {
      trobot_vodudoduz_parameters* d = list->device_record(i);
      if (!d || !d->active || d->sleeping || device_type_is_rovik(d->type_code) || device_type_is_modem(d->type_code))
        continue;
      plan_entry e;
      e.address = d->radio_address;
      device_position(*d, e.x, e.y);
      candidates.push_back(e);
    }
    // A plan hands out three separate roles, origin, X axis and third, so fewer than three
    // candidates cannot fill it.
    if (candidates.size() < 3) {
      answer("NOT possible mapplan: " + std::to_string(candidates.size()) +
             " awake stationary beacons (3 or more needed)");
      return;
    }
    // The current roles are recognised from the positions with a 5 cm tolerance: (0.02,-0.01)
    // counts as the origin and (4.00,0.03) as the X-axis beacon. The X-axis test needs x above
    // 0.05, so one beacon cannot hold both roles. When several match, the last in candidate order
    // is kept; -1 means none.
    int origin = -1, x_axis = -1;
    for (size_t i = 0; i < candidates.size(); ++i) {
      const plan_entry& e = candidates[i];
      if (std::fabs(e.x) < 0.05 && std::fabs(e.y) < 0.05) origin = int(i);
      if (std::fabs(e.y) < 0.05 && e.x > 0.05) x_axis = int(i);
    }
    auto address_or_none = [&](int i) {
      return i < 0 ? std::string("none") : std::to_string(candidates[size_t(i)].address);
    };
    const std::string current = "current map:" + plan_positions_text(candidates) + " | origin " +
                                address_or_none(origin) + ", x-axis " + address_or_none(x_axis) +
                                ", first quadrant " + yes_no(plan_first_quadrant(candidates));
    const range_matrix& table = main_range_matrix();
    // The table is looked up by radio address while plan_map works with candidate indexes, so this
    // function translates. It reads both directions of a pair: 4.00 and 4.10 give 4.05, while 4.00
    // and 0 give 4.00. It captures local variables by reference and must not be kept beyond this
    // call.
    const plan_distance distance = [&](size_t a, size_t b) {
      const uint8_t pa = uint8_t(candidates[a].address), pb = uint8_t(candidates[b].address);
      return pair_distance_mean(table.distance_between(pa, pb), table.distance_between(pb, pa));
    };
    const map_plan_result plan = plan_map(candidates, distance, origin, x_axis);
    if (!plan.found) {
      answer("NOT possible mapplan: the distance table has no full set of distances. " + current);
      return;
    }
    // The indexes in the plan are turned back into radio addresses through the same candidates
    // vector. The residual is multiplied by 1000 for the text, so 0.012 is shown as 12 mm.
    std::string text = "OK mapplan: " + current + " || plan: origin " +
                       std::to_string(candidates[plan.origin].address) + ", x-axis " +
                       std::to_string(candidates[plan.x_axis].address) + ", third " +
                       std::to_string(candidates[plan.third].address) + " ->" + plan_positions_text(plan.layout) +
                       " | first quadrant " + yes_no(plan_first_quadrant(plan.layout)) + " | distance residual " +
                       fixed_text(plan.residual * 1000, 0) + " mm | rotation must be 0";
    tsubmaps_list& submaps = main_submaps();
    // The selected submap has priority over the current one; with neither, this part of the answer
    // is left out. Rotation is held in hundredths of a degree, so 9050 is shown as 90.50.
    if (tsubmap* s = submaps.selected() ? submaps.selected() : submaps.current_submap()) {
      text += " || modem: starting set " + std::to_string(s->starting_beacons[0]) + ";" +
              std::to_string(s->starting_beacons[1]) + ";" + std::to_string(s->starting_beacons[2]) +
              " trilat start " + std::to_string(s->settings.trilat_start) + " rotation " +
              fixed_text(s->settings.rotation_centideg / 100.0, 2) + " frozen " + yes_no(submaps.map_frozen());
    }
    // The tests for non-negative values must come first, since -1 cast to size_t becomes a huge
    // number. Only the origin and the X axis are compared, so a different third beacon does not
    // suppress the remark.
    if (origin >= 0 && x_axis >= 0 && size_t(origin) == plan.origin && size_t(x_axis) == plan.x_axis)
      text += " || the current map already follows the plan";
    answer(text);
  } catch (const std::exception& e) {
    answer(std::string("EXCEPTION mapplan: ") + e.what());
  }
}

// Stores the address in two places, the list row and the submap data, before write_submap sends
// anything. A missing row is tolerated: then only the submap data is changed.
void cmd_mapstart(const std::string& raw) {
  if (!split_at_first_blank(raw).has_blank) {
    answer("ERROR mapstart: usage: mapstart <beacon addr>");
    return;
  }
  const std::optional<int32_t> a = radio_address_of(first_argument(raw));
  if (!a) {
    answer("ERROR mapstart: bad address");
    return;
  }
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) {
    answer("ERROR mapstart: vodudoduz not ready");
    return;
  }
  // The working submap is only tested for existence here; the value itself is set through
  // main_submaps() below.
  if (!working_submap(true)) {
    answer("ERROR mapstart: no submap");
    return;
  }
  const std::string as = std::to_string(*a);
  command_journal("MAPSTART: starting beacon trilateration -> " + as);
  // The row (the operator's edit) and the submap it shows hold the same value.
  if (auto* row = list->list_rows().trilat_start_adr) {
    row->set_value(*a);
    mark_row_changed(*row);
  }
  main_submaps().set_trilat_start_adr(*a);
  write_submap(*d0);
  answer("OK mapstart: starting beacon trilateration = " + as +
         " written to the active submap - read back with mapplan (modem starting set)");
}

void cmd_maprot(const std::string& raw) {
  if (!split_at_first_blank(raw).has_blank) {
    answer("ERROR maprot: usage: maprot <degrees>");
    return;
  }
  // Text that is not a number becomes -1000, which lies outside the accepted range and so gets the
  // same refusal as an angle that is too large. Both -360 and 360 are accepted.
  const double deg = decimal_number(first_argument(raw)).value_or(-1000);
  if (deg < -360 || deg > 360) {
    answer("ERROR maprot: bad angle");
    return;
  }
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) {
    answer("ERROR maprot: vodudoduz not ready");
    return;
  }
  // This test stands before the row and the submap are touched, so a frozen map keeps its rotation
  // in both.
  if (main_submaps().map_frozen()) {
    answer("NOT applied: maprot - the map is frozen (rotation is changed only on an unfrozen map)");
    return;
  }
  if (!working_submap(true)) {
    answer("ERROR maprot: no submap");
    return;
  }
  const std::string ds = fixed_text(deg, 2);
  command_journal("MAPROT: submap rotation -> " + ds);
  if (auto* row = list->list_rows().angle_rot) {
    row->set_value(deg);
    mark_row_changed(*row);
  }
  // The row takes degrees, the submap whole hundredths of a degree: -90.5 becomes -9050. Rounding
  // is needed because 0.29 * 100 is slightly below 29 in floating point and a plain cast would
  // give 28.
  main_submaps().set_angle_rot(int32_t(std::lround(deg * 100)));
  write_submap(*d0);
  answer("OK maprot: submap rotation " + ds + " written - read back with mapplan");
}

// Moves the whole frame instead of the beacon: the X and Y shifts change, and the stored member
// positions stay as they are.
void cmd_setorigin(const std::string& raw) {
  if (!split_at_first_blank(raw).has_blank) {
    answer("ERROR setorigin: usage: setorigin <addr>");
    return;
  }
  // The helper's -1 for unreadable text and an address of 0 are both caught by the one test for
  // values below 1.
  const int64_t a = number_or_minus_one(first_argument(raw));
  if (a < 1) {
    answer("ERROR setorigin: bad address");
    return;
  }
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) {
    answer("ERROR setorigin: vodudoduz not ready");
    return;
  }
  tsubmap* s = working_submap(true);
  if (!s) {
    answer("ERROR setorigin: no submap");
    return;
  }
  const std::string as = std::to_string(a);
  // The limit must be checked before the cast: 260 would wrap to 4 as a uint8_t and find a
  // different beacon.
  const tsubmap_member* m = a <= 255 ? s->find_beacon(uint8_t(a)) : nullptr;
  if (!m) {
    answer("ERROR setorigin: beacon " + as + " not in the submap");
    return;
  }
  // The beacon's map position is taken once, before either shift changes, and then subtracted from
  // both. With shifts (1,2) and the beacon at (3,-1) on the map, the new shifts are (-2,3).
  const tvector_3d g = submap_to_map(*s, m->position.x, m->position.y);
  tsubmaps_list& submaps = main_submaps();
  submaps.set_x_shift(float(submaps.get_x_shift() - g.x));
  submaps.set_y_shift(float(submaps.get_y_shift() - g.y));
  write_submap(*d0);
  command_journal("SETORIGIN: beacon " + as + " -> (0,0), frame shifted by (" + fixed_text(-g.x, 3) + "," +
                  fixed_text(-g.y, 3) + ")");
  answer("OK setorigin: beacon " + as + " is now (0,0) - frame shifted rigidly, positions NOT re-solved");
}

void cmd_setheight(const std::string& raw) {
  const command_rest line = split_at_first_blank(raw);
  const command_rest first = split_at_first_blank(line.rest);
  // A blank after the command word and another after the address are both required, which is how a
  // missing height is noticed.
  if (!line.has_blank || !first.has_blank) {
    answer("ERROR setheight: usage: setheight <addr> <metres>");
    return;
  }
  const std::string address_text = first.word, height_text = split_at_first_blank(first.rest).word;
  const std::optional<int32_t> a = radio_address_of(address_text);
  // The fallback of -1000 lies outside the accepted -320 to 320 m, so an unreadable height is
  // refused together with one out of range.
  const double h = decimal_number(height_text).value_or(-1000);
  if (!a || h < -320 || h > 320) {
    answer("ERROR setheight: bad args \"" + address_text + "\" \"" + height_text + "\"");
    return;
  }
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  if (!d0) {
    answer("ERROR setheight: vodudoduz not ready");
    return;
  }
  tsubmap* s = working_submap(true);
  if (!s) {
    answer("ERROR setheight: no submap");
    return;
  }
  trobot_vodudoduz_parameters* d = list->device_by_address(*a);
  // The modem's own record is excluded, as are records with type code 0 and devices without a
  // height row, because the value is stored through that row.
  if (!d || d == d0 || d->type_code == 0 || !d->rows.beacon_submap_height) {
    answer("ERROR setheight: device " + std::to_string(*a) + " not found");
    return;
  }
  // The height is a member's height in the submap: the row keeps no other.
  if (!s->has_beacon(uint8_t(*a))) {
    answer("NOT applied: setheight - dev " + std::to_string(*a) + " is not a member of submap " +
           std::to_string(s->id()) + " (the height is kept per submap member)");
    return;
  }
  command_journal("SETHEIGHT: dev " + std::to_string(*a) + " -> " + fixed_text(h, 3) + " m");
  // The height goes in through the device's row; the submap pointer serves only for the membership
  // test and the texts. The row is set and marked before write_submap is called.
  d->rows.beacon_submap_height->set_value(h);
  mark_row_changed(*d->rows.beacon_submap_height);
  write_submap(*d0);
  answer("OK setheight: dev " + std::to_string(*a) + " height " + fixed_text(h, 3) + " m set AND applied to the modem");
}

void cmd_rmbeacon(const std::string& raw) {
  if (!split_at_first_blank(raw).has_blank) {
    answer("ERROR rmbeacon: usage: rmbeacon <addr>");
    return;
  }
  const std::optional<int32_t> a = radio_address_of(first_argument(raw));
  if (!a) {
    answer("ERROR rmbeacon: bad address");
    return;
  }
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  tsubmap* s = working_submap(true);
  // A missing list, modem record or submap all end in this one answer.
  if (!s || !d0) {
    answer("ERROR rmbeacon: no active submap");
    return;
  }
  const std::string as = std::to_string(*a), n = std::to_string(s->id());
  // Membership is tested before the removal, so an address that is not in the submap causes
  // neither a journal entry nor a write.
  if (!submap_has_beacon(s, uint8_t(*a))) {
    answer("ERROR rmbeacon: beacon " + as + " is not in submap " + n);
    return;
  }
  command_journal("RMBEACON: removing beacon " + as + " from submap " + n + " (membership only, no radio writes)");
  s->remove_beacon(uint8_t(*a));
  write_submap(*d0);
  answer("OK rmbeacon: beacon " + as + " removed from submap " + n + " and the submap written to the modem");
}

}  // namespace

// The handlers are local to this source file, so other code can reach them only through the words
// registered here.
void add_map_plan_commands(command_dispatcher& d) {
  d.set_handler("mapplan", cmd_mapplan);
  d.set_handler("mapstart", cmd_mapstart);
  d.set_handler("maprot", cmd_maprot);
  d.set_handler("setorigin", cmd_setorigin);
  d.set_handler("setheight", cmd_setheight);
  d.set_handler("rmbeacon", cmd_rmbeacon);
}

}  // namespace vz
