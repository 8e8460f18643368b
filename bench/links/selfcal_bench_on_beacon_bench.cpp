/*
 * Forwards each self-calibration verdict to the bench, whose stage_result drops it unless a test
 * is running there.
 */
#include "bench/links/selfcal_bench_on_beacon_bench.h"

#include "bench/multitest/devices_bench.h"
#include "bench/window/benches_for_program.h"

namespace vz {

void selfcal_bench_on_beacon_bench::stage_result(int32_t stage, bool passed, bool result_present) {
  if (tdevices_bench* b = beacon_bench()) b->stage_result(stage, passed, result_present);
}

}  // namespace vz
