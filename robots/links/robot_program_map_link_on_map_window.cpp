/*
 * Gives the program piece two ways to the map. Reads go through the view: its editors, and the
 * device items that item_of finds for both place queries. Commands and messages go through the
 * form. The movement commands all end in send_robot_movement with different arguments, and only
 * the run from start hands the result back.
 */
#include "robots/links/robot_program_map_link_on_map_window.h"

#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "map/editors/map_editors.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"

namespace vz {

tdrawitem_move_points* robot_program_map_link_on_map_window::waypoint_editor() {
  trobot_map_view* view = view_();
  // The view and its editors are tested separately, as either may be null. get() only lends the
  // pointer: ownership stays with the editors.
  return view && view->editors ? view->editors->waypoints.get() : nullptr;
}

tdrawitem_move_points_odo* robot_program_map_link_on_map_window::odometry_preview() {
  trobot_map_view* view = view_();
  return view && view->editors ? view->editors->odometry_preview.get() : nullptr;
}

bool robot_program_map_link_on_map_window::zones_frozen() { return gparams().zones_frozen; }

bool robot_program_map_link_on_map_window::robot_position(int32_t robot_address, double& x, double& y,
                                                          double& age_s) {
  const tdrawitem_ultrasound_beacon_calc* item = item_of(robot_address);
  // On false the three outputs are left untouched, so the caller has to check the result before
  // using them.
  if (!item || item->no_fix_yet) return false;
  const tvector_3d at = item->map_position();
  x = at.x, y = at.y;
  age_s = mono_now() - item->last_fix_time;
  return true;
}

bool robot_program_map_link_on_map_window::map_item(int32_t address, double& x, double& y, double& heading) {
  // Unlike robot_position, this accepts an item that has had no fix, so success alone does not
  // show that the device has been located.
  const tdrawitem_ultrasound_beacon_calc* item = item_of(address);
  if (!item) return false;
  const tvector_3d at = item->map_position();
  x = at.x, y = at.y, heading = item->heading;
  return true;
}

void robot_program_map_link_on_map_window::run_movement_from_start(int32_t argument,
                                                                   std::function<void(bool ok)> done) {
  // The segments the robot reported of its last run are dropped with the next frame.
  if (tdrawitem_move_points_odo* preview = odometry_preview()) preview->program_started();
  Tvodudoduz_graph_form* form = form_();
  // Without a form the second half is not evaluated and ok is false. A non-empty done is called
  // once, before this method returns, so it tells how the send call answered and not that the
  // robot has finished its run.
  const bool ok = form && form->send_robot_movement(robot_movement::run_from_start, argument);
  if (done) done(ok);
}

void robot_program_map_link_on_map_window::pause_movement() {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::pause);
}

void robot_program_map_link_on_map_window::continue_movement(int32_t mode, int32_t value) {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::resume, mode, value);
}

void robot_program_map_link_on_map_window::stop_movement() {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::stop);
}

void robot_program_map_link_on_map_window::info_message(const std::string& text, int32_t seconds,
                                                        uint32_t colour) {
  // The slot is a member passed by address, so successive texts use the same slot; the left
  // messages have one of their own.
  if (Tvodudoduz_graph_form* form = form_())
    form->info_messages_list().post_message(&info_slot_, text, seconds, colour);
}

void robot_program_map_link_on_map_window::left_message(const std::string& text, int32_t seconds,
                                                        uint32_t colour) {
  if (Tvodudoduz_graph_form* form = form_())
    form->messages_left().post_message(&left_slot_, text, seconds, colour);
}

const tdrawitem_ultrasound_beacon_calc* robot_program_map_link_on_map_window::item_of(int32_t address) const {
  trobot_map_view* view = view_();
  // The range is tested before the index is used: 0 and 255 are looked up, while -1 and 256 give
  // null, which callers treat like an empty entry.
  return view && address >= 0 && address <= 255 ? view->item_by_address[size_t(address)] : nullptr;
}

}  // namespace vz
