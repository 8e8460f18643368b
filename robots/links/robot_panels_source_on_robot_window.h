// The robot control window as the map and the main menu reach it. On top of the device
// list's and the map data's answers for the map's top buttons: the robot edition (the
// robots build with its robot window made), the program the first-start assistant hands
// over (taken as the window's program, uploaded only when it reads, after the map shows
// it), the window's visibility, the first awake robot opened for control and the
// controlled robot's program run. The main menu's "Robot control" item shows the robot the
// map controls, the map taking the first active robot when it controls none. The window,
// its program piece, the map window and the device list are looked up at every call: none
// of them may exist yet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/state/build_profile.h"
#include "map/links/robot_panels_source_on_device_list.h"
#include "map/window/map_window_answers.h"

namespace vz {

class Trobot_odo_form;
class robot_program_area;
class trobots_list;

class robot_panels_source_on_robot_window final : public robot_panels_source_on_device_list {
 public:
  using window_getter = Trobot_odo_form* (*)();
  // The window's program piece; nullptr while there is no window.
  using program_getter = robot_program_area* (*)();
  using profile_getter = tvodudoduz_profile& (*)();

  robot_panels_source_on_robot_window(window_getter window, program_getter program, map_form_getter form,
                                      trobots_list* (*list)(), profile_getter profile = &current_profile)
      : window_(window), program_(program), form_(form), list_(list), profile_(profile) {}

  bool robot_edition() override;
  void upload_program(const std::vector<std::string>& lines) override;
  bool robot_window_visible() override;
  void open_robot_control() override;
  void run_robot_program() override;

  // The window takes the robot at the address (kept when negative) and runs its program;
  // false without the window.
  bool run_program(int32_t address);
  // The main menu's "Robot control" item.
  void open_from_menu();

 private:
  window_getter window_;
  program_getter program_;
  map_form_getter form_;
  trobots_list* (*list_)();
  profile_getter profile_;
};

}  // namespace vz
