// One step of the map-build assistant's cluster solver on a cluster of three beacons and a
// walk of a few minutes. The pacing thread runs the steps back to back on the GUI thread,
// so a step's cost is what the window's responsiveness and the search's pace trade.
#include <benchmark/benchmark.h>

#include <cmath>

#include "base/util/random.h"
#include "map/assistant/abm_assistant.h"

namespace {

void solver_step_on_a_walked_cluster(benchmark::State& state) {
  using namespace vz;
  drop_abm_assistant();
  tabm_assistant& a = make_abm_assistant();
  random_seed(1);
  constexpr double kNow = 46000.5;
  a.window.build_start = kNow;
  tabm_beacons_cluster& c = a.clusters.add_cluster();
  const tvector_3d beacons[3] = {{0, 0, 2.5}, {6, 0, 2.5}, {3, 5, 2.5}};
  for (int i = 0; i < 3; ++i) {
    c.add_beacon(11 + i);
    c.cluster_slots[size_t(i)].address = 11 + i;
    a.window.heights[size_t(11 + i)] = 2.5;
  }
  c.slot_status = 0;
  const int samples = int(state.range(0));
  for (int i = 0; i < samples; ++i) {
    // A wandering loop around the beacons.
    const double t = 2 * 3.14159265 * i / samples;
    const tvector_3d p{3 + 2.5 * std::cos(t), 2 + 1.5 * std::sin(3 * t) + 0.5, 1};
    tsimulate_record_track_item_linked s;
    s.sample.mobile_address = 100;
    s.mobile_height = 1;
    for (int b = 0; b < 3; ++b)
      s.sample.distances.push_back({11 + b, float(std::sqrt(std::pow(p.x - beacons[b].x, 2) + std::pow(p.y - beacons[b].y, 2) +
                                                            std::pow(p.z - beacons[b].z, 2))),
                                    true});
    c.samples.push_back(s);
  }
  for (auto _ : state) {
    a.solver.solver_step(kNow);
    benchmark::DoNotOptimize(c.solver.raw_deviation);
  }
  state.SetItemsProcessed(state.iterations());
  drop_abm_assistant();
}
BENCHMARK(solver_step_on_a_walked_cluster)->Arg(100)->Arg(400);

}  // namespace
