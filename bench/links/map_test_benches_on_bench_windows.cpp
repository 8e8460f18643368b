/*
 * Routes the map's test calls to the bench they concern, holding no state of its own.
 */
#include "bench/links/map_test_benches_on_bench_windows.h"

#include "bench/multitest/devices_bench.h"
#include "bench/window/benches_for_program.h"
#include "devices/records/robots_list.h"

namespace vz {

bool map_test_benches_on_bench_windows::bench_shown(bool robot) {
  return robot ? robot_bench_shown() : multitest_bench_shown();
}

void map_test_benches_on_bench_windows::open_multitest() {
  trobots_list* list = robots_list();
  // Without a list the condition is false, so the call is made as for a beacon.
  multitest_bench_open(list && list->selected_is_robot());
}

void map_test_benches_on_bench_windows::wifi_countdown_over() {
  if (tdevices_bench* b = beacon_bench()) b->wifi_countdown_over();
}

}  // namespace vz
