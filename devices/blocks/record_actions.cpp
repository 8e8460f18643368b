// Operator actions on one device that end in network blocks and commands: taking a
// device out of the network, the receive/transmit toggle of a beacon, and the radio
// profile and spectrum-scan commands.
#include <cmath>
#include <string>

#include "base/device_helpers/device_type_helpers.h"
#include "base/logs/actions_log.h"
#include "base/logs/events_log.h"
#include "base/queue/async_queue_db.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/system_profiles.h"
#include "devices/links/device_links.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "wire/misc_commands.h"

namespace vz {

using namespace netgate;

namespace {

constexpr int32_t kRemovedFromNetwork = 71;
constexpr float kRemovalPollingPauseS = 3.0f;
constexpr uint32_t kRxOnlyColour = 0x0158DC;

}  // namespace

// The record's own membership state is cleared first and the blocks are written after that, so
// anything the writes take from the record already shows the device as out of the network.
void remove_from_network(trobot_vodudoduz_parameters& d) {
  d.network_mark_a = d.network_mark_b = false;
  d.reset_angle_lock();
  d.set_use_checked(false);
  write_routed_device_params(d, 1, false);
  // The submap mask is written to device 0, not to the removed device. A record that is in no
  // list, or a list without a device 0, skips this step.
  if (trobots_list* list = list_of(d); list && list->device0()) write_devices_submaps_mask(*list->device0());
  // Cleared after the writes above, so the removed device is not left with a routed write marked
  // as pending.
  d.routed_write_pending = false;
  radio_change_log_row(kRemovedFromNetwork, journal_device_kind_text(&d), journal_device_cpu_text(&d),
                       uint32_t(d.radio_address), "network.membership", "in_network", "removed", "MANUAL",
                       "re-admit by waking it with new-device access enabled, then rebuild the submap membership",
                       "");
  log_action_device_remove(d.radio_address);
  log_event("remove from network", std::to_string(d.radio_address));
  pause_device_polling(kRemovalPollingPauseS);
  if (device_links().map_data->map_build_assistant_open()) device_links().map_data->drop_from_assistant(d.radio_address);
}

// An RX-only unit ends at mode 1 whatever it held before. On a switchable unit 1 becomes 0 and
// every other value becomes 1; a unit of neither kind keeps its mode.
void toggle_rx_tx(trobot_vodudoduz_parameters& d) {
  if (device_is_rx_only_unit(d)) {
    if (d.beacon_direction_mode != 1)
      device_links().map_view->right_panel_message("Beacon is RX only. Can't switch to TX", 5, kRxOnlyColour);
    d.beacon_direction_mode = 1;
    return;
  }
  if (d.is_tx_switchable()) d.beacon_direction_mode = d.beacon_direction_mode == 1 ? 0 : 1;
}

bool set_radio_profile(trobot_vodudoduz_parameters& d, uint8_t flag) {
  uint8_t payload[51] = {};
  // 255 stays in the first byte when there is no profile list or the row's index is 0, negative or
  // past the end.
  payload[0] = 255;
  const tsystem_profiles* profiles = system_profiles();
  const int32_t index = int_of(d.rows.system_profile);
  if (profiles && index > 0 && index < profiles->count()) payload[0] = profiles->item(index)->band_id;
  if (!send_misc_command(d, tessaro::protocol::misc::kRadioProfile, payload, sizeof payload, flag))
    return false;
  // Reached only when the command was accepted, so a failed send leaves the identification state
  // as it was.
  d.mark_identification_unread();
  return true;
}

bool send_radio_scan(trobot_vodudoduz_parameters& d, float frequency_mhz, uint8_t mode) {
  uint8_t payload[51] = {};
  // In single precision, as the frequency is given: 868.35 gives 8684.
  const auto tenths = uint16_t(std::lround(frequency_mhz * 10.0f));
  // Low byte first: 8684 is 0x21EC, so the payload starts with 0xEC, 0x21. The bytes after the
  // mode stay zero and are sent too.
  payload[0] = uint8_t(tenths & 0xFF);
  payload[1] = uint8_t(tenths >> 8);
  payload[2] = mode;
  return send_misc_command(d, tessaro::protocol::misc::kRadioScan, payload, sizeof payload, 0);
}

}  // namespace vz
