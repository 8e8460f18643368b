// The work the GUI thread does for the track search: one pacing step in the restart-fix
// stage (21 sweeps of one interval pass each) and one in the start-angle stage, on a
// recording of 6000 samples at 50 Hz with a fix every 10 samples; and the fix matching of
// one position against a full look-back of the intake. Each step blocks the GUI for its
// length, so these set how responsive the window stays during a search.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "diagnostics/imupp/imupp_intake.h"
#include "diagnostics/imupp/imupp_search.h"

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
      s.primary_fix = s.fix_position = {0.001 * double(i), 0, 0};
      s.primary_fix_valid = 1;
    }
  }
  return out;
}

struct search_engine {
  vz::imupp_window_standin window;
  vz::imupp_track_display display{window};
  vz::imupp_posted_calls gui;  // never run: the benchmark calls the steps itself
  double now = 1000;
  vz::imupp_search search{window, display, gui, [this] { return now; }};
  explicit search_engine(bool restart_stage) {
    window.config.imu_track = false;
    window.config.rtp_track = false;
    window.config.max_search = 1000000;  // the stage never ends by itself here
    window.config.start_max_search = 1000000;
    search.search_stop_button_click(recording());
    if (restart_stage) {
      search.channels[0]->start_search_done = 1;
      search.timer_tick(false, 6000);
    }
  }
};

void BM_imu_search_step(benchmark::State& state) {
  search_engine e(state.range(0) == 2);
  for (auto _ : state) {
    e.search.post_processing_step();
    benchmark::DoNotOptimize(e.search.channels[0]->best_cost);
  }
}
BENCHMARK(BM_imu_search_step)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond);

void BM_imu_fix_matching(benchmark::State& state) {
  vz::imupp_window_standin window;
  vz::imupp_devices_standin devices;
  vz::imupp_calibration_standin calibration;
  devices.exists = true;
  devices.list = {{7, false, true, false, true, true, true}, {9, false, true, false, true, true, true}};
  vz::timu_log_intake intake{window, devices, calibration};
  intake.recording = true;
  raw_imu r;
  std::memset(&r, 0, sizeof r);
  r.realtime_stamp = 1;
  for (int i = 0; i < 6000; ++i) {
    r.address = uint8_t(i % 40 == 0 ? 7 : 9);  // the beacon's samples are sparse: the scan goes far
    r.timestamp_ms = uint64_t(100000 + 5 * i);
    intake.add_imu_sample(r, 2, 0);
  }
  rovik_coordinates p;
  std::memset(&p, 0, sizeof p);
  p.address = 7;
  p.realtime_stamp = 1;
  p.timestamp_ms = 100000;  // older than every sample: the scan runs to its limit
  for (auto _ : state) {
    intake.add_position_fix(p);
    benchmark::DoNotOptimize(intake.samples.back().primary_fix_valid);
  }
}
BENCHMARK(BM_imu_fix_matching);

}  // namespace
