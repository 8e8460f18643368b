/*
 * Turns requests from the map and the main menu into calls on the robot window, its program piece
 * and the map form. Each method fetches what it needs through the getters and gives up quietly if
 * a required part is null. A run takes its robot from the map form and goes through run_program,
 * which sets the window's robot before starting.
 */
#include "robots/links/robot_panels_source_on_robot_window.h"

#include "devices/records/robots_list.h"
#include "map/window/map_window.h"
#include "robots/control/robot_control_links.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/program/robot_program_area.h"

namespace vz {

bool robot_panels_source_on_robot_window::robot_edition() {
  return dynamic_cast<const tvodudoduz_profile_kubrel2*>(&profile_()) && window_();
}

void robot_panels_source_on_robot_window::upload_program(const std::vector<std::string>& lines) {
  robot_program_area* program = program_();
  if (!program) return;
  program->set_memo_lines(lines);
  // The order matters: the lines are set before they are parsed, and a failed parse returns here,
  // before the map or the upload gets the program.
  if (!program->parse_program(robot_program_area::kReportErrors)) return;
  program->apply_program_to_map();
  program->upload_program(false);
}

bool robot_panels_source_on_robot_window::robot_window_visible() {
  const Trobot_odo_form* window = window_();
  return window && window->isVisible();
}

void robot_panels_source_on_robot_window::open_robot_control() {
  Tvodudoduz_graph_form* form = form_();
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters_robot* robot = list ? list->first_awake_robot() : nullptr;
  if (form && robot) form->open_robot_control(robot->radio_address, false);
}

void robot_panels_source_on_robot_window::run_robot_program() {
  const Tvodudoduz_graph_form* form = form_();
  // Without a form this passes -1, so the program runs on the robot the window already has.
  run_program(form ? form->controlled_robot() : -1);
}

bool robot_panels_source_on_robot_window::run_program(int32_t address) {
  robot_program_area* program = program_();
  Trobot_odo_form* window = window_();
  if (!program || !window) return false;
  if (address >= 0) window->set_robot(address);
  program->run_program();
  return true;
}

void robot_panels_source_on_robot_window::open_from_menu() {
  Trobot_odo_form* window = window_();
  if (!window) return;
  // The map takes the first active robot when it controls none.
  if (Tvodudoduz_graph_form* form = form_()) form->select_first_robot();
  // The map window binds the window to the robot it controls; the window shows that one.
  const int32_t controlled = robot_control_links().map->controlled_robot();
  // set_robot is skipped when the map controls no robot (-1) or the window already has that one:
  // with 12 controlled and 12 in the window nothing is rebound.
  if (controlled >= 0 && controlled != window->robot_address()) window->set_robot(controlled);
  window->open_robot_panel(false, false, false);
}

}  // namespace vz
