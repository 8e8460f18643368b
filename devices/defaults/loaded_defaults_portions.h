// The portions of a default-settings upload, cut from the defaults records that the
// loaders filled in the device record: each portion is its id, a sub-index where it has
// one, the group's bytes with their presence mask, and a CRC-16 over what follows the id
// (and the sub-index).
#pragma once

#include "devices/requests/defaults_portions.h"

namespace vz {

class loaded_defaults_portions : public defaults_portions {
 public:
  std::optional<portion_bytes> portion(const trobot_vodudoduz_parameters& device, int id) override;
  std::optional<portion_bytes> router_timings(const trobot_vodudoduz_parameters& device) override;
};

}  // namespace vz
