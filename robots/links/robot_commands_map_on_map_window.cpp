/*
 * Each command asks the getter for the map form and does nothing when it returns null; the
 * controlled robot is then -1. Driving, stop and IMU zeroing end in a call on the form, while a
 * power change is entered through the form's own edit box.
 */
#include "robots/links/robot_commands_map_on_map_window.h"

#include <QLineEdit>

#include "map/window/map_window.h"

namespace vz {

int32_t robot_commands_map_on_map_window::controlled_robot() {
  Tvodudoduz_graph_form* form = form_();
  return form ? form->controlled_robot() : -1;
}

void robot_commands_map_on_map_window::manual_motor_control(const held_motion_buttons& held) {
  Tvodudoduz_graph_form* form = form_();
  if (!form) return;
  // The reference makes the held states land in the form's own buttons, which have to be filled
  // before the motor control call. All six are written each time, so a released button is cleared
  // too.
  motion_buttons& b = form->motion_inputs().robot_window_buttons;
  b.left = held.left, b.right = held.right, b.backward = held.backward, b.forward = held.forward;
  b.left90 = held.left90, b.right90 = held.right90;
  form->robot_manual_motor_control();
}

void robot_commands_map_on_map_window::stop_movement() {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::stop);
}

void robot_commands_map_on_map_window::zero_imu() {
  if (Tvodudoduz_graph_form* form = form_()) form->send_robot_movement(robot_movement::zero_imu);
}

void robot_commands_map_on_map_window::manual_power_changed(int32_t power) {
  Tvodudoduz_graph_form* form = form_();
  if (!form) return;
  if (QLineEdit* box = form->value_edit(Tvodudoduz_graph_form::robot_power_box)) {
    box->setText(QString::number(power));
    form->track_value_edit(Tvodudoduz_graph_form::robot_power_box);
    form->check_value_edit(true);
  }
}

}  // namespace vz
