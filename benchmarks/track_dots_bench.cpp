// The track-dot path: adding a dot under the path's lock (aim ≥ 1M dots/s, also once the
// ring is full and every dot makes room by dropping its oldest), and drawing 50,000 live
// dots in the halo and main passes at full HD (aim ≤ 2 ms): with nothing new, with a few
// new dots in every frame, every dot drawn anew, and a live track whose clock moves on by a
// frame each time, with a few new dots and its oldest 2 s fading out.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <algorithm>
#include <random>

#include "benchmarks/map_scene.h"
#include "map/engine/bmp_buf.h"
#include "map/engine/map_canvas.h"
#include "map/engine/map_view_transform.h"
#include "map/view/track_dots.h"
#include "benchmarks/qt_bench_main.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void BM_add_dot(benchmark::State& state) {
  vz::plain_track_dot_host host;
  vz::tdrawitem_dotted_path path(nullptr, host, size_t(state.range(0)));
  double x = 0;
  for (auto _ : state) {
    x += 0.001;
    benchmark::DoNotOptimize(
        path.add_dot(uint8_t(int(x) & 0xFF), {x, 1, 0}, 0xFF0000, 999, 0, -1, vz::kDotUltrasoundLayer, 0, 0, 0));
  }
  state.SetItemsProcessed(state.iterations());
}
// A ring that keeps growing, and a small one that is full almost at once.
BENCHMARK(BM_add_dot)->Arg(int(vz::tdrawitem_dotted_path::kDefaultMaxDots))->Arg(1024);

// A live map's clock, moved on by hand, and its track window.
struct live_host : vz::plain_track_dot_host {
  double now = 1.7e9;
  double dot_clock_now() override { return now; }
  double dots_timeout() override { return benchscene::kLiveWindow; }
};

// range(0): 0 nothing changes between frames; 1 a few new dots come in every frame; 2 every
// dot is drawn in every frame, as when the view moves; 3 a live track: the clock moves on
// by a frame and a few new dots come, while the oldest dots fade out and leave.
void BM_draw_50k_dots(benchmark::State& state) {
  live_host host;
  vz::plain_track_dot_host still_host;
  const bool live = state.range(0) == 3;
  vz::tdrawitem_dotted_path path(nullptr, live ? static_cast<vz::track_dot_host&>(host) : still_host);
  if (live)
    benchscene::add_live_goal_tracks(path, [&] { host.now += benchscene::kLiveFrame; });
  else
    benchscene::add_goal_tracks(path);
  const bool growing = state.range(0) == 1 || live;
  path.reuse_drawn_dots = state.range(0) != 2;
  benchscene::frame_dots new_dots;
  vz::taffine_transform_screen t;
  t.set_scale(100);
  t.set_offset({-kWidth / 2.0, kHeight / 2.0, 0});  // the origin at the middle of the panel
  vz::tbmp_buf buf(kWidth, kHeight);
  buf.set_clip(kWidth, kHeight);
  vz::map_canvas canvas(buf, t, kWidth, kHeight);
  size_t walked = 0, most_walked = 0;
  for (auto _ : state) {
    if (live) host.now += benchscene::kLiveFrame;
    if (growing) new_dots.add(path);
    path.draw(canvas, 0);
    walked += path.dots_walked_last_frame();
    most_walked = std::max(most_walked, path.dots_walked_last_frame());
  }
  state.SetItemsProcessed(state.iterations() * 50000);
  // The dots a frame walked, on average and at most.
  state.counters["walked"] = double(walked) / double(std::max<benchmark::IterationCount>(state.iterations(), 1));
  state.counters["most_walked"] = double(most_walked);
}
BENCHMARK(BM_draw_50k_dots)->Arg(0)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_qt_benchmarks<QGuiApplication>(argc, argv); }
