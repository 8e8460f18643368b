/*
 * Gives the floors list device 0 as its modem and ties the list to the map saver and a timer.
 * wire_floors sets these up; after that poll_floors_table lets the list do its modem work, and the
 * write and read starters report whether a request really began.
 */
#include "map/links/floors_modem_on_device0.h"

#include "base/device_helpers/device_type_helpers.h"
#include "base/timers/action_timers.h"
#include "devices/records/robots_list.h"
#include "devices/requests/network_requests.h"
#include "map/data/map_project_file.h"

namespace vz {

namespace {

constexpr int32_t kFloorplansTimer = 1;
constexpr int32_t kFloorplansSubscriber = 22;  // "Floorplans delayed load"

trobot_vodudoduz_parameters* device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

void floorplans_delayed_load() { floors_list().load_pending_files(); }

}  // namespace

bool floors_modem_on_device0::main_is_modem() {
  trobot_vodudoduz_parameters* d0 = device0();
  return d0 && d0->active && device_type_is_modem(d0->type_code);
}

// Two cases give an empty string: a version not read yet, and a CPU id whose text equals the empty
// id's. The caller so has one value to test for "unknown".
std::string floors_modem_on_device0::main_identity() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0 || !d0->version_known) return {};
  const std::string id = uid_short_hex(d0->cpu_id.data());
  return id == empty_uid_short_hex() ? std::string() : id;
}

bool floors_modem_on_device0::start_write(const floors& record) {
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0) return false;
  auto& item = d0->request<trobot_async_floors_write>();
  // A write still in the queue keeps the record it was started with; false tells the caller that
  // this record was not taken.
  if (item.is_queued()) return false;
  return item.start_with(record);
}

bool floors_modem_on_device0::start_read() {
  trobot_vodudoduz_parameters* d0 = device0();
  if (!d0) return false;
  auto& item = d0->request<trobot_async_floors_read>();
  if (item.is_queued()) return false;
  return item.start();
}

void wire_floors() {
  // Both objects are static because the list and the saver are given their addresses, which must
  // stay valid after this function returns.
  static floors_modem_on_device0 modem;
  static floors_file_link file(floors_list());
  floors_list().set_modem(&modem);
  map_saver().set_floors(&file);
  floors_list().schedule_last_files();
  action_timers().subscribe(kFloorplansTimer, &floorplans_delayed_load, kFloorplansSubscriber,
                            timer_subscriber_name(kFloorplansSubscriber));
}

void poll_floors_table() { floors_list().poll_modem(); }

}  // namespace vz
