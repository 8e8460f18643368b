// The portions of a default-settings upload, cut from the defaults records that the
// loaders filled in the device record: each portion is its id, a sub-index where it has
// one, the group's bytes with their presence mask, and a CRC-16 over what follows the id
// (and the sub-index). The radio portions carry one data-rate slot of the device's
// selected radio system profile.
#pragma once

#include "devices/requests/defaults_portions.h"

namespace vz {

class loaded_defaults_portions : public defaults_portions {
 public:
  std::optional<portion_bytes> portion(const trobot_vodudoduz_parameters& device, int id) override;
  std::optional<portion_bytes> router_timings(const trobot_vodudoduz_parameters& device) override;
  // The data rate of a radio channel out of the device's selected system profile: the
  // channel's default data rate, or its fallback when the profile lacks that slot;
  // nothing when neither slot is loaded.
  std::optional<portion_bytes> radio_portion(const trobot_vodudoduz_parameters& device, int block,
                                             bool apply) override;
  std::optional<portion_bytes> modem_radio_portion(const trobot_vodudoduz_parameters& device, int chip_kind,
                                                   bool apply) override;
  // The same slot choice over the general profile that the device search reloads from its
  // scan files; nothing while that profile has no registers for the chip.
  std::optional<portion_bytes> rf_scan_profile_portion(const trobot_vodudoduz_parameters& device,
                                                       int chip_kind) override;
};

// The data-rate check of a device's loaded defaults: true without a selected system
// profile (or its registers for the device's chip), else when the first radio channel's
// default data rate or its fallback names a slot that the profile loaded.
bool default_data_rate_usable(const trobot_vodudoduz_parameters& d);

}  // namespace vz
