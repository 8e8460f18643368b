#include "automation/links/map_freeze_links_on_devices.h"

#include "automation/commands/map_frame.h"
#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "base/util/date_time.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/log/csv_log.h"
#include "robots/payload/user_payload.h"

namespace vz {

namespace {
// The stop commands a freeze gives the shown robot and the time it has to confirm.
constexpr int32_t kStopWithData = 3, kStopWithoutData = 2;
constexpr double kStopDeadlineSeconds = 5;

trobot_vodudoduz_parameters* device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}
}  // namespace

bool map_freeze_links_on_devices::device_list() { return robots_list() != nullptr; }

bool map_freeze_links_on_devices::modem() {
  const trobot_vodudoduz_parameters* d0 = device0();
  return d0 && device_type_is_modem(d0->type_code);
}

bool map_freeze_links_on_devices::modem_hw27() {
  const trobot_vodudoduz_parameters* d0 = device0();
  return d0 && device_type_is_modem_hw27(d0->type_code);
}

// The limiting zones' writes belong to the zones window, not built yet.
bool map_freeze_links_on_devices::zones_write_busy() { return false; }

void map_freeze_links_on_devices::write_submap_params(int32_t mode) {
  if (trobot_vodudoduz_parameters* d0 = device0()) vz::write_submap_params(*d0, mode, true, 1);
}

void map_freeze_links_on_devices::write_router_params() {
  if (trobot_vodudoduz_parameters* d0 = device0()) vz::write_router_params(*d0, false, false);
}

bool map_freeze_links_on_devices::send_submap_command(uint8_t command, uint8_t submap) {
  trobot_vodudoduz_parameters* d0 = device0();
  return d0 && vz::send_submap_command(*d0, command, submap);
}

void map_freeze_links_on_devices::notice(const std::string& text, double seconds, uint32_t colour) {
  device_links().map_view->info_message(text, int(seconds), colour);
}

void map_freeze_links_on_devices::left_message(const std::string& text) {
  device_links().map_view->left_panel_message(text, 3, 0x1158B8);
}

void map_freeze_links_on_devices::log_map_freeze(bool on) { log_action_map_freeze(on); }

void map_freeze_links_on_devices::log_submap_freeze(int32_t submap, bool on) { log_action_submap_freeze(submap, on); }

// The robot window does not exist yet: no robot is shown to be stopped.
// The shown robot is told to stop (code 3 once its payload brought data, else 2) and given
// 5 s to confirm; it needs its robot record and a device record at its address.
void map_freeze_links_on_devices::freeze_robot() {
  trobots_list* list = robots_list();
  const int32_t address = shown_robot_ ? shown_robot_() : -1;
  if (!list || address <= 0) return;
  trobot_vodudoduz_parameters_robot* robot = list->robot_by_address(address);
  const trobot_vodudoduz_parameters* device = list->device_by_address(address);
  if (!robot || !device) return;
  const bool has_data = device->user_payload && device->user_payload->has_data();
  robot->set_command_deadline(has_data ? kStopWithData : kStopWithoutData, kStopDeadlineSeconds);
}

// What the cache holds goes to the old file before the new one opens.
void map_freeze_links_on_devices::start_new_position_log() {
  csv_log().stream_cache.write_out_all();
  csv_log().stream_log.new_file();
}

// The recorded frame is pinned before the modem solves the thawed submap again.
void map_freeze_links_on_devices::submap_unfrozen(int32_t submap) { axes_arm("GUI unfreeze submap " + std::to_string(submap)); }

void map_freeze_links_on_devices::log_freeze_submap(int32_t submap, bool incomplete) {
  csv_log().insert_item(freeze_submap_item(now_local_days(), submap, incomplete));
}

// The height row keeps its own value: only the read-only states follow.
void map_freeze_links_on_devices::refresh_selected_device_rows() {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr;
  if (d && !device_type_is_robot(d->type_code) && d->is_awake()) d->update_row_read_only();
}

}  // namespace vz
