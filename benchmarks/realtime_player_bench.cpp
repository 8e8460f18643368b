// The real-time player's cost per live sample: a mobile beacon's fixes every 125 ms on a
// curved path through one stream (2500 blend slots, 40 raw samples, 6000 output points),
// with the map's two players' settings. Each sample fits, blends its grid times into the
// slots and emits the points the emission bound has passed.
#include <benchmark/benchmark.h>

#include <cmath>

#include "live/realtime/realtime_player.h"

namespace {

void realtime_player_sample(benchmark::State& state) {
  vz::rtp_control().no_jitter = false;
  vz::trealtime_player player(int32_t(state.range(0)), int32_t(state.range(1)), 50, vz::kRtpOutputCapacity);
  int64_t time = 1700000000000;
  int i = 0;
  auto feed = [&] {
    const double a = i * 0.05;
    bool ok = false;
    benchmark::DoNotOptimize(player.add_point(26, float(5 * std::cos(a)), float(5 * std::sin(a)), 1.2f, float(a * 57.3),
                                              true, time, ok, 0, 0));
    time += 125 + (i % 3) * 7;
    ++i;
  };
  for (int k = 0; k < 200; ++k) feed();  // the stream's history, slots and output filled
  for (auto _ : state) feed();
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(realtime_player_sample)->Args({3, 5})->Args({10, 10})->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
