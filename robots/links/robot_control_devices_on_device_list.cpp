/*
 * Answers the robot window's questions by finding a device record and, where a certain payload
 * handler is needed, casting the record's payload to that type. device_at is the shared gate: no
 * list or a negative address gives null, which its callers turn into a neutral answer. Tracking
 * also needs the map view, since the time of the last fix is kept in the device's map item.
 */
#include "robots/links/robot_control_devices_on_device_list.h"

#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "robots/payload/kubrel/kubrel_payload.h"
#include "robots/payload/robot_payload_base.h"

namespace vz {

trobot_vodudoduz_parameters* robot_control_devices_on_device_list::device_at(int32_t address) const {
  trobots_list* list = list_();
  return list && address >= 0 ? list->device_by_address(address) : nullptr;
}

tkubrel2_payload* robot_control_devices_on_device_list::kubrel2_at(int32_t address) const {
  trobot_vodudoduz_parameters* d = device_at(address);
  return d ? dynamic_cast<tkubrel2_payload*>(d->user_payload.get()) : nullptr;
}

bool robot_control_devices_on_device_list::robot_record_exists(int32_t address) {
  trobots_list* list = list_();
  return list && address >= 0 && list->robot_by_address(address) != nullptr;
}

tuser_payload_robot* robot_control_devices_on_device_list::robot_payload(int32_t address) {
  trobot_vodudoduz_parameters* d = device_at(address);
  return d ? dynamic_cast<tuser_payload_robot*>(d->user_payload.get()) : nullptr;
}

bool robot_control_devices_on_device_list::beacon_tracked(int32_t address) {
  trobots_list* list = list_();
  // An address with no device record, or outside 0 to 255, answers true, not false. The range
  // check also keeps the index into item_by_address below within bounds.
  if (!list || address < 0 || address > 255 || !list->find_device_by_address(address)) return true;
  trobot_map_view* view = view_();
  if (!view) return true;
  const auto* item = view->item_by_address[size_t(address)];
  // The comparison is strict: a fix 4.9 s old counts as tracked, one of exactly 5 s does not. A
  // missing item or one without a fix is untracked.
  return item && !item->no_fix_yet && mono_now() - item->last_fix_time < kTrackedSeconds;
}

bool robot_control_devices_on_device_list::device_awake(int32_t address) {
  trobot_vodudoduz_parameters* d = device_at(address);
  return d && d->is_awake();
}

double robot_control_devices_on_device_list::good_exchange_age(int32_t address) {
  trobot_vodudoduz_parameters* d = device_at(address);
  // A time of zero means no good exchange so far, and the answer is then a huge age in place of
  // the time since the clock's start.
  return d && d->last_good_exchange > 0 ? mono_now() - d->last_good_exchange : kNever;
}

bool robot_control_devices_on_device_list::take_boot_check(int32_t address) {
  tkubrel2_payload* handler = kubrel2_at(address);
  // The handler is null for a missing device and a missing payload as well as for another handler
  // type, and all three pass the check.
  return handler ? handler->take_boot_check() : true;
}

void robot_control_devices_on_device_list::mark_boot_check(int32_t address) {
  if (tkubrel2_payload* handler = kubrel2_at(address)) handler->set_boot_check_mark();
}

void robot_control_devices_on_device_list::clear_motors_log(int32_t address) {
  if (trobot_vodudoduz_parameters* d = device_at(address))
    if (d->user_payload) d->user_payload->clear_motors_log();
}

bool robot_control_devices_on_device_list::firmware_write_running() { return vz::firmware_write_running(); }

}  // namespace vz
