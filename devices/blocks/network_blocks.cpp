// Placeholders until the network blocks are built: each refuses and queues nothing, as a
// device that cannot take the block would.
#include "devices/blocks/network_blocks.h"

namespace vz {

bool read_radio_block(trobot_vodudoduz_parameters&, tradio_settings_set&) { return false; }
void mark_radio_block_for_write(trobot_vodudoduz_parameters&, tradio_settings_set&) {}
bool read_router_params(trobot_vodudoduz_parameters&) { return false; }
bool write_router_params(trobot_vodudoduz_parameters&, bool, bool) { return false; }
bool write_router_params2(trobot_vodudoduz_parameters&, bool, bool) { return false; }
const std::string& router_write_refusal() {
  static const std::string none;
  return none;
}
bool write_devices_submaps_mask(trobot_vodudoduz_parameters&) { return false; }
bool write_routed_device_params(trobot_vodudoduz_parameters&, uint8_t, bool) { return false; }
bool read_routed_device_ext_params(trobot_vodudoduz_parameters&, int32_t) { return false; }
bool read_routed_device_ext2_params(trobot_vodudoduz_parameters&) { return false; }
bool write_routed_device_ext2_params(trobot_vodudoduz_parameters&) { return false; }
bool write_submap_params(trobot_vodudoduz_parameters&, int32_t, bool, uint8_t) { return false; }
bool send_misc_command(trobot_vodudoduz_parameters&, uint8_t, const uint8_t*, size_t, uint8_t) {
  return false;
}
bool send_misc_36(trobot_vodudoduz_parameters&) { return false; }
bool send_misc_37(trobot_vodudoduz_parameters&, bool) { return false; }

}  // namespace vz
