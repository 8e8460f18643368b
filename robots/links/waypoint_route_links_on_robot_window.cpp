/*
 * Serves waypoint editing on the map from the map form, the view, the robot window and its program
 * piece. Commands are passed on when their target exists, and queries otherwise answer false or
 * empty. Route edits go to the program piece, while the route and marker queries read the movement
 * programs' current paths directly. Those paths are in centimetres; the routes given out are in
 * metres.
 */
#include "robots/links/waypoint_route_links_on_robot_window.h"

#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "map/data/map_state_history.h"
#include "map/data/submap_model.h"
#include "map/editors/map_editors.h"
#include "map/view/map_view.h"
#include "map/window/map_point_popup.h"
#include "map/window/map_window.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/motion/movement_program.h"
#include "robots/motion/waypoint_language.h"
#include "robots/program/robot_program_area.h"

namespace vz {

namespace {

// The robots view mode from which robots are hidden on the map.
constexpr int32_t kRobotsHidden = 3;

}  // namespace

bool waypoint_route_links_on_robot_window::robot_window_exists() { return window_() != nullptr; }

bool waypoint_route_links_on_robot_window::route_editable() {
  const global_params& g = gparams();
  // Modes from 3 up hide the robots and block route editing with them; mode 2 with visible
  // waypoints goes on to the modem check.
  if (!g.waypoints_visible_b || g.robots_view_mode >= kRobotsHidden) return false;
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // The settings are not enough by themselves: device 0 must exist and be an active modem.
  return d0 && d0->is_active_modem();
}

bool waypoint_route_links_on_robot_window::frozen() { return gparams().zones_frozen; }

bool waypoint_route_links_on_robot_window::shift_pressed() { return form && form->shift_pressed(); }

bool waypoint_route_links_on_robot_window::ctrl_pressed() { return form && form->ctrl_pressed(); }

bool waypoint_route_links_on_robot_window::snap_to_grid() {
  Trobot_odo_form* w = window_();
  return w && w->snap_to_grid();
}

void waypoint_route_links_on_robot_window::show_notice(const std::string& text, int seconds, color_t colour,
                                                       int size) {
  if (form) form->show_notice(text, seconds, colour, size);
}

void waypoint_route_links_on_robot_window::deselect_submap() {
  tsubmaps_list& submaps = main_submaps();
  if (submaps.selected()) submaps.deselect_submap();
}

// The waypoint menu is the map window's popup on the pressed waypoint.
void waypoint_route_links_on_robot_window::open_waypoint_popup(int index) {
  // The editor is dereferenced for the popup, so each step on the way to it is tested first.
  if (form && view && view->editors && view->editors->waypoints)
    form->set_point_popup(waypoint_popup(*view->editors->waypoints, index));
}

void waypoint_route_links_on_robot_window::refresh_robot_window() {
  if (Trobot_odo_form* w = window_()) w->update();
}

void waypoint_route_links_on_robot_window::select_waypoint(int index, double x, double y) {
  // The time goes with the selection, and selection() asks with the same clock, so the piece can
  // compare the two.
  if (robot_program_area* p = program_()) p->select_waypoint_from_map(index, x, y, mono_now());
}

waypoint_selection waypoint_route_links_on_robot_window::selection() {
  robot_program_area* p = program_();
  return p ? p->waypoint_selection_at(mono_now()) : waypoint_selection{};
}

void waypoint_route_links_on_robot_window::show_program(int flag) {
  if (robot_program_area* p = program_()) p->show_program(flag != 0);
}

void waypoint_route_links_on_robot_window::schedule_path_upload() {
  if (robot_program_area* p = program_()) p->schedule_path_upload();
}

void waypoint_route_links_on_robot_window::upload_program() {
  if (robot_program_area* p = program_()) p->upload_program(false);
}

void waypoint_route_links_on_robot_window::record_path_snapshot() {
  map_state_history().record_path_snapshot();
}

// After a drag the snapshot waits a second, so one drag is one entry.
void waypoint_route_links_on_robot_window::delay_next_snapshot() {
  map_state_history().path_snapshot_due = mono_now() + 1;
}

bool waypoint_route_links_on_robot_window::path_loops() {
  Trobot_odo_form* w = window_();
  return w && w->run_forever();
}

bool waypoint_route_links_on_robot_window::mouse_position(int& x, int& y) {
  return form && form->mouse_position(x, y);
}

std::vector<std::vector<tvector_3d>> waypoint_route_links_on_robot_window::other_routes() {
  std::vector<std::vector<tvector_3d>> routes;
  trobots_list* list = robots_list();
  if (!list) return routes;
  robot_program_area* shown = program_();
  // -1 matches no robot number in the loop, so without a window or a program piece no robot is
  // left out as the shown one.
  const int32_t shown_robot = shown && window_() ? shown->robot_address() : -1;
  const trobot_vodudoduz_parameters* selected = list->selected_device();
  // Robot numbers start at 1 and kRobotCount itself is included.
  for (int r = 1; r <= trobots_list::kRobotCount; ++r) {
    const trobot_vodudoduz_parameters_robot* robot = list->robot_record(r);
    // Left out are sleeping robots, the robot shown in the window and the selected device, whose
    // routes are not counted among the others.
    if (!robot || !robot->is_awake() || r == shown_robot || robot == selected) continue;
    tmovement_program* program = existing_movement_program(r);
    const tmovement_path* path = program ? program->paths.current_path() : nullptr;
    // A robot without a program or a current path adds nothing to the result.
    if (!path) continue;
    std::vector<tvector_3d> route;
    // Only move points shape the route; items of other kinds are passed over. Dividing by 100.0
    // keeps the fraction, so an x of 250 cm becomes 2.5 m.
    for (const tmove_program_item& item : path->items)
      if (item.kind == kMovePoint) route.push_back({item.x / 100.0, item.y / 100.0, item.z / 100.0});
    // A path without move points gives no entry, so callers get no empty routes. The move hands
    // the points over without copying them.
    if (!route.empty()) routes.push_back(std::move(route));
  }
  return routes;
}

bool waypoint_route_links_on_robot_window::path_marker_at(int x_cm, int y_cm, int& link) {
  // The window is asked first, and the program getter is not called without it.
  robot_program_area* p = window_() ? program_() : nullptr;
  tmovement_program* program = p ? p->movement_program() : nullptr;
  const tmovement_path* path = program ? program->paths.current_path() : nullptr;
  tmove_program_item item{};
  // link is written only when a waypoint is found; on false the caller's value stays as it was.
  if (!path || !find_waypoint_at(path->items, x_cm, y_cm, item)) return false;
  link = button_index(item);
  return true;
}

bool waypoint_route_links_on_robot_window::demo_shown(bool& stopped, bool& at_start) {
  // Without an active demo both outputs keep their old values, so they mean something only when
  // the answer is true.
  if (!form || !form->robot_demo().active) return false;
  // A demo can be active and stopped at once: state 0 is reported as stopped while the answer is
  // still true.
  stopped = form->robot_demo().state == 0;
  at_start = form->robot_demo().at_start_point;
  return true;
}

void waypoint_route_links_on_robot_window::save_path() {
  if (robot_program_area* p = window_() ? program_() : nullptr) p->save_program();
}

bool waypoint_route_links_on_robot_window::any_robot_active() {
  trobots_list* list = robots_list();
  return list && list->first_active_robot() != nullptr;
}

void waypoint_route_links_on_robot_window::odometry_origin(double& x_cm, double& y_cm, double& angle_deg) {
  // The outputs are zeroed first, so without a program piece the caller gets the origin 0, 0 at 0
  // degrees and not leftover values.
  x_cm = y_cm = angle_deg = 0;
  if (robot_program_area* p = program_()) p->preview_origin(x_cm, y_cm, angle_deg);
}

}  // namespace vz
