/*
 * Carries the rows link's record actions over to the device code: naming, captions and the block
 * writes go to free functions or to the record itself, and a yaw set-up that succeeded is told on
 * the map window. The methods here keep no state, so each call works on the record passed in.
 */
#include "devices/blocks/network_rows_link.h"

#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"

namespace vz {

namespace {

constexpr int kYawSetupSeconds = 5;
constexpr uint32_t kYawSetupColour = 0xFF0000;  // blue, as the other confirmations

}  // namespace

std::string network_record_rows::display_name(const trobot_vodudoduz_parameters& device) {
  return device_display_name(&device);
}

void network_record_rows::refresh_caption(trobot_vodudoduz_parameters& device) { device.update_button(); }

void network_record_rows::report_yaw_setup(trobot_vodudoduz_parameters& device, bool ok) {
  if (!ok) return;
  device_links().map_view->info_message(
      "IMU sensor fusion yaw setup updated for n" + std::to_string(device.address_row_value()), kYawSetupSeconds,
      kYawSetupColour);
}

// Finds the record's own writable block by comparing addresses, so no const is cast away; a set
// that is neither block changes nothing. The vz:: is needed, as the plain name would pick this
// method and call itself.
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
