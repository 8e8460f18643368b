// The map's top buttons as the program has them: the device list's and the map data's
// answers (robot_panels_for_map), with the robot window's share: the robot edition, the
// window's visibility, the assistant's test program and the robot started from the map.
#include "base/state/build_profile.h"
#include "devices/records/robots_list.h"
#include "map/window/map_window.h"
#include "map/window/map_window_links.h"
#include "map/window/robot_panels_for_map.h"
#include "program/wiring/wiring.h"
#include "robots/control/window/robot_odo_form.h"
#include "robots/program/robot_program_area.h"

namespace vz {

namespace {

class robot_panels_for_program final : public robot_panels_for_map {
 public:
  bool robot_edition() override {
    return dynamic_cast<const tvodudoduz_profile_kubrel2*>(&current_profile()) && robot_control_window();
  }

  // The robot window takes the text as its program and sends it to the robot.
  void upload_program(const std::vector<std::string>& lines) override {
    robot_program_area* program = robot_window_program();
    if (!program) return;
    program->set_memo_lines(lines);
    if (!program->parse_program(robot_program_area::kReportErrors)) return;
    program->apply_program_to_map();
    program->upload_program(false);
  }

  bool robot_window_visible() override {
    const Trobot_odo_form* window = robot_control_window();
    return window && window->isVisible();
  }

  void open_robot_control() override {
    Tvodudoduz_graph_form* form = map_window_form();
    trobots_list* list = robots_list();
    const trobot_vodudoduz_parameters_robot* robot = list ? list->first_awake_robot() : nullptr;
    if (form && robot) form->open_robot_control(robot->radio_address, false);
  }

  void run_robot_program() override {
    const Tvodudoduz_graph_form* form = map_window_form();
    run_robot_window_program(form ? form->controlled_robot() : -1);
  }
};

}  // namespace

void plug_robot_panels(map_window_links& links) {
  static robot_panels_for_program panels;
  links.panels = &panels;
}

}  // namespace vz
