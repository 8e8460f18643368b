/*
 * Sends changed pair lists to their devices as write requests, logs ranges file problems and
 * passes measured pairs on to the height check.
 */
#include "map/links/range_pair_lists_on_device_list.h"

#include <algorithm>

#include "base/logs/events_log.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "devices/requests/network_requests.h"
#include "map/data/submap_model.h"

namespace vz {

void range_pair_lists_on_device_list::send_pair_list(uint8_t address, const range_adjust_table& list) {
  trobots_list* devices = list_();
  trobot_vodudoduz_parameters* d = devices ? devices->device(address) : nullptr;
  if (!d || !netgate::port_open()) return;
  // The block starts zeroed, so bytes the list doesn't fill go out as zeros.
  ranges_adjust_block block{};
  std::copy(list.begin(), list.end(), block.bytes);
  d->request<trobot_async_ranges_adj_write>().start_with(block);
}

void range_pair_lists_on_device_list::ranges_file_problem(const std::string& text) {
  events_logger().log_event("distance table", text);
}

void range_pair_lists_on_device_list::pair_distance(const range_pair_distance& p) {
  // A pair with a rovik at either end is left out, so the heights are compared just between two
  // beacons that aren't roviks.
  if (!p.tx_rovik && !p.rx_rovik) main_submaps().check_pair_heights(p.rx, p.tx, p.metres);
}

}  // namespace vz
