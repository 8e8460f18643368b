/*
 * Gathers the facts behind the map's top buttons from three shared places: the device list, the
 * submaps list and the items drawn on the map. The assistant and the test program look at the
 * first submap in the list, while the service zone calls work on the selected one, so the two can
 * concern different submaps. Facts are collected anew at each call, and a missing device, submap
 * or map item shows up as an unset fact.
 */
#include "map/links/robot_panels_source_on_device_list.h"

#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/range_matrix.h"
#include "map/data/submap_model.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/map_data_views.h"

namespace vz {

namespace {

// The member's place on the map; none while the map has no item of it.
std::optional<tvector_2d> placed(uint8_t address) {
  trobot_map_view* view = current_map_view();
  const tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
  if (!item) return std::nullopt;
  const tvector_3d at = item->map_position();
  return tvector_2d{at.x, at.y};
}

trobot_vodudoduz_parameters* device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

const tsubmap* first_submap() {
  tsubmaps_list& submaps = main_submaps();
  return submaps.count() > 0 ? submaps.at(0) : nullptr;
}

}  // namespace

robot_wizard_facts robot_panels_source_on_device_list::wizard_facts() {
  robot_wizard_facts f;
  const trobot_vodudoduz_parameters* d0 = device0();
  f.modem_active = d0 && d0->is_active_modem();
  if (const tsubmap* s = first_submap()) {
    f.has_submap = true;
    const auto& m = s->members();
    f.members = int(m.size());
    // The member count is reported even when a member has no place on the map, so a count of 2
    // doesn't promise two positions.
    if (m.size() > 0) f.member0 = placed(m[0].address);
    if (m.size() > 1) f.member1 = placed(m[1].address);
  }
  f.map_frozen = main_submaps().map_frozen();
  trobots_list* list = robots_list();
  const trobot_vodudoduz_parameters_robot* robot = list ? list->first_awake_robot() : nullptr;
  f.awake_robot = robot != nullptr;
  // A robot counts as identified once its cpu_id row exists and holds data; being awake isn't
  // enough.
  f.robot_identified = robot && robot->rows.cpu_id && !robot->rows.cpu_id->no_data;
  return f;
}

bool robot_panels_source_on_device_list::test_program_beacons(tvector_2d& starting, tvector_2d& other,
                                                              bool& mirror) {
  // The outputs are written only on success, after both members are found on the map.
  const tsubmap* s = first_submap();
  if (!s || s->members().size() < 2) return false;
  // With members 5 and 7 and starting beacon 7, second_starts is true, so 7's place goes to
  // starting and 5's to other. If neither is the starting beacon, the first member is used.
  const auto& m = s->members();
  // The starting beacon first, whichever of the two members it is.
  const bool second_starts = m[1].address == s->starting_beacons[0];
  const std::optional<tvector_2d> p1 = placed(m[second_starts ? 1 : 0].address);
  const std::optional<tvector_2d> p2 = placed(m[second_starts ? 0 : 1].address);
  if (!p1 || !p2) return false;
  starting = *p1, other = *p2, mirror = s->mirror;
  return true;
}

bool robot_panels_source_on_device_list::awake_robot() {
  trobots_list* list = robots_list();
  return list && list->first_awake_robot();
}

auto_zone_facts robot_panels_source_on_device_list::zone_facts() {
  auto_zone_facts f;
  tsubmaps_list& submaps = main_submaps();
  f.submaps_exist = true;
  f.map_frozen = submaps.map_frozen();
  const tsubmap* s = submaps.selected();
  if (!s) return f;
  f.submap_selected = true;
  f.has_service_points = !s->service_area.empty();
  f.distances_good = submap_distances_good(*s, main_range_matrix());
  f.no_auto_zone = s->no_auto_zone;
  f.mirror = s->mirror;
  const auto& m = s->members();
  f.first_is_starting_beacon = !m.empty() && m[0].address == s->starting_beacons[0];
  // At most four members are given, in list order, so six members yield four entries. A member not
  // on the map keeps its slot as an empty value, which keeps the positions matched to the members.
  for (size_t i = 0; i < std::min<size_t>(m.size(), 4); ++i) f.members.push_back(placed(m[i].address));
  return f;
}

void robot_panels_source_on_device_list::apply_service_zone(const std::vector<tvector_3d>& points) {
  tsubmap* s = main_submaps().selected();
  // An empty set of points leaves the present service area as it was and writes nothing.
  if (!s || points.empty()) return;
  s->service_area = points;
  s->mark_service_area_changed();
  // The area is stored and marked changed before the write starts, so the write is begun with the
  // new points in place. Without device 0 the new area stays in the submap alone.
  if (trobot_vodudoduz_parameters* d0 = device0()) write_submap_params(*d0, 0, true, 1);
}

void robot_panels_source_on_device_list::cancel_service_zone_offer() {
  // The refusal is kept on the submap itself and comes back as no_auto_zone in the next zone
  // facts.
  if (tsubmap* s = main_submaps().selected()) s->no_auto_zone = true;
}

bool robot_panels_source_on_device_list::robot_mode() {
  const trobot_vodudoduz_parameters* d0 = device0();
  return d0 && d0->robot_mode_1_or_2();
}

}  // namespace vz
