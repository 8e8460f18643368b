// The pictures of mobile beacons: one store of the devices' picture settings, the editor
// made with the map, the device files read for every device record, and the popup's
// "Setup icon" item opening the editor for the device and its paired beacon. The map's
// commands of the program are made here too, with their share of the robots area (the
// robot window's "Manual" box, the robot payload's manual power and reset time).
#include "base/util/mono_clock.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/robots_list.h"
#include "map/layers/rovik_pictures_layer.h"
#include "map/tools/rovik_pictures_on_devices.h"
#include "map/view/map_view.h"
#include "map/window/list_map_commands.h"
#include "program/wiring/wiring.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

namespace {

rovik_pictures_on_devices& pictures() {
  static rovik_pictures_on_devices on_devices(&robots_list, &current_map_view);
  return on_devices;
}

class picture_map_commands : public list_map_commands {
 public:
  using list_map_commands::list_map_commands;
  void popup_command(int32_t address, popup_item item) override {
    if (item == popup_item::rovik_image)
      pictures().open_editor_for(address);
    else if (item == popup_item::beacon_mismatch)
      show_parameter_mismatch(address);
    else
      list_map_commands::popup_command(address, item);
  }
  // The robot window's "Manual" box decides whether the map's manual driving is assisted.
  bool manual_box() override { return robot_window_manual_box(); }
  // A device driven through a robot payload handler passes the manual power on to the
  // robot record of its address, whose robot parameters are then written.
  void set_robot_power(int32_t address, int32_t power) override {
    list_map_commands::set_robot_power(address, power);
    trobot_vodudoduz_parameters* d = robot_payload_device(address);
    trobot_vodudoduz_parameters_robot* robot = d ? robots_list()->robot_by_address(address) : nullptr;
    if (!robot || !d->rows.left_motor_power || !robot->rows.left_motor_power) return;
    robot->rows.left_motor_power->set_value(d->rows.left_motor_power->value());
    write_robot_params(*robot);
  }
  // The robot handler notes the reset: the robot's silence after it is watched.
  void reset_robot(int32_t controlled, int32_t power, bool lidars) override {
    if (trobot_vodudoduz_parameters* d = lidars ? nullptr : robot_payload_device(controlled))
      static_cast<tuser_payload_robot&>(*d->user_payload).set_reset_time(mono_now());
    list_map_commands::reset_robot(controlled, power, lidars);
  }

 private:
  static trobot_vodudoduz_parameters* robot_payload_device(int32_t address) {
    trobots_list* list = robots_list();
    trobot_vodudoduz_parameters* d = list && address >= 0 ? list->device_by_address(address) : nullptr;
    return d && dynamic_cast<tuser_payload_robot*>(d->user_payload.get()) ? d : nullptr;
  }
};

}  // namespace

void plug_rovik_pictures(map_view_links& links) {
  static rovik_pictures_for_view for_view(pictures().store());
  links.rovik_pictures = &for_view;
  pictures().read_device_pictures();
}

list_map_commands& map_commands_with_pictures(map_position_rules& positions) {
  static picture_map_commands commands(positions);
  return commands;
}

}  // namespace vz
