// The map's raster surface at a full-HD frame: filling and copying the back buffer (the
// memory-bound floor of every frame, aim 1–2 ms), 2,000 labels through the collision list
// (aim ≤ 1 ms) and a pass of 20,000 track dots drawn as discs (aim ≤ 1 ms).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <random>
#include <vector>

#include "map/engine/map_canvas.h"
#include "benchmarks/qt_bench_main.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

void BM_FillBackBuffer(benchmark::State& state) {
  vz::tbmp_buf buf(kWidth, kHeight);
  buf.set_clip(kWidth, kHeight);
  uint32_t colour = 0xFFE0E0E0;
  for (auto _ : state) {
    buf.fill(0, 0, colour ^= 1);
    benchmark::DoNotOptimize(buf.get_pixel_at(12345));
  }
}
BENCHMARK(BM_FillBackBuffer)->Unit(benchmark::kMillisecond);

void BM_FillAndCopyBackBuffer(benchmark::State& state) {
  vz::tbmp_buf buf(kWidth, kHeight);
  buf.set_clip(kWidth, kHeight);
  QImage panel(kWidth, kHeight, QImage::Format_RGB32);
  uint32_t colour = 0xFFE0E0E0;
  for (auto _ : state) {
    buf.fill(0, 0, colour ^= 1);
    QPainter p(&panel);
    buf.copy_to_dc(p, kWidth, kHeight);
  }
}
BENCHMARK(BM_FillAndCopyBackBuffer)->Unit(benchmark::kMillisecond);

// Label rectangles of 40–90 × 14 pixels spread over the frame, as device names and
// distances are.
std::vector<vz::text_rect> label_rects(int count) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> x(0, kWidth - 90), y(0, kHeight - 14), w(40, 90);
  std::vector<vz::text_rect> rects;
  for (int i = 0; i < count; ++i) {
    const int left = x(rng), top = y(rng);
    rects.push_back({left, top, left + w(rng), top + 14});
  }
  return rects;
}

void BM_LabelCollisionList(benchmark::State& state) {
  const std::vector<vz::text_rect> rects = label_rects(int(state.range(0)));
  vz::text_rect_list list;
  list.set_area(kWidth, kHeight);
  size_t placed = 0;
  for (auto _ : state) {
    list.clear();
    for (const vz::text_rect& r : rects)
      if (!list.collides(r)) list.add(r);
    placed = list.rects().size();
  }
  state.counters["placed"] = double(placed);
}
BENCHMARK(BM_LabelCollisionList)->Arg(2000)->Unit(benchmark::kMicrosecond);

// The same labels drawn as text: what the collision list saves is the text drawing.
void BM_LabelsDrawn(benchmark::State& state) {
  const std::vector<vz::text_rect> rects = label_rects(int(state.range(0)));
  vz::tbmp_buf buf(kWidth, kHeight);
  buf.set_clip(kWidth, kHeight);
  for (auto _ : state) {
    buf.fill(0, 0, 0xFFFFFFFF);
    for (const vz::text_rect& r : rects) buf.text_out(r.left, r.top, "beacon 123", 0, 1, false, false, false, false);
  }
  state.counters["drawn"] = double(buf.texts().rects().size());
}
BENCHMARK(BM_LabelsDrawn)->Arg(2000)->Unit(benchmark::kMillisecond);

// Track dots of 2 or 3 pixels' radius at world points over the frame.
void BM_DiscPass(benchmark::State& state) {
  vz::tbmp_buf buf(kWidth, kHeight);
  buf.set_clip(kWidth, kHeight);
  vz::taffine_transform_screen transform;
  transform.set_scale(100);
  transform.set_offset({-960, 540, 0});
  vz::map_canvas canvas(buf, transform, kWidth, kHeight);
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> x(-9.6, 9.6), y(-5.4, 5.4);
  std::vector<vz::tvector_3d> dots;
  for (int i = 0; i < state.range(0); ++i) dots.push_back({x(rng), y(rng), 0});
  const double radius = double(state.range(1)) / 100;
  for (auto _ : state) {
    for (const vz::tvector_3d& d : dots) {
      const vz::pixel_point p = canvas.world_to_pixel(d);
      canvas.disc_px(p.x, p.y, radius, 0x008000);
    }
    benchmark::DoNotOptimize(buf.get_pixel_at(777));
  }
}
BENCHMARK(BM_DiscPass)->Args({20000, 2})->Args({20000, 3})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_qt_benchmarks<QGuiApplication>(argc, argv); }
