/*
 * Answers the robot control window from the device list and the map view, which are asked for
 * through list_() and view_() when needed and may be absent. In device_at and kubrel2_at a missing
 * list, a negative address and a missing record all come out as nullptr, and the methods built on
 * them turn that into a neutral answer or do nothing.
 */
#include "robots/control/list_robot_devices.h"

#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

trobot_vodudoduz_parameters* list_robot_control_devices::device_at(int32_t address) const {
  trobots_list* list = list_();
  return list && address >= 0 ? list->device_by_address(address) : nullptr;
}

tkubrel2_payload* list_robot_control_devices::kubrel2_at(int32_t address) const {
  trobot_vodudoduz_parameters* d = device_at(address);
  return d ? dynamic_cast<tkubrel2_payload*>(d->user_payload.get()) : nullptr;
}

bool list_robot_control_devices::robot_record_exists(int32_t address) {
  trobots_list* list = list_();
  return list && address >= 0 && list->robot_by_address(address) != nullptr;
}

tuser_payload_robot* list_robot_control_devices::robot_payload(int32_t address) {
  trobot_vodudoduz_parameters* d = device_at(address);
  return d ? dynamic_cast<tuser_payload_robot*>(d->user_payload.get()) : nullptr;
}

bool list_robot_control_devices::beacon_tracked(int32_t address) {
  trobots_list* list = list_();
  // The upper bound guards the item_by_address index below. A missing map view also counts as
  // tracked, but a view with no item or no fix for the beacon does not.
  if (!list || address < 0 || address > 255 || !list->find_device_by_address(address)) return true;
  trobot_map_view* view = view_();
  if (!view) return true;
  const auto* item = view->item_by_address[size_t(address)];
  return item && !item->no_fix_yet && mono_now() - item->last_fix_time < kTrackedSeconds;
}

bool list_robot_control_devices::device_awake(int32_t address) {
  trobot_vodudoduz_parameters* d = device_at(address);
  return d && d->is_awake();
}

double list_robot_control_devices::good_exchange_age(int32_t address) {
  trobot_vodudoduz_parameters* d = device_at(address);
  // A last_good_exchange of zero or less means none yet and gives kNever, not an age counted from
  // zero.
  return d && d->last_good_exchange > 0 ? mono_now() - d->last_good_exchange : kNever;
}

bool list_robot_control_devices::take_boot_check(int32_t address) {
  tkubrel2_payload* handler = kubrel2_at(address);
  // Without a Kubrel-2 handler the answer is true, so no failed boot is reported.
  return handler ? handler->take_boot_check() : true;
}

void list_robot_control_devices::mark_boot_check(int32_t address) {
  if (tkubrel2_payload* handler = kubrel2_at(address)) handler->set_boot_check_mark();
}

void list_robot_control_devices::clear_motors_log(int32_t address) {
  if (trobot_vodudoduz_parameters* d = device_at(address))
    if (d->user_payload) d->user_payload->clear_motors_log();
}

// The vz:: picks the free function; without it the method would call itself endlessly.
bool list_robot_control_devices::firmware_write_running() { return vz::firmware_write_running(); }

}  // namespace vz
