#include "devices/blocks/network_rows_link.h"

#include "devices/blocks/network_blocks.h"
#include "devices/records/device_record.h"

namespace vz {

void network_record_rows::apply_radio_regs(trobot_vodudoduz_parameters& device, const tradio_settings_set& set) {
  // The set is one of the record's own blocks; the link hands it over read-only.
  for (tradio_settings_set* own : {&device.radio_block, &device.radio_tx_block})
    if (own == &set) vz::apply_radio_regs(device, *own);
}

void network_record_rows::write_radio_block(trobot_vodudoduz_parameters& device) {
  vz::write_radio_block(device, device.radio_block, false);
}

void network_record_rows::write_routed_device_params(trobot_vodudoduz_parameters& device, bool force,
                                                     bool ignore_sleeping) {
  vz::write_routed_device_params(device, force || ignore_sleeping ? 1 : 0, false);
}

}  // namespace vz
