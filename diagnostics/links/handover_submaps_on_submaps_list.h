// The submaps the handover window names come from the system's map.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "diagnostics/handover/handover_links.h"

namespace vz {

class handover_submaps_on_submaps_list final : public handover_submaps {
 public:
  std::optional<std::string> frequencies_text(int32_t number) override;
};

}  // namespace vz
