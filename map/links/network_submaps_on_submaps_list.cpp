/*
 * Carries the larger steps between the modem's blocks and the submaps list: noting a sent command,
 * applying a submap's answer and following up a finished write.
 */
#include "map/links/network_submaps_on_submaps_list.h"

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

void network_submaps_on_submaps_list::submap_command_sent(uint8_t command, uint8_t submap) {
  vz::submap_command_sent(list_, command, submap, now_local_days());
}

network_submaps::answer_result network_submaps_on_submaps_list::apply_params(const submap_params& record) {
  const std::optional<submap_answer> a = apply_submap_answer(list_, record, gparams().zone_owner_guard);
  // An empty result reports the submap as not found, and the owner lookup below is reached solely
  // after an answer was applied.
  if (!a) return {};
  return {.found = true, .zone_kept = a->zone_kept, .tracking_changed = a->tracking_changed,
          .zone_owner = list_.find_submap(record.number)->owner_source};
}

void network_submaps_on_submaps_list::params_written(uint8_t number) {
  const std::vector<uint8_t> reread = submap_written(list_, number);
  trobots_list* devices = devices_();
  // Clearing the flag is what makes a device's routed block due again; addresses without a record
  // are passed over.
  for (uint8_t address : reread)
    if (trobot_vodudoduz_parameters* d = devices ? devices->device(address) : nullptr) d->routed_read = false;
}

}  // namespace vz
