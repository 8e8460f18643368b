// The map view's part of a full-HD frame, without the map window around it: the back
// buffer filled, the map view rendered (floor plan, grid and axes, 254 beacons with their
// icons, numbers and coordinate labels, 50,000 live track dots on the view's own track path
// as the position updates leave them, the buttons, the view-plane selector and the minimap)
// and the buffer copied to the panel. The whole frame the window paints, its toolbar cells,
// tables and clock over this, is map_overlays_bench's goal_frame (and goal_frame_with_table,
// goal_frame_growing, goal_frame_every_dot); the frame's aim of under 8 ms is judged there.
// Aims here: the track dots' pass alone (track_dots_bench's BM_draw_50k_dots, the same dots)
// at most 2 ms, ≤ 3 ms for an empty map. The render pass alone is measured as well: filling
// and copying the buffer is memory-bound and the same for both.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include "base/settings/global_params.h"
#include "benchmarks/map_scene.h"
#include "map/engine/map_canvas.h"
#include "map/view/map_view.h"
#include "benchmarks/qt_bench_main.h"

namespace {

using benchscene::bench_devices;
using benchscene::bench_floors;

constexpr int kWidth = 1920, kHeight = 1080;

struct bench_panel : vz::map_panel {
  int client_width() const override { return kWidth; }
  int client_height() const override { return kHeight; }
  bool progress_tree_visible() const override { return false; }
  int progress_tree_left() const override { return 0; }
  int progress_tree_width() const override { return 0; }
};

// A floor-plan picture of 1600 × 900 pixels copied under the map.
struct bench_plan : vz::map_floor_plan {
  QImage picture{1600, 900, QImage::Format_RGB32};
  bench_plan() {
    picture.fill(QColor(230, 225, 200));
    QPainter p(&picture);
    p.setPen(QPen(Qt::darkGray, 4));
    for (int x = 0; x < 1600; x += 200) p.drawLine(x, 0, x, 899);
    for (int y = 0; y < 900; y += 150) p.drawLine(0, y, 1599, y);
  }
  bool visible() override { return true; }
  void draw(vz::map_canvas& c) override { c.buf.copy_from_dc(picture, 1600, 900, 160, 90); }
  void screen_rect(const vz::taffine_transform_map_view&, int& l, int& t, int& r, int& b) override {
    l = 160, t = 90, r = 1759, b = 989;
  }
};

// A map window that exists and asks for nothing.
struct bench_window : vz::map_view_window_stand_in {
  bool exists() override { return true; }
};

// With paint: the buffer filled before and copied to the screen after, as the paint
// handler does; without it the map view's own render pass alone.
void run_frames(benchmark::State& state, bool full, bool paint) {
  bench_panel panel;
  bench_devices devices;
  bench_floors floors;
  bench_plan plan;
  vz::map_view_links links;
  links.devices = &devices;
  links.floors = &floors;
  bench_window window;
  links.window = &window;
  vz::taffine_transform_screen transform;
  transform.set_scale(100);
  transform.set_offset({-960, 540, 0});
  vz::trobot_map_view view(links, transform);
  view.set_panel(&panel);
  view.create_map_items();
  vz::gparams() = vz::global_params();
  vz::gparams().dots_timeout = 1000;  // every dot stays for the whole run
  if (full) {
    floors.plan = &plan;
    benchscene::place_devices_at_random(view, 0, 254);
    benchscene::add_goal_tracks(*view.track_path(0));
  }
  vz::tbmp_buf buf(kWidth, kHeight);
  buf.set_clip(kWidth, kHeight);
  QImage screen(kWidth, kHeight, QImage::Format_RGB32);
  buf.fill(0, 0, 0xFFFFFFFF);
  for (auto _ : state) {
    if (paint) buf.fill(0, 0, 0xFFFFFFFF);
    view.render_map_view(buf, 0);
    if (paint) {
      QPainter p(&screen);
      buf.copy_to_dc(p, kWidth, kHeight);
    }
  }
  int drawn = 0;
  for (const auto& item : view.device_items) drawn += item->drawn_in_frame ? 1 : 0;
  state.counters["devices"] = double(drawn);
}

void BM_MapFrameFull(benchmark::State& state) { run_frames(state, true, true); }
BENCHMARK(BM_MapFrameFull)->Unit(benchmark::kMillisecond);

void BM_MapFrameEmpty(benchmark::State& state) { run_frames(state, false, true); }
BENCHMARK(BM_MapFrameEmpty)->Unit(benchmark::kMillisecond);

void BM_MapRenderFull(benchmark::State& state) { run_frames(state, true, false); }
BENCHMARK(BM_MapRenderFull)->Unit(benchmark::kMillisecond);

void BM_MapRenderEmpty(benchmark::State& state) { run_frames(state, false, false); }
BENCHMARK(BM_MapRenderEmpty)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_qt_benchmarks<QGuiApplication>(argc, argv); }
