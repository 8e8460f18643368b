// The map window's paint of its overlays, offscreen, into a 1600 x 900 picture: the rendered
// view of an empty map is copied under them in every case.
//
//   bare_frame      no cell (all switched off), the clock line only: the copy under them
//   plain_frame     the plain layout's toolbar cells and the clock line
//   advanced_frame  the advanced layout's toolbar cells (every cell on), the clock line
//   tables_frame    the advanced cells with the largest distance table: a submap's four
//                   beacons and a page of ten of its 23 mobile beacons (15 x 15 cells), and
//                   a five-channel panel
//   data_to_paint/R/M      from a stream packet's repaint request after a quiet spell (150 to
//                          400 ms) to the start of the map's paint, with the window's timers
//                          and event loop running, at R frames a second; M 0 the request
//                          only marks the repaint for the map clock's next beat, M 1 it
//                          schedules a frame of its own (the program's path); time per
//                          packet, p50_ms and p99_ms its percentiles
//   goal_frame             the whole frame the window paints at full HD (1920 x 1080 of map):
//                          254 beacons with their labels, 50,000 live track dots, the grid and
//                          axes, the advanced cells and the clock line
//   goal_frame_with_table  the same with the largest distance table (15 x 15 cells) and the
//                          five-channel panel
//   goal_frame_growing     goal_frame with a few new track dots in every frame, as positions
//                          arrive on a live map
//   goal_frame_every_dot   goal_frame drawing every track dot in every frame, as a frame of a
//                          moving view does (no dots kept from the frame before)
//   goal_frame_live, goal_frame_with_table_live
//                          goal_frame and goal_frame_with_table on a live map: the modem's
//                          clock moves on by a frame (10 ms) each time and a few new dots
//                          come, in a track window that holds the 50,000 dots and fades out
//                          its oldest 2 s
//
// Aims: the overlays cost well under a millisecond a frame at the map's highest refresh rate
// (100 frames a second, 10 ms a frame); the whole goal frame under 8 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <memory>
#include <random>
#include <vector>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "benchmarks/map_scene.h"
#include "map/view/map_view.h"
#include "map/view/track_dots.h"
#include "map/window/map_window.h"
#include "benchmarks/qt_bench_main.h"

namespace {

struct bench_tables : vz::map_tables_data_stand_in {
  bool current_submap() override { return true; }
  bool distance_table_enabled() override { return true; }
  bool device0_streams_positions() override { return true; }
  std::vector<vz::distance_table_row> distance_rows() override {
    std::vector<vz::distance_table_row> rows;
    for (int a = 1; a <= 4; ++a) rows.push_back({a, true, true, false, true, false, false});
    for (int a = 101; a <= 123; ++a) rows.push_back({a, true, true, true, false, false, false});
    return rows;
  }
  vz::distance_cell_info distance_cell(int32_t a, int32_t b) override {
    vz::distance_cell_info c;
    c.has_distance = a != b;
    c.colour = 0x80FF80;
    c.text = "12.34";
    return c;
  }
};

struct bench_sensors : vz::sensor_panel_link_stand_in {
  vz::sensor_device selected() override {
    vz::sensor_device d;
    d.exists = d.identified = d.settings_read = d.active = d.five_channels = true;
    d.normal = {true, true, false, true, true};
    return d;
  }
};

// The modem's clock, moved on by hand.
struct bench_clock : vz::map_position_rules_stand_in {
  bench_clock() : vz::map_position_rules_stand_in("bench: the modem's clock only") {}
  int64_t ms = 1700000000000;
  bool modem_clock_ms(int64_t& out) override {
    out = ms;
    return true;
  }
  void step() { ms += int64_t(benchscene::kLiveFrame * 1000); }
};

// How the goal scene's track changes between frames.
enum class track_frames { still, growing, every_dot, live };

struct window_fixture {
  static constexpr int kMapWidth = 1600, kMapHeight = 900;
  window_fixture(bool advanced, bool tables_on, bool cells = true, bool goal_scene = false,
                 track_frames track = track_frames::still) {
    if (vz::string_entry_count() == 0) vz::build_string_table();
    vz::gparams() = vz::global_params();
    vz::gparams().view_advanced = advanced;
    vz::gparams().view_left_all = cells;
    if (tables_on) links.tables = &tables, links.sensors = &sensors;
    if (goal_scene) {
      vz::gparams().dots_timeout = 1000;  // every dot stays for the whole run
      if (track == track_frames::live) {
        vz::gparams().dots_timeout = benchscene::kLiveWindow;
        view.links().positions = &clock;
      }
      view.links().devices = &devices;
      view.links().floors = &floors;
    }
    form = std::make_unique<vz::Tvodudoduz_graph_form>(view, links);
    const int w = goal_scene ? 1920 : kMapWidth, h = goal_scene ? 1080 : kMapHeight;
    form->resize(w + 145, h + 120);
    form->show();
    QApplication::processEvents();
    form->fit_map_image();
    QApplication::processEvents();
    if (goal_scene) place_goal_scene(track == track_frames::live);
    picture = QImage(form->map_image()->size(), QImage::Format_RGB32);
  }
  // 254 beacons placed by fixes and 50,000 track dots of 40 mobile devices over a map of
  // 19 x 10 m, one metre to 100 pixels with the origin at the middle.
  void place_goal_scene(bool live) {
    const QSize size = form->map_image()->size();
    view.transform().set_scale(100);
    view.transform().set_offset({-size.width() / 2.0, size.height() / 2.0, 0});
    view.create_map_items();
    benchscene::place_devices_at_random(view, 1, 254);
    if (live)
      benchscene::add_live_goal_tracks(*view.track_path(0), [&] { clock.step(); });
    else
      benchscene::add_goal_tracks(*view.track_path(0));
  }
  bench_tables tables;
  bench_sensors sensors;
  benchscene::bench_devices devices;
  benchscene::bench_floors floors;
  bench_clock clock;
  vz::map_window_links links;
  vz::trobot_map_view view;
  std::unique_ptr<vz::Tvodudoduz_graph_form> form;
  QImage picture;
};

void run(benchmark::State& state, bool advanced, bool tables, bool cells = true, bool goal_scene = false,
         track_frames track = track_frames::still) {
  window_fixture f(advanced, tables, cells, goal_scene, track);
  vz::tdrawitem_dotted_path* path = goal_scene ? f.view.track_path(0) : nullptr;
  if (path && track == track_frames::every_dot) path->reuse_drawn_dots = false;
  benchscene::frame_dots new_dots;
  for (auto _ : state) {
    if (track == track_frames::live) f.clock.step();
    if (path && (track == track_frames::growing || track == track_frames::live)) new_dots.add(*path);
    QPainter p(&f.picture);
    f.form->paint_map(p);
    benchmark::DoNotOptimize(f.picture.constBits());
  }
  state.counters["width"] = f.picture.width();
  state.counters["height"] = f.picture.height();
}

void bare_frame(benchmark::State& state) { run(state, false, false, false); }
void plain_frame(benchmark::State& state) { run(state, false, false); }
void advanced_frame(benchmark::State& state) { run(state, true, false); }
void tables_frame(benchmark::State& state) { run(state, true, true); }
BENCHMARK(bare_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(advanced_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(tables_frame)->Unit(benchmark::kMicrosecond);

// Ends the loop it is given when the map's paint starts.
struct paint_watch : QObject {
  QEventLoop* loop = nullptr;
  bool seen = false;
  bool eventFilter(QObject*, QEvent* e) override {
    if (e->type() == QEvent::Paint && loop && !seen) {
      seen = true;
      loop->quit();
    }
    return false;
  }
};

void run_loop_for(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
  loop.exec();
}

void data_to_paint(benchmark::State& state) {
  window_fixture f(false, false);
  f.form->map_refresh_change(int(state.range(0)));
  f.form->finish_creation();
  const bool own_frame = state.range(1) != 0;
  paint_watch watch;
  f.form->map_image()->installEventFilter(&watch);
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> quiet(150, 400);
  std::vector<double> ms;
  for (auto _ : state) {
    run_loop_for(quiet(rng));
    QEventLoop loop;
    watch.loop = &loop;
    watch.seen = false;
    const auto t0 = std::chrono::steady_clock::now();
    if (own_frame) f.form->request_data_repaint();
    else f.form->repaint_requested = true;
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    if (!watch.seen) loop.exec();
    watch.loop = nullptr;
    const double d = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    ms.push_back(d);
    state.SetIterationTime(d / 1000.0);
  }
  std::sort(ms.begin(), ms.end());
  if (!ms.empty()) {
    state.counters["p50_ms"] = ms[ms.size() / 2];
    state.counters["p99_ms"] = ms[std::min(ms.size() - 1, size_t(0.99 * double(ms.size())))];
  }
}
BENCHMARK(data_to_paint)->ArgsProduct({{10, 60}, {0, 1}})->Iterations(60)->UseManualTime()
    ->Unit(benchmark::kMillisecond);

void goal_frame(benchmark::State& state) { run(state, true, false, true, true); }
void goal_frame_with_table(benchmark::State& state) { run(state, true, true, true, true); }
void goal_frame_growing(benchmark::State& state) { run(state, true, false, true, true, track_frames::growing); }
void goal_frame_every_dot(benchmark::State& state) { run(state, true, false, true, true, track_frames::every_dot); }
void goal_frame_live(benchmark::State& state) { run(state, true, false, true, true, track_frames::live); }
void goal_frame_with_table_live(benchmark::State& state) { run(state, true, true, true, true, track_frames::live); }
BENCHMARK(goal_frame)->Unit(benchmark::kMillisecond);
BENCHMARK(goal_frame_with_table)->Unit(benchmark::kMillisecond);
BENCHMARK(goal_frame_growing)->Unit(benchmark::kMillisecond);
BENCHMARK(goal_frame_every_dot)->Unit(benchmark::kMillisecond);
BENCHMARK(goal_frame_live)->Unit(benchmark::kMillisecond);
BENCHMARK(goal_frame_with_table_live)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) { return run_qt_benchmarks<QApplication>(argc, argv); }
