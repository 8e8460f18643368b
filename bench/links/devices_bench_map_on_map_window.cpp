/*
 * Hands the countdown, in half-seconds, straight to the map form; nothing is kept here.
 */
#include "bench/links/devices_bench_map_on_map_window.h"

#include "map/window/map_window.h"

namespace vz {

void devices_bench_map_on_map_window::set_wifi_countdown(int32_t half_seconds) {
  if (Tvodudoduz_graph_form* f = map_()) f->set_bench_stage_countdown(half_seconds);
}

}  // namespace vz
