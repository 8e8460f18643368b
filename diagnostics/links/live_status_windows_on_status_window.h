// The mobile beacons' status reports of the stream go to the status window, once start-up
// made it (it is looked up at every call).
#pragma once

#include <cstdint>

#include "live/live_links.h"

namespace vz {

class Trovik_status_form;

class live_status_windows_on_status_window final : public live_status_windows {
 public:
  explicit live_status_windows_on_status_window(Trovik_status_form* (*window)()) : window_(window) {}
  void rovik_status(int32_t address, double time, uint8_t status_byte) override;

 private:
  Trovik_status_form* (*window_)();
};

}  // namespace vz
