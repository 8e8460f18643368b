// The log player's records go to the mobile beacons' log view window, once start-up made it
// (it is looked up at every call).
#pragma once

#include <cstdint>

#include "live/playback/playback_links.h"

namespace vz {

class Trovik_log_view_form;

class playback_log_view_on_log_view_window final : public playback_log_view {
 public:
  explicit playback_log_view_on_log_view_window(Trovik_log_view_form* (*window)()) : window_(window) {}
  void clear_records() override;
  void add_log_line(int64_t time_ms, uint8_t sub_type, const uint8_t* bytes, int32_t count) override;
  void fill_grid() override;

 private:
  Trovik_log_view_form* (*window_)();
};

}  // namespace vz
