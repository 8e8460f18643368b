/*
 * Sends the two search commands by different routes. The temporary profile is logged and goes out
 * as a misc command without payload, while the offset step is packed into a record and queued as a
 * request once the port, the record and the device type have been checked.
 */
#include "devices/blocks/rf_search_commands.h"

#include <algorithm>

#include "base/device_helpers/device_type_helpers.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_gates.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/requests/network_requests.h"
#include "wire/misc_commands.h"

namespace vz {

using namespace netgate;

namespace {}  // namespace

// The log row is written first and does not depend on the result of the send.
bool send_temporary_scan_profile(trobot_vodudoduz_parameters& modem) {
  const defaults_apply_values v = defaults_apply_values_of(modem);
  const std::string kbps = radio_profile_kbps_text(v.radio_profile);
  radio_change_logger().row(rc_radio_profile, v.role, v.cpu, uint32_t(v.address), "radio.profile_temporary_scan",
                            kbps, "rf_scan_temporary", "setprofile " + kbps,
                            "RF scan temporary profile - the standing profile parameter is unchanged; re-assert it "
                            "when the scan ends",
                            "");
  return send_misc_command(modem, tessaro::protocol::misc::kTemporaryProfile, nullptr, 0, 0);
}

radio_scan_freq rf_scan_record(uint8_t searched_address, int32_t offset, uint8_t flag, uint32_t dwell_ms) {
  radio_scan_freq r{};
  r.command = searched_address;
  // Out-of-range input is limited, not refused: an offset of 200 becomes 127, and a dwell of 70000
  // ms becomes 65535.
  r.step = int16_t(std::clamp(offset, -127, 127));
  r.value = uint16_t(std::min<uint32_t>(dwell_ms, 0xFFFF));
  r.option = flag;
  return r;
}

bool send_rf_scan_command(trobot_vodudoduz_parameters& d, uint8_t searched_address, int32_t offset, uint8_t flag,
                          uint32_t dwell_ms) {
  // Checked before the request is touched, so a refusal leaves nothing queued.
  if (!link_ready() || !is_device0_record(d) || !device_type_is_modem(d.type_code)) return false;
  return d.request<trobot_async_rf_scan_cmd_write>().start_with(rf_scan_record(searched_address, offset, flag, dwell_ms));
}

}  // namespace vz
