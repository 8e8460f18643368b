// The portions of a default-settings upload, as the defaults loaded for a device give
// them. Each portion is the bytes that follow the command code: its id, a sub-index
// where it has one, its data and its check sum. The misc-command sequences ask for
// them one by one; a portion the defaults do not provide is never sent.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace vz {

class trobot_vodudoduz_parameters;

using portion_bytes = std::vector<uint8_t>;

// Portion ids of the default-settings upload.
enum defaults_portion_id : int {
  portion_modes = 1,
  portion_ultrasound = 2,
  portion_misc = 3,
  portion_imu = 4,
  portion_modem_modes = 5,
  portion_modem_router = 6,
  portion_modem_floors = 7,
  portion_gradient_a = 8,
  portion_gradient_b = 9,
  portion_abc = 13,
  portion_distance_calibration = 14,
  portion_modem_router_extra = 15,
  portion_ekf = 16,
  portion_modem_router_timings = 17,
};

// Every answer defaults to "not provided"; a provider answers what it has.
class defaults_portions {
 public:
  virtual ~defaults_portions() = default;

  // The portion of the device's defaults with this id.
  virtual std::optional<portion_bytes> portion(const trobot_vodudoduz_parameters& device, int id);
  // The radio portion of a beacon's radio block (0 the main block, 1 the second one);
  // apply: the device applies the block at once (id 10 instead of 0).
  virtual std::optional<portion_bytes> radio_portion(const trobot_vodudoduz_parameters& device, int block,
                                                     bool apply);
  // A modem's radio portion for one radio chip kind (0 CC1101, 1 CC1200, 2 CC1120).
  virtual std::optional<portion_bytes> modem_radio_portion(const trobot_vodudoduz_parameters& device,
                                                           int chip_kind, bool apply);
  // The temporary RF-scan radio-profile portion built from the stored profile of the
  // chip kind; nothing when the profile store has no profile for it.
  virtual std::optional<portion_bytes> rf_scan_profile_portion(const trobot_vodudoduz_parameters& device,
                                                               int chip_kind);
  // The router-timings payload of a modem.
  virtual std::optional<portion_bytes> router_timings(const trobot_vodudoduz_parameters& device);
};

}  // namespace vz
