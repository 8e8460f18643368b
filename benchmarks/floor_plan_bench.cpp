// The floor-plan layer on a full-HD map panel: rendering the visible part of an 8000 × 6000
// building plan at a third of the size after a change (aim ≤ 5 ms) and at full size once it
// is still (aim ≤ 30 ms), both at a zoom that shows a quarter of the plan and one that shows
// all of it; drawing the preview onto the back buffer, enlarged threefold by Scale3x; and
// Scale3x alone from a 640 × 360 source (aim ≤ 3 ms).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include "map/engine/map_canvas.h"
#include "map/layers/floor_plan_layer.h"
#include "benchmarks/qt_bench_main.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct full_hd_panel : vz::map_panel {
  int client_width() const override { return kWidth; }
  int client_height() const override { return kHeight; }
  bool progress_tree_visible() const override { return false; }
  int progress_tree_left() const override { return 0; }
  int progress_tree_width() const override { return 0; }
};

// An 8000 × 6000 plan with a grid of walls, so that the rows are not all alike.
const QImage& building_plan() {
  static const QImage plan = [] {
    QImage p(8000, 6000, QImage::Format_RGB32);
    for (int y = 0; y < p.height(); ++y) {
      auto* row = reinterpret_cast<uint32_t*>(p.scanLine(y));
      for (int x = 0; x < p.width(); ++x) row[x] = (x % 200 < 4 || y % 150 < 4) ? 0xFF202020 : 0xFFF8F4E8;
    }
    return p;
  }();
  return plan;
}

struct plan_fixture {
  full_hd_panel panel;
  vz::taffine_transform_screen view;
  vz::floor_plan_links_stand_in links;
  std::unique_ptr<vz::tdrawitem_raster_layer> layer;
  // Pixels per metre of the view; the plan has 100 picture pixels a metre (80 × 60 m).
  explicit plan_fixture(double view_scale) {
    view.set_scale(view_scale);
    view.set_offset({-50, 1000, 0});
    layer = std::make_unique<vz::tdrawitem_raster_layer>(nullptr, view, &panel, links, building_plan(), 2, 0xE0E0E0);
    layer->pixels_per_m = 100;
    layer->shift_x_m = 0;
    layer->shift_y_m = 20;
    layer->update_transform();
  }
};

void BM_render_preview(benchmark::State& state) {
  plan_fixture f(double(state.range(0)));
  for (auto _ : state) {
    f.layer->preview = true;
    f.layer->render();
  }
}
BENCHMARK(BM_render_preview)->Arg(100)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_render_full(benchmark::State& state) {
  plan_fixture f(double(state.range(0)));
  for (auto _ : state) {
    f.layer->preview = false;
    f.layer->render();
  }
}
BENCHMARK(BM_render_full)->Arg(100)->Arg(20)->Unit(benchmark::kMillisecond);

void BM_draw_preview_with_scale3x(benchmark::State& state) {
  plan_fixture f(100);
  vz::tbmp_buf buf(kWidth + 8, kHeight + 8);
  buf.set_clip(kWidth, kHeight);
  vz::map_canvas canvas(buf, f.view, kWidth, kHeight);
  f.layer->preview = true;
  f.layer->render();
  for (auto _ : state) f.layer->draw(canvas, 0);
}
BENCHMARK(BM_draw_preview_with_scale3x)->Unit(benchmark::kMillisecond);

void BM_scale3x_640x360(benchmark::State& state) {
  vz::tbmp_buf buf(kWidth, kHeight);
  buf.set_clip(kWidth, kHeight);
  for (auto _ : state) {
    state.PauseTiming();
    // A fresh source each time: the enlargement writes over it.
    for (int y = 0; y < 360; ++y)
      for (int x = 0; x < 640; ++x) buf.set_pixel_color(x, y, (x / 7 + y / 5) % 3 == 0 ? 0x202020 : 0xE8F4F8);
    state.ResumeTiming();
    buf.scale3x(640, 360);
  }
}
BENCHMARK(BM_scale3x_640x360)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_qt_benchmarks<QGuiApplication>(argc, argv); }
