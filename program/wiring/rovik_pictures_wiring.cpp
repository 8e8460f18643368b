// The pictures of mobile beacons: one store of the devices' picture settings, the editor
// made with the map, the device files read for every device record, and the popup's
// "Setup icon" item opening the editor for the device and its paired beacon. The map's
// commands of the program are made here too, with their share of the robots area (the
// robot window's "Manual" box, the robot payload's manual power and reset time).
#include "devices/records/robots_list.h"
#include "map/layers/rovik_pictures_layer.h"
#include "map/tools/rovik_pictures_on_devices.h"
#include "map/view/map_view.h"
#include "map/links/map_device_commands_on_device_list.h"
#include "program/wiring/wiring.h"
#include "robots/links/map_device_commands_on_robot_payloads.h"

namespace vz {

namespace {

rovik_pictures_on_devices& pictures() {
  static rovik_pictures_on_devices on_devices(&robots_list, &current_map_view);
  return on_devices;
}

}  // namespace

void plug_rovik_pictures(map_view_links& links) {
  static map_rovik_pictures_on_picture_store for_view(pictures().store());
  links.rovik_pictures = &for_view;
  pictures().read_device_pictures();
}

map_device_commands_on_device_list& map_commands_with_pictures(map_position_rules& positions) {
  static map_device_commands_on_robot_payloads commands(positions, &robot_window_manual_box);
  commands.open_picture_editor = [](int32_t address) { pictures().open_editor_for(address); };
  commands.open_mismatch_window = &show_parameter_mismatch;
  return commands;
}

}  // namespace vz
