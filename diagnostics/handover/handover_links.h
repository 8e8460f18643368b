// What the handover telemetry needs of the map: the ultrasound frequencies of a submap's
// beacons. The wiring plugs the map's submap list; until then, and in tests, a named
// stand-in knows no submap.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>


namespace vz {

class handover_submaps {
 public:
  virtual ~handover_submaps() = default;
  // The submap's beacon frequencies in kHz joined by "-", or nothing when the map holds
  // no submap of that number.
  virtual std::optional<std::string> frequencies_text(int32_t number) = 0;
};

// The hard handover table window: its own window, filled from the episodes.
class hard_handover_table {
 public:
  virtual ~hard_handover_table() = default;
  virtual void set_rows(const std::vector<std::array<std::string, 19>>& rows) = 0;
  virtual void set_shown(bool shown) = 0;
};

}  // namespace vz
