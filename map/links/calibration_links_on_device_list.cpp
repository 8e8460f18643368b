/*
 * Gives the calibration its access to devices, fetching the list on each call and answering false,
 * 0 or an empty vector when it is null. Both send methods differ only in how they choose the
 * device and then share send_file_130, which starts the transfer. A moved origin goes out as a map
 * command, and the operator is told only if that command succeeds.
 */
#include "map/links/calibration_links_on_device_list.h"

#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/command_requests.h"
#include "map/view/map_view.h"
#include "map/view/map_view_links.h"
#include "map/links/map_device_commands_on_device_list.h"

namespace vz {

namespace {

constexpr uint8_t kPartFlag = 1;
constexpr uint8_t kTransferParameter = 1;

bool send_file_130(trobot_vodudoduz_parameters& d, const tcoord_cal_array& content) {
  if (!netgate::link_ready()) return false;
  // The request belongs to the device and is reached by reference, so a transfer started by an
  // earlier call is seen here.
  auto& write = d.request<trobot_async_filet_write>();
  // The parts of a transfer under way are not swapped under it.
  if (write.is_queued()) return false;
  // The parts must be in place before start() is called; the result is start()'s own answer.
  write.parts = device_file_parts(kCalibrationFileId, content, kFilePartBytes, kPartFlag);
  return write.start(kCalibrationFileId, kTransferParameter);
}

}  // namespace

calibration_links_on_device_list::calibration_links_on_device_list(trobots_list* (*list)()) : list_(list) {}

bool calibration_links_on_device_list::device_exists(int32_t address) {
  trobots_list* list = list_();
  return list && list->device_by_address(address);
}

int32_t calibration_links_on_device_list::sliding_window(int32_t address) {
  trobots_list* list = list_();
  const trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  // An unknown address and a device without the row both give 0, so the caller cannot tell them
  // apart.
  if (!d || !d->rows.distance_sliding_window) return 0;
  return d->rows.distance_sliding_window->value();
}

bool calibration_links_on_device_list::send_calibration(int32_t address, const tcoord_cal_array& content) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  return d && send_file_130(*d, content);
}

bool calibration_links_on_device_list::send_calibration_to_modem(const tcoord_cal_array& content) {
  trobots_list* list = list_();
  trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  // Device 0 is taken by its place in the list, so its type is checked first; a device 0 that is
  // no modem gets nothing.
  return d0 && device_type_is_modem(d0->type_code) && send_file_130(*d0, content);
}

void calibration_links_on_device_list::notify_map_origin_changed(double dx, double dy, double dz) {
  trobot_map_view* view = current_map_view();
  map_device_commands_on_device_list commands(shared_stand_in<map_position_rules_stand_in>());
  // Without a map view the origin is set for plane 0.
  if (commands.set_map_origin(view ? view->transform().view_plane() : 0, dx, dy, dz))
    device_links().map_view->info_message("Map (0,0) point was changed", 10, 0xFF0000);
}

std::vector<int32_t> calibration_links_on_device_list::awake_roviks() {
  std::vector<int32_t> out;
  trobots_list* list = list_();
  if (!list) return out;
  list->for_each_device([&](const trobot_vodudoduz_parameters& d) {
    // Both the test and the result use the record's own radio_address, not the address row that
    // device_radio_address prefers; address 0 is left out.
    if (d.radio_address >= 1 && d.is_awake() && device_type_is_rovik(d.type_code)) out.push_back(d.radio_address);
  });
  return out;
}

}  // namespace vz
