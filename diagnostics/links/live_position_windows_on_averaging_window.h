// The mobile beacons' positions of the stream go to the position averaging window, once
// start-up made it (it is looked up at every call).
#pragma once

#include <cstdint>

#include "live/live_links.h"

namespace vz {

class Trovik_stat_form;

class live_position_windows_on_averaging_window final : public live_position_windows {
 public:
  explicit live_position_windows_on_averaging_window(Trovik_stat_form* (*window)()) : window_(window) {}
  void rovik_position(int32_t address, double x, double y, double z) override;

 private:
  Trovik_stat_form* (*window_)();
};

}  // namespace vz
