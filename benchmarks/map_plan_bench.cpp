// The map plan on a large installation: every ordered pair of stationary beacons laid out
// and scored on the GUI thread inside one command-file tick. Aim: 100 beacons under 100 ms.
// - A grid of beacons with every pair measured, nobody at the origin yet (every first-quadrant
//   plan ties on its score, so the residual decides among many).
// - The same with the current origin and X axis already in place.
#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "automation/commands/map_plan.h"

namespace {

std::vector<vz::plan_entry> grid(int n, double shift) {
  std::vector<vz::plan_entry> out;
  const int side = int(std::ceil(std::sqrt(n)));
  for (int i = 0; i < n; ++i) {
    // A slightly irregular grid, 3 m apart, as beacons on a ceiling stand.
    const double x = (i % side) * 3.0 + 0.1 * std::sin(i), y = (i / side) * 3.0 + 0.1 * std::cos(i * 1.7);
    out.push_back({i + 1, x + shift, y + shift});
  }
  return out;
}

void plan(benchmark::State& state, bool in_place) {
  const int n = int(state.range(0));
  const std::vector<vz::plan_entry> beacons = grid(n, in_place ? 0 : 5);
  // The measured distances: the true ones, 2 cm off in a fixed pattern.
  const vz::plan_distance distance = [&](size_t a, size_t b) {
    return std::hypot(beacons[a].x - beacons[b].x, beacons[a].y - beacons[b].y) + 0.02 * std::sin(double(a * 31 + b));
  };
  for (auto _ : state) {
    const vz::map_plan_result r = vz::plan_map(beacons, distance, in_place ? 0 : -1, in_place ? 1 : -1);
    benchmark::DoNotOptimize(r.residual);
  }
}

void BM_map_plan_fresh(benchmark::State& state) { plan(state, false); }
void BM_map_plan_in_place(benchmark::State& state) { plan(state, true); }

BENCHMARK(BM_map_plan_fresh)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_map_plan_in_place)->Arg(20)->Arg(50)->Arg(100)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
