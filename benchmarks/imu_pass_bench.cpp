// One dead-reckoning pass over a full recording (6000 samples at 50 Hz, a fix every 10
// samples) for a few branch counts, and the one-interval pass the restart-fix search repeats.
// The search runs thousands of these, so their cost sets its pace.
#include <benchmark/benchmark.h>

#include <cmath>

#include "diagnostics/imupp/imupp_channel.h"

namespace {

std::vector<vz::timu_log_item> recording() {
  std::vector<vz::timu_log_item> out(6000);
  for (size_t i = 0; i < out.size(); ++i) {
    vz::timu_log_item& s = out[i];
    s.time = s.corrected_time = int64_t(1000 + 20 * i);
    s.address = 7;
    s.acceleration = {0.05 * std::sin(0.01 * double(i)), 0.02, 1};
    s.calibrated_rotation = {0, 0, 5 * std::cos(0.003 * double(i))};
    if (i % 10 == 0) {
      s.primary_fix = s.fix_position = s.smoothed_fix = {0.001 * double(i), 0, 0};
      s.primary_fix_valid = s.smoothed_fix_valid = 1;
    }
  }
  return out;
}

struct engine {
  vz::imupp_window_standin window;
  vz::imupp_track_display display{window};
  vz::timu_post_processing_channel channel{7, window, display};
  explicit engine(int32_t us_points) {
    window.config.branch_us_points = us_points;
    window.config.imu_track = false;  // the search's sweeps draw nothing
    window.config.rtp_track = false;
    channel.samples = recording();
  }
};

void BM_imu_pass(benchmark::State& state) {
  engine e(int32_t(state.range(0)));
  for (auto _ : state) {
    vz::run_pass(e.channel);
    benchmark::DoNotOptimize(e.channel.start_cost);
  }
  state.SetItemsProcessed(state.iterations() * int64_t(e.channel.samples.size()) * state.range(0));
}
BENCHMARK(BM_imu_pass)->Arg(4)->Arg(30);

void BM_imu_interval_pass(benchmark::State& state) {
  engine e(4);
  vz::run_pass(e.channel);
  e.channel.state = vz::kImuStateRestartSearch;
  e.channel.current_point = e.channel.points_count / 2;
  for (auto _ : state) {
    vz::run_pass(e.channel);
    benchmark::DoNotOptimize(e.channel.segment_cost);
  }
}
BENCHMARK(BM_imu_interval_pass);

}  // namespace
