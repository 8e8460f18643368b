// The map window as the beacon bench's Wi-Fi stage reaches it: the map counts the stage
// down. The window is looked up at every call: without it nothing is counted.
#pragma once

#include <cstdint>

#include "bench/multitest/devices_bench_links.h"
#include "bench/window/benches_for_program.h"

namespace vz {

class devices_bench_map_on_map_window final : public devices_bench_map {
 public:
  explicit devices_bench_map_on_map_window(map_window_getter map) : map_(map) {}
  void set_wifi_countdown(int32_t half_seconds) override;

 private:
  map_window_getter map_;
};

}  // namespace vz
