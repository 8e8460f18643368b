/*
 * Forwards the self-test window's verdicts to the beacon bench and answers its questions about the
 * run.
 */
#include "bench/links/selftest_bench_on_beacon_bench.h"

#include "bench/multitest/devices_bench.h"
#include "bench/run_folder.h"
#include "bench/window/benches_for_program.h"

namespace vz {

void selftest_bench_on_beacon_bench::stage_result(int32_t stage, bool passed, bool result_present) {
  if (tdevices_bench* b = beacon_bench()) b->stage_result(stage, passed, result_present);
}

// The folder is asked for whether or not a bench window exists.
std::string selftest_bench_on_beacon_bench::session_folder() { return tests_run_folder(); }

bool selftest_bench_on_beacon_bench::test_mode_active() {
  return beacon_bench() && beacon_bench()->test_mode_active();
}

bool selftest_bench_on_beacon_bench::bench_visible() { return multitest_bench_shown(); }

}  // namespace vz
