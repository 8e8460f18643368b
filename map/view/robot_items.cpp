/*
 * Turns presses, hovers and repaints on a robot's map icon into lookups of its device record and
 * calls to the view's actions and painters. The main robot does not select itself: on address 0 it
 * hands presses and double clicks to the view's device items. It also carries owned items, which
 * read the robot's position back whenever it changes, so the robot must be updated before they are
 * told to follow.
 */
#include "map/view/robot_items.h"

#include "map/engine/repaint_request.h"
#include "map/view/device_painters.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

constexpr tvector_3d kSensorOffset{0.15, 0, 0};

}  // namespace

// ---- Robot ----

tdrawitem_robot::tdrawitem_robot(trobot_map_view* owner, double x, double y, double angle, int32_t robot_address)
    : tdrawitem_map_object(owner, {x, y, 0}, angle), robot_address(robot_address) {}

// Without an owner this is false, which is what lets mouse_down and hover use owner() unchecked
// after it.
bool tdrawitem_robot::hit(int x, int y) const {
  return owner() && pixel_distance_m(owner()->transform(), x, y) < kHitReach;
}

void tdrawitem_robot::mouse_down(int x, int y, int, bool& taken) {
  taken = false;
  if (!hit(x, y)) return;
  map_device_state dev;
  if (robot_address >= 0 && owner()->links().devices->device_state(robot_address, dev))
    owner()->links().actions->select_device(robot_address);
}

void tdrawitem_robot::hover(int x, int y, uint32_t, bool& handled) {
  if (!hit(x, y)) return;
  // Set before the checks below, so a hover on the icon counts as handled even when no info is
  // shown.
  handled = true;
  map_view_links& links = owner()->links();
  if (links.actions->robot_short_info_held()) return;
  map_device_state dev;
  // Address 0 gets the info only when its record is a robot; for a higher address a known record
  // is enough.
  if (robot_address >= 0 && links.devices->device_state(robot_address, dev) && (dev.robot || robot_address != 0))
    links.actions->show_robot_short_info(robot_address, x, y);
}

void tdrawitem_robot::draw(map_canvas& canvas, int draw_mode) {
  if (!owner() || robot_address < 0) return;
  map_device_state dev;
  uint32_t flags = is_main() ? kPaintMainRobot : 0;
  // With no record the icon is still painted, just without the record's flags.
  if (owner()->links().devices->device_state(robot_address, dev)) {
    if (dev.ctrl_rovik) flags |= kPaintRovik;
    if (!dev.imu_state_ok) flags |= kPaintImuNotOk;
  }
  device_painters().paint_device(draw_mode, canvas, *this, owner()->links(), flags, icon_colour(), robot_address, false);
}

// ---- Main robot ----

tdrawitem_robot_main::tdrawitem_robot_main(trobot_map_view* owner, double x, double y, double angle,
                                           int32_t robot_address)
    : tdrawitem_robot(owner, x, y, angle, robot_address) {
  // The sensor's constructor reads this robot's position, which the base constructor has set by
  // now: a robot at (1, 2) puts it at (1.15, 2).
  sensor_owner_ = std::make_unique<tdrawitem_ultrasound_sensor>(owner, *this, kSensorOffset, 0);
  sensor_ = sensor_owner_.get();
  add_owned(sensor_);
}

tdrawitem_robot_main::~tdrawitem_robot_main() = default;

void tdrawitem_robot_main::follow_all() {
  for (tdrawitem_robot_owned* item : owned_)
    if (item->follows_owner) item->follow_owner();
}

void tdrawitem_robot_main::set_angle(double angle) {
  tdrawitem_robot::set_angle(angle);
  follow_all();
}

void tdrawitem_robot_main::set_position(const tvector_3d& position) {
  // The base goes first because follow_owner reads the position stored there.
  tdrawitem_robot::set_position(position);
  follow_all();
}

void tdrawitem_robot_main::mouse_down(int x, int y, int button, bool& taken) {
  taken = false;
  if (!owner() || robot_address != 0) return;
  trobot_map_view& view = *owner();
  const std::vector<tdrawitem_ultrasound_beacon_calc*> in_order = view.device_items_in_draw_order();
  for (size_t i = 1; i < in_order.size(); ++i) {
    const int32_t address = in_order[i]->address();
    bool item_taken = false;
    in_order[i]->mouse_down(x, y, button, item_taken);
    if (!item_taken) continue;
    map_device_state dev;
    // The first item to take the press ends the walk, but the press counts as taken only for an
    // active beacon that is awake.
    taken = view.links().devices->device_state(address, dev) && dev.beacon && dev.active && !dev.sleeping;
    return;
  }
}

void tdrawitem_robot_main::double_click(int x, int y, bool& taken) {
  taken = false;
  if (!owner() || robot_address != 0) return;
  trobot_map_view& view = *owner();
  // Unlike a press, a double click is offered to the first item too.
  for (tdrawitem_ultrasound_beacon_calc* item : view.device_items_in_draw_order()) {
    bool item_taken = false;
    item->double_click(x, y, item_taken);
    if (item_taken) return;
  }
}

void tdrawitem_robot_main::draw(map_canvas& canvas, int draw_mode) {
  tdrawitem_robot::draw(canvas, draw_mode);
  for (tdrawitem_robot_owned* item : owned_)
    if (item->follows_owner) item->draw(canvas, draw_mode);
}

// ---- Owned items ----

tdrawitem_robot_owned::tdrawitem_robot_owned(trobot_map_view* owner_view, tdrawitem_robot& owner_robot,
                                             const tvector_3d& offset, double angle)
    : tdrawitem_map_object(owner_view, {}, angle), owner_robot_(owner_robot) {
  // During construction this runs the follow_owner of this class, not an override.
  set_offset(offset);
}

void tdrawitem_robot_owned::set_offset(const tvector_3d& offset) {
  offset_ = offset;
  follow_owner();
}

void tdrawitem_robot_owned::follow_owner() {
  set_position(vector_3d_add(owner_robot_.get_position(), offset_));
  request_map_repaint();
}

}  // namespace vz
