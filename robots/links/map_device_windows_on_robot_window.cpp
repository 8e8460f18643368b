#include "robots/links/map_device_windows_on_robot_window.h"

#include "robots/commands/window/robot_commands_panel.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/program/robot_program_area.h"

namespace vz {

// A negative address names no robot; the window keeps the one it shows (binding it again
// would tell every piece of the window once more).
void map_device_windows_on_robot_window::robot_controlled(int32_t address) {
  Trobot_odo_form* window = get_.window ? get_.window() : nullptr;
  if (window && address >= 0 && address != window->robot_address()) window->set_robot(address);
}

// The robot window takes the robot and runs its "Clear all path".
void map_device_windows_on_robot_window::clear_robot_path(int32_t address) {
  robot_controlled(address);
  if (robot_program_area* program = get_.program ? get_.program() : nullptr) program->clear_path();
}

bool map_device_windows_on_robot_window::run_robot_program(int32_t address) {
  return get_.run_program && get_.run_program(address);
}

void map_device_windows_on_robot_window::open_robot_panel() {
  if (Trobot_odo_form* window = get_.window ? get_.window() : nullptr)
    window->open_robot_panel(false, false, false);
}

void map_device_windows_on_robot_window::show_robot_power(int32_t power) {
  if (robot_commands_panel* commands = get_.commands ? get_.commands() : nullptr)
    commands->show_manual_power(power);
}

void map_device_windows_on_robot_window::show_robot_parameters() {
  if (Trobot_odo_form* window = get_.window ? get_.window() : nullptr) window->show_robot_parameters();
}

bool map_device_windows_on_robot_window::robot_window_stop() {
  if (!get_.window || !get_.window()) return false;
  robot_control_links().run_buttons->stop_clicked();
  return true;
}

}  // namespace vz
