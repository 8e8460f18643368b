/*
 * Answers the kubrel handlers' map requests from the live map view, the device list and the stream
 * log. The view is fetched anew through the stored function at each use and may be null, in which
 * case a request does nothing or gives a harmless answer. Beacon positions and the robot's path go
 * to the view's own items, while the IMU level goes to the device record. set_robot_path asks for
 * its own repaint; after place_beacon_item the caller has to call redraw_map.
 */
#include "robots/payload/kubrel/kubrel_map_items.h"

#include <cmath>
#include <numbers>

#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/log/loggers.h"
#include "live/stream/live_clock.h"
#include "map/editors/map_editors.h"
#include "map/engine/repaint_request.h"
#include "map/view/device_item.h"
#include "map/view/device_painters.h"
#include "map/view/map_view.h"

namespace vz {

namespace {

// Null while there is no view, no editors or no preview; both path methods rest on this one check.
tdrawitem_move_points_odo* odometry_preview(trobot_map_view* view) {
  return view && view->editors ? view->editors->odometry_preview.get() : nullptr;
}

}  // namespace

bool kubrel_map_items::beacon_items_exist(int32_t first, int32_t second) {
  trobot_map_view* view = view_();
  return view && view->find_device_item(first) && view->find_device_item(second);
}

float kubrel_map_items::drawn_beacon_size() { return float(device_painters().state.beacon_icon_size); }

void kubrel_map_items::place_beacon_item(int32_t address, float x, float y, float z) {
  trobot_map_view* view = view_();
  tdrawitem_ultrasound_beacon_calc* item = view ? view->find_device_item(address) : nullptr;
  if (!item) return;
  const tvector_3d p{x, y, z};
  item->set_map_position(p);
  item->set_position(p);
}

void kubrel_map_items::update_imu_lock(int32_t beacon_address, int32_t level) {
  trobots_list* list = robots_list();
  // The list is asked only for addresses 1 to 254; anything else is dropped silently.
  if (!list || beacon_address < 1 || beacon_address > 254) return;
  if (trobot_vodudoduz_parameters* beacon = list->device_by_address(beacon_address))
    beacon->angle_lock.update_level(uint8_t(level & 0xFF), mono_now());
}

void kubrel_map_items::redraw_map() { request_map_repaint(); }

// The code travels as 16 bits and the line reads it as the signed RSSI in dBm.
void kubrel_map_items::log_network_status(int32_t, uint16_t code, uint8_t value, const std::string& name,
                                          const std::string& network_address) {
  // The cast brings back the sign: a code of 0xFFC4 is logged as -60.
  vz::log_network_status_texts(live_now(), int16_t(code), value, name, network_address);
}

bool kubrel_map_items::robot_path_built() {
  tdrawitem_move_points_odo* preview = odometry_preview(view_());
  // A missing preview counts as built, which keeps decode_path_item from composing segments nobody
  // can take.
  return !preview || preview->incoming_ready;
}

void kubrel_map_items::set_robot_path(const std::vector<robot_path_segment>& segments) {
  tdrawitem_move_points_odo* preview = odometry_preview(view_());
  if (!preview) return;
  std::vector<odometry_segment> drawn;
  drawn.reserve(segments.size());
  for (const robot_path_segment& s : segments) {
    const double a = double(s.angle) * std::numbers::pi / 180;
    const tvector_3d start{s.x, s.y, 0};
    // The end point lies the segment's length away along its angle: from (1, 2) at 90 degrees with
    // length 3 it is (1, 5).
    drawn.push_back({start, {start.x + s.length * std::cos(a), start.y + s.length * std::sin(a), 0}});
  }
  preview->offer_segments(drawn);
  request_map_repaint();
}

}  // namespace vz
