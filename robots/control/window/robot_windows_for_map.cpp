#include "robots/control/window/robot_windows_for_map.h"

#include "robots/commands/window/robot_commands_panel.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/program/robot_program_area.h"

namespace vz {

// A negative address names no robot; the window keeps the one it shows (binding it again
// would tell every piece of the window once more).
void robot_windows_for_map::robot_controlled(int32_t address) {
  Trobot_odo_form* window = get_.window ? get_.window() : nullptr;
  if (window && address >= 0 && address != window->robot_address()) window->set_robot(address);
}

// The robot window takes the robot and runs its "Clear all path".
void robot_windows_for_map::clear_robot_path(int32_t address) {
  robot_controlled(address);
  if (robot_program_area* program = get_.program ? get_.program() : nullptr) program->clear_path();
}

bool robot_windows_for_map::run_robot_program(int32_t address) {
  return get_.run_program && get_.run_program(address);
}

void robot_windows_for_map::open_robot_panel() {
  if (Trobot_odo_form* window = get_.window ? get_.window() : nullptr) window->open_robot_panel(false, false, false);
}

void robot_windows_for_map::show_robot_power(int32_t power) {
  if (robot_commands_panel* commands = get_.commands ? get_.commands() : nullptr) commands->show_manual_power(power);
}

void robot_windows_for_map::show_robot_parameters() {
  if (Trobot_odo_form* window = get_.window ? get_.window() : nullptr) window->show_robot_parameters();
}

bool robot_windows_for_map::robot_window_stop() {
  if (!get_.window || !get_.window()) return false;
  robot_control_links().run_buttons->stop_clicked();
  return true;
}

}  // namespace vz
