/*
 * Fills the toolbar's facts from the global settings and the device list, and carries presses back
 * to them. Reading runs through view_facts; a press runs through switch_cell, which changes a
 * setting or a row first and then writes the settings file or hands the changed record to
 * write_router_params or write_robot_params. For the look of the map the settings decide and the
 * rows only mirror them, so those switches work without a device list. The list and the view come
 * from the stored functions and may be null. The one state kept between calls is the chosen dot
 * index.
 */
#include "map/links/map_toolbar_links_on_settings.h"

#include <initializer_list>
#include <string>

#include "app/shell/control_handover.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"
#include "devices/records/location_update.h"
#include "devices/records/robots_list.h"
#include "live/log/csv_log.h"
#include "map/control/robot_demo.h"
#include "map/data/floors_model.h"
#include "map/data/map_project_file.h"
#include "map/layers/floor_plan_layer.h"
#include "map/engine/repaint_request.h"
#include "map/view/map_view.h"
#include "tessaro.h"

namespace vz {

namespace {

// The sound rows of a robot record that has them; false for one without.
bool sound_of(const trobot_vodudoduz_parameters& r, robot_sound& out) {
  // All four rows have to exist, because each is dereferenced below and robots_sound_switch sets
  // them after no other check than this one. On false, out keeps what it held.
  const tdevice_rows& rows = r.rows;
  if (!rows.sound || !rows.sound_of_motors_power || !rows.sound_of_regular_beeps || !rows.sound_of_alarms) return false;
  // The values go in by position, so their order has to follow the members of robot_sound: group,
  // motors, beeps, alarms.
  out = {rows.sound->checked(), rows.sound_of_motors_power->is_enabled(), rows.sound_of_regular_beeps->is_enabled(),
         rows.sound_of_alarms->is_enabled()};
  return true;
}

// A switch of the map's look: the setting the map draws by, and the device list's row
// that shows it, both take the new value; the settings file is written.
void set_switch(bool global_params::*key, tvodudoduz_parameter_enabling* row, bool on) {
  // The setting is named by a pointer to member, so one helper serves several switches. It is
  // changed before the file is written, and a missing row does not hold it back.
  gparams().*key = on;
  if (row) row->set_enabled(on);
  write_settings_file();
}

}  // namespace

const std::array<track_dot_choice, 7>& track_dot_choices() {
  // Built at the first call and kept, so the returned reference stays valid. The position in this
  // table is the index that dot_sizes lists and select_dot_size takes; index 0 is also the
  // starting value of dot_index_, so reordering the entries changes what an index means.
  static const std::array<track_dot_choice, 7> choices{{{"Dot 5 px", 0, false},
                                                         {"5 cm", 0.05, false},
                                                         {"10 cm", 0.1, false},
                                                         {"25 cm", 0.25, false},
                                                         {"50 cm", 0.5, false},
                                                         {"100 cm", 1, false},
                                                         {"square 20 cm", 0.2, true}}};
  return choices;
}

map_toolbar_links_on_settings::map_toolbar_links_on_settings(trobots_list* (*list)(),
                                                             trobot_map_view* (*view)())
    : list_(list), view_(view) {}

bool map_toolbar_links_on_settings::handover_active() { return control_handover_active(); }
void map_toolbar_links_on_settings::handover_press() { control_button_press(); }
std::string map_toolbar_links_on_settings::handover_hint() { return control_button_hint(); }

void map_toolbar_links_on_settings::view_facts(toolbar_facts& f) {
  const global_params& g = gparams();
  f.beacons_on = g.stat_beacons_visible;
  f.grid_on = g.map_grid_visible;
  f.axes_on = g.map_axes_visible;
  f.angle_on = g.paired_beacon_angle_visible2;
  f.beacons_view = g.beacons_view_mode;
  f.robots_view = g.robots_view_mode;
  f.handover_caption = control_button_caption();
  f.handover_state = control_button_look();
  f.floors_exist = true;  // the floors list lives as long as the program
  // A current floor plan without a layer counts as not shown.
  const tfloorplan_item* plan = floors_list().current_floorplan();
  f.floor_plan_shown = plan && plan->layer() && plan->layer()->shown;
  trobots_list* list = list_();
  // Everything above comes from the settings or the program itself. Without a list the zone and
  // sound facts keep the values the caller passed in.
  if (!list) return;
  if (list->list_rows().zones_visible) f.service_zones_on = list->list_rows().zones_visible->is_enabled();
  // The first active robot speaks for all of them. If it lacks sound rows, active_robot is still
  // set while the four switch facts stay as they came.
  if (trobot_vodudoduz_parameters_robot* r = list->first_active_robot()) {
    robot_sound s;
    f.sound.active_robot = true;
    if (sound_of(*r, s)) {
      f.sound.sound_group_on = s.group;
      f.sound.alarm_on = s.alarms;
      f.sound.beep_on = s.beeps;
      f.sound.motors_power_on = s.motors;
    }
  }
}

void map_toolbar_links_on_settings::switch_cell(toolbar_cell c) {
  global_params& g = gparams();
  trobots_list* list = list_();
  // Null without a list; the cases below test it before they touch a row.
  tlist_rows* rows = list ? &list->list_rows() : nullptr;
  using C = toolbar_cell;
  switch (c) {
    case C::beacons:
      // The new value is the opposite of the setting, not of the row, so a row that had drifted
      // from the setting is brought back in line by the press.
      set_switch(&global_params::stat_beacons_visible, rows ? rows->beacons_visible : nullptr, !g.stat_beacons_visible);
      break;
    case C::grid:
      set_switch(&global_params::map_grid_visible, rows ? rows->grid_visible : nullptr, !g.map_grid_visible);
      break;
    case C::axes:
      set_switch(&global_params::map_axes_visible, rows ? rows->axes_visible : nullptr, !g.map_axes_visible);
      break;
    case C::angle:
      set_switch(&global_params::paired_beacon_angle_visible2, rows ? rows->pair_angle_visible : nullptr,
                 !g.paired_beacon_angle_visible2);
      break;
    case C::beacons_view: {
      // A mode out of range steps to 0, as from the last one.
      const int32_t next = g.beacons_view_mode >= 0 && g.beacons_view_mode < 5 ? g.beacons_view_mode + 1 : 0;
      // Six modes, 0 to 5: 4 steps to 5, 5 steps to 0, and a stray -1 or 9 also gives 0. The
      // setting moves on even when no row mirrors it.
      g.beacons_view_mode = next;
      if (rows && rows->beacons_view) rows->beacons_view->set_value(next);
      write_settings_file();
      break;
    }
    case C::robots_view:
      // Four modes, 0 to 3, with the same wrap: 2 steps to 3 and 3 to 0. No row of the list
      // follows this one.
      g.robots_view_mode = g.robots_view_mode >= 0 && g.robots_view_mode < 3 ? g.robots_view_mode + 1 : 0;
      write_settings_file();
      break;
    case C::service_zones: {
      // The service zones are shown by the modem's row; without a modem nothing changes.
      trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
      // A device 0 can only have come from a list, so rows is not null once d0 has passed the
      // test.
      if (!d0 || !device_type_is_modem(d0->type_code) || !rows->zones_visible) break;
      rows->zones_visible->set_enabled(!rows->zones_visible->is_enabled());
      // The call gets the record and not the new value, so the row has to be switched before it.
      write_router_params(*d0, false, false);
      break;
    }
    case C::floor_plan:
      // The floor plan of the current floor, else the one floor plan shown; none when
      // several show one.
      if (tfloorplan_item* plan = floors_list().current_floorplan(); plan && plan->layer()) {
        plan->layer()->shown = !plan->layer()->shown;
        write_settings_file();
        request_map_repaint();
      }
      break;
    case C::robots_sound: robots_sound_switch(); break;
    case C::new_log:
      // What the cache holds goes to the old file before the new one opens.
      csv_log().stream_cache.write_out_all();
      csv_log().stream_log.new_file();
      // The map project is saved beside the new log.
      map_saver().save_map(false, "", 0);
      request_map_repaint();
      break;
    default: break;
  }
}

void map_toolbar_links_on_settings::realtime_player_switched(bool on) {
  trobots_list* list = list_();
  if (!list) return;
  tlist_rows& r = list->list_rows();
  // These three are dereferenced without a further test, so nothing changes unless all are there.
  // The other player rows may be missing one by one.
  if (!r.player1_on || !r.player2_on || !r.player2_auto) return;
  r.player1_on->set_enabled(on);
  // Worked out after player 1 has its new state, from that state and the two switches of player 2
  // as they stand; only the read-only marks follow from it, not the rows' values.
  const player_rows_access ro = player_rows_read_only(on, r.player2_on->is_enabled(), r.player2_auto->is_enabled());
  const auto set = [](bool read_only, std::initializer_list<tvodudoduz_parameter*> rows) {
    for (tvodudoduz_parameter* row : rows)
      if (row) row->set_read_only(read_only);
  };
  set(ro.first_rows, {r.player1_forward, r.player1_backward, r.player_direction, r.player_raw_track, r.player2_on});
  set(ro.auto_and_tmin, {r.player2_auto, r.player2_min_time});
  set(ro.second_direction, {r.player2_forward, r.player2_backward});
  set(ro.curve_rows, {r.player2_colored, r.player2_sigmoid, r.player2_jump_filter});
}

void map_toolbar_links_on_settings::robots_sound_switch() {
  trobots_list* list = list_();
  if (!list) return;
  trobot_vodudoduz_parameters_robot* first = list->first_active_robot();
  if (!first) return;
  robot_sound now;
  // A first robot without sound rows passes null, and robot_sound_level then decides where the
  // cycle starts.
  const int level = robot_sound_level(sound_of(*first, now) ? &now : nullptr);
  // Five levels in a ring: 1 goes to 2, and 4 goes to 0. The step is taken once, from the first
  // active robot, and then given to the others, so robots at different levels come into step.
  const robot_sound next = robot_sound_of_level((level + 1) % 5);
  for (int a = 1; a <= trobots_list::kRobotCount; ++a) {
    trobot_vodudoduz_parameters_robot* r = list->robot_record(a);
    robot_sound ignored;
    // Only the result of sound_of matters here: it proves that the four rows set below exist.
    if (!r || !r->active || !sound_of(*r, ignored)) continue;
    tdevice_rows& rows = r->rows;
    rows.sound->set_checked(next.group);
    rows.sound_of_motors_power->set_enabled(next.motors);
    rows.sound_of_regular_beeps->set_enabled(next.beeps);
    rows.sound_of_alarms->set_enabled(next.alarms);
    // Written once per robot, after all four rows hold the new level.
    write_robot_params(*r);
  }
}

std::vector<std::string> map_toolbar_links_on_settings::dot_sizes() {
  std::vector<std::string> out;
  for (const track_dot_choice& c : track_dot_choices()) out.emplace_back(c.caption);
  return out;
}

void map_toolbar_links_on_settings::select_dot_size(int index) {
  // Checked before the index is stored, so dot_index_ is always a valid position in the table.
  if (index < 0 || index >= int(track_dot_choices().size())) return;
  dot_index_ = index;
  const track_dot_choice& c = track_dot_choices()[size_t(index)];
  // The choice is remembered even without a view, but only paths that exist now receive the size
  // and shape.
  if (trobot_map_view* view = view_()) {
    for (int i = 0; i < trobot_map_view::kDotPaths; ++i) {
      if (tdrawitem_dotted_path* path = view->track_path(i)) {
        path->toolbar_dot_size = c.diameter_m;
        path->square_dots = c.square;
      }
    }
  }
  // The modem draws its own dots by the same choice.
  trobots_list* list = list_();
  if (trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr) write_router_params(*d0, false, false);
}

int map_toolbar_links_on_settings::location_update_mode() {
  trobots_list* list = list_();
  // The vz:: is needed: inside the class the bare name finds this method, which takes no list.
  // Without a list the answer is -1.
  return list ? vz::location_update_mode(*list) : -1;
}

void map_toolbar_links_on_settings::update_location_manual() {
  if (trobots_list* list = list_()) request_location_update(*list);
}

}  // namespace vz
