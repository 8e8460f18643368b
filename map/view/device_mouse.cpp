// Presses on a device item: on its icon, on one of its per-submap positions or on the drawn
// body of the robot it rides on. A press selects the device, starts a drag of the beacon,
// picks beacons for the map window, opens the device's popup menu, or selects the robot.
#include <cmath>

#include "map/view/device_item.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr int kPerSubmapHitSlots = 7;
// A press on a robot's body counts this close to its centre (pixels).
constexpr double kBodyCentreReach = 50;

}  // namespace

bool tdrawitem_ultrasound_beacon_calc::hit_test(int x, int y) const {
  if (!owner()) return false;
  const taffine_transform_screen& t = owner()->transform();
  return point_pixel_distance_m(t, hit_position, x, y) <= icon_size / 2;
}

int tdrawitem_ultrasound_beacon_calc::submap_position_hit(int x, int y) const {
  if (!owner() || !is_rovik || !owner()->links().positions->submap_mode_on()) return -1;
  const taffine_transform_screen& t = owner()->transform();
  for (int i = 0; i < kPerSubmapHitSlots; ++i) {
    const tvector_3d& p = submap_positions[size_t(i)];
    const int32_t submap = submap_slots[size_t(i)].submap;
    if ((p.x == 0 && p.y == 0) || submap == 0) continue;
    if (point_pixel_distance_m(t, p, x, y) < icon_size / 2) return submap - 1;
  }
  return -1;
}

void tdrawitem_ultrasound_beacon_calc::mouse_down(int x, int y, int button, bool& taken) {
  taken = false;
  trobot_map_view* view = owner();
  if (!view) return;
  map_view_links& links = view->links();
  map_device_actions& actions = *links.actions;
  map_device_state dev;
  if (!links.devices->device_state(address(), dev)) return;
  if (button == kLeftButton && !dev.active) return;
  if (button == kLeftButton) {
    const int submap_index = submap_position_hit(x, y);
    if (submap_index >= 0) {
      actions.start_beacon_drag(address(), 1, submap_index);
      actions.remember_pressed(address());
      taken = true;
    }
  }
  if (!hit_test(x, y)) {
    body_click(x, y, button, taken);
    return;
  }
  if (dev.robot || (dev.rovik && dev.ext_ctrl_mode == 1)) {
    taken = select_owning_robot() || taken;
    return;
  }
  const int32_t pick_state = actions.beacon_pick_state();
  if (!dev.sleeping && pick_state != 0 && (dev.beacon || dev.rovik)) {
    // The pick uses the press up, but leaves it to the items below.
    actions.beacon_pick(address());
    return;
  }
  if (button == kLeftButton) {
    actions.set_clicked(address());
    if (!taken && !actions.map_move_pending() && (dev.rovik || !dev.sleeping)) {
      actions.start_beacon_drag(address(), 0, -1);
      actions.remember_pressed(address());
    }
    if (actions.map_edit_state())
      actions.set_edit_address(address());
    else
      actions.note_device_press(address());
    taken = true;
  } else if (button == kRightButton) {
    if (dev.active) actions.select_device(address());
    actions.open_device_popup(address(), x, y);
    taken = true;
  } else {
    taken = !dev.sleeping && dev.robot;
  }
}

void tdrawitem_ultrasound_beacon_calc::double_click(int x, int y, bool& taken) {
  taken = false;
  map_device_state dev;
  if (!owner() || !owner()->links().devices->device_state(address(), dev)) return;
  taken = hit_test(x, y) && dev.robot;
}

bool tdrawitem_ultrasound_beacon_calc::select_owning_robot() {
  map_view_links& links = owner()->links();
  map_device_actions& actions = *links.actions;
  int32_t robot = address();
  if (!actions.robot_of(robot)) {
    map_device_state dev;
    if (!links.devices->device_state(address(), dev) || dev.pairing_mode != 1) return false;
    robot = dev.paired_address;
    if (!actions.robot_of(robot)) return false;
  }
  if (actions.robot_selection_blocked()) return false;
  actions.select_robot(robot);
  return true;
}

void tdrawitem_ultrasound_beacon_calc::body_click(int x, int y, int button, bool& taken) {
  if (body_corners.size() <= 2 || !point_in_polygon(x, y, body_corners)) return;
  if (!select_owning_robot()) return;
  map_view_links& links = owner()->links();
  int32_t robot = address();
  if (!links.actions->robot_of(robot)) {
    map_device_state dev;
    if (links.devices->device_state(address(), dev)) robot = dev.paired_address;
  }
  if (button == kRightButton) {
    links.actions->open_robot_popup(robot, x, y);
    taken = true;
    return;
  }
  const tvector_3d c = polygon_centroid(body_corners);
  taken = std::hypot(x - c.x, y - c.y) <= kBodyCentreReach;
}

}  // namespace vz
