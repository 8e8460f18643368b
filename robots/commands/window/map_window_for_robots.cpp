/*
 * Carries requests from the robot code to the map window's form, its message lists and the map
 * view, and answers questions about what the map shows. Methods built on form_() or view_() fetch
 * the pointer on every call and check it for null, so without a window a command does nothing and
 * a query gives a fallback such as -1, null or false. Items are looked up by device address
 * through item_of(), which also checks the range.
 */
#include "robots/commands/window/map_window_for_robots.h"

#include <QLineEdit>

#include "base/settings/global_params.h"
#include "base/util/mono_clock.h"
#include "devices/links/device_links.h"
#include "map/editors/map_editors.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"

namespace vz {

tmessages_list* map_window_for_robot_window::left_messages() {
  Tvodudoduz_graph_form* form = form_();
  return form ? &form->messages_left() : nullptr;
}

int32_t map_window_for_robot_window::controlled_robot() {
  Tvodudoduz_graph_form* form = form_();
  return form ? form->controlled_robot() : -1;
}

int32_t map_window_for_robot_window::current_robot() { return device_links().map_view->current_robot_number(); }

int32_t map_window_for_robot_commands::controlled_robot() {
  Tvodudoduz_graph_form* form = form_();
  return form ? form->controlled_robot() : -1;
}

// All six flags are copied, not just the pressed ones, so a button let go is cleared in the form
// as well. The copy has to come first: the form's method takes no arguments and has only its own
// inputs to work from.
void map_window_for_robot_commands::manual_motor_control(const held_motion_buttons& held) {
  Tvodudoduz_graph_form* form = form_();
  if (!form) return;
  motion_buttons& b = form->motion_inputs().robot_window_buttons;
  b.left = held.left, b.right = held.right, b.backward = held.backward, b.forward = held.forward;
  b.left90 = held.left90, b.right90 = held.right90;
  form->robot_manual_motor_control();
}

void map_window_for_robot_commands::stop_movement() {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::stop);
}

void map_window_for_robot_commands::zero_imu() {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::zero_imu);
}

void map_window_for_robot_commands::manual_power_changed(int32_t power) {
  Tvodudoduz_graph_form* form = form_();
  if (!form) return;
  if (QLineEdit* box = form->value_edit(Tvodudoduz_graph_form::robot_power_box)) {
    box->setText(QString::number(power));
    // check_value_edit() is not told which box to look at, so the power box has to be tracked
    // before it.
    form->track_value_edit(Tvodudoduz_graph_form::robot_power_box);
    form->check_value_edit(true);
  }
}

tdrawitem_move_points* map_window_for_robot_program::waypoint_editor() {
  trobot_map_view* view = view_();
  return view && view->editors ? view->editors->waypoints.get() : nullptr;
}

tdrawitem_move_points_odo* map_window_for_robot_program::odometry_preview() {
  trobot_map_view* view = view_();
  return view && view->editors ? view->editors->odometry_preview.get() : nullptr;
}

bool map_window_for_robot_program::zones_frozen() { return gparams().zones_frozen; }

// The outputs are written only when the result is true; an unknown address or an item still
// without a fix leaves them untouched. The age is the time since the last fix: a fix at 100.0 read
// at 102.5 gives 2.5.
bool map_window_for_robot_program::robot_position(int32_t robot_address, double& x, double& y, double& age_s) {
  const tdrawitem_ultrasound_beacon_calc* item = item_of(robot_address);
  if (!item || item->no_fix_yet) return false;
  const tvector_3d at = item->map_position();
  x = at.x, y = at.y;
  age_s = mono_now() - item->last_fix_time;
  return true;
}

// Unlike robot_position(), this does not look at no_fix_yet, so an item without a fix is answered
// for too.
bool map_window_for_robot_program::map_item(int32_t address, double& x, double& y, double& heading) {
  const tdrawitem_ultrasound_beacon_calc* item = item_of(address);
  if (!item) return false;
  const tvector_3d at = item->map_position();
  x = at.x, y = at.y, heading = item->heading;
  return true;
}

void map_window_for_robot_program::run_movement_from_start(int32_t argument, std::function<void(bool ok)> done) {
  // The segments the robot reported of its last run are dropped with the next frame.
  if (tdrawitem_move_points_odo* preview = odometry_preview()) preview->program_started();
  Tvodudoduz_graph_form* form = form_();
  const bool ok = form && form->send_robot_movement(robot_movement::run_from_start, argument);
  // Runs before this method returns, and also on failure: without a form it gets false. An empty
  // function is skipped.
  if (done) done(ok);
}

void map_window_for_robot_program::pause_movement() {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::pause);
}

void map_window_for_robot_program::continue_movement(int32_t mode, int32_t value) {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::resume, mode, value);
}

void map_window_for_robot_program::stop_movement() {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::stop);
}

void map_window_for_robot_program::info_message(const std::string& text, int32_t seconds, uint32_t colour) {
  if (Tvodudoduz_graph_form* form = form_()) form->info_messages_list().post_message(&info_slot_, text, seconds, colour);
}

void map_window_for_robot_program::left_message(const std::string& text, int32_t seconds, uint32_t colour) {
  if (Tvodudoduz_graph_form* form = form_()) form->messages_left().post_message(&left_slot_, text, seconds, colour);
}

// The range is tested before the address becomes an array index, so -1 gives null instead of a
// huge size_t. An empty slot gives null as well.
const tdrawitem_ultrasound_beacon_calc* map_window_for_robot_program::item_of(int32_t address) const {
  trobot_map_view* view = view_();
  return view && address >= 0 && address <= 255 ? view->item_by_address[size_t(address)] : nullptr;
}

}  // namespace vz
