#include "bench/links/rxosc_benches_on_bench_windows.h"

#include "bench/multitest/devices_bench.h"
#include "bench/run_folder.h"
#include "bench/window/benches_for_program.h"

namespace vz {

bool rxosc_benches_on_bench_windows::device_bench_visible() { return multitest_bench_shown(); }

bool rxosc_benches_on_bench_windows::robot_bench_visible() { return robot_bench_shown(); }

void rxosc_benches_on_bench_windows::stage_result(int32_t test_kind, bool passed, bool finished) {
  // The reports go to the beacon bench when it shows, else to the robot bench.
  if (!multitest_bench_shown() && robot_bench_shown())
    return robot_bench_stage_result(test_kind, passed, finished);
  if (tdevices_bench* b = beacon_bench()) b->stage_result(test_kind, passed, finished);
}

void rxosc_benches_on_bench_windows::configure_test_devices(trobot_vodudoduz_parameters& device,
                                                            trobot_vodudoduz_parameters* beacon) {
  if (tdevices_bench* b = beacon_bench()) b->configure_test_devices(&device, beacon);
}

void rxosc_benches_on_bench_windows::mark_test_done(int32_t test_kind) {
  if (tdevices_bench* b = beacon_bench(); b && multitest_bench_shown()) b->mark_test_done(test_kind);
  robot_bench_mark_test_done(test_kind);
}

std::string rxosc_benches_on_bench_windows::result_folder() {
  if (beacon_bench() && beacon_bench()->test_mode_active()) return tests_run_folder();
  // The robot bench keeps no run folder: its pictures go into the tests folder.
  if (robot_bench_test_active()) return tests_folder();
  return {};
}

}  // namespace vz
