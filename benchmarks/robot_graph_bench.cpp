// The robot control window's telemetry graph: every sample stores its point and rebuilds
// all thirteen series from the whole sweep, so the cost of one sample grows with the
// sweep's length (graph time x sample rate, plus the kept left field).
#include <benchmark/benchmark.h>

#include "robots/control/robot_telemetry_graph.h"

namespace {

// A graph whose sweep already holds `points` samples at 10 Hz.
void BM_sample_with_redraw(benchmark::State& state) {
  const int points = int(state.range(0));
  vz::robot_telemetry_graph graph;
  graph.graph_time = 1000;
  double now = 1;
  vz::robot_telemetry_sample s;
  for (int i = 0; i < points; ++i, now += 0.1) {
    s.left_path_m = float(i) * 0.01f;
    graph.add_sample(s, now);
  }
  size_t drawn = 0;
  for (auto _ : state) {
    // Stays within the sweep: the time does not move, the point is rewritten in place.
    graph.drop_sample();
    graph.add_sample(s, now);
    const auto series = graph.series();
    drawn += series[0].size();
    benchmark::DoNotOptimize(series);
  }
  state.counters["points"] = double(graph.points().size());
  benchmark::DoNotOptimize(drawn);
}
BENCHMARK(BM_sample_with_redraw)->Arg(150)->Arg(1500)->Arg(10000);

void BM_clear(benchmark::State& state) {
  const int points = int(state.range(0));
  vz::robot_telemetry_sample s;
  for (auto _ : state) {
    state.PauseTiming();
    vz::robot_telemetry_graph graph;
    graph.graph_time = 1000;
    for (int i = 0; i < points; ++i) graph.add_sample(s, 1 + i * 0.1);
    state.ResumeTiming();
    graph.clear();
    benchmark::DoNotOptimize(graph.points().size());
  }
}
BENCHMARK(BM_clear)->Arg(10000);

}  // namespace
