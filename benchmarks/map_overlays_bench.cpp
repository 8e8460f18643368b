// The map window's paint of its overlays, offscreen, into a 1600 x 900 picture: the rendered
// view of an empty map is copied under them in every case.
//
//   bare_frame      no cell (all switched off), the clock line only: the copy under them
//   plain_frame     the plain layout's toolbar cells and the clock line
//   advanced_frame  the advanced layout's toolbar cells (every cell on), the clock line
//   tables_frame    the advanced cells with the largest distance table: a submap's four
//                   beacons and a page of ten of its 23 mobile beacons (15 x 15 cells), and
//                   a five-channel panel
//
// Aims: the overlays cost well under a millisecond a frame at the map's highest refresh rate
// (100 frames a second, 10 ms a frame).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <memory>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "map/window/map_window.h"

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

struct window_fixture {
  window_fixture(bool advanced, bool tables_on, bool cells = true) {
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static int argc = 1;
    static char name[] = "map_overlays_bench";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    if (vz::string_entry_count() == 0) vz::build_string_table();
    vz::gparams() = vz::global_params();
    vz::gparams().view_advanced = advanced;
    vz::gparams().view_left_all = cells;
    if (tables_on) links.tables = &tables, links.sensors = &sensors;
    form = std::make_unique<vz::Tvodudoduz_graph_form>(view, links);
    form->resize(1600 + 145, 900 + 120);
    form->show();
    QApplication::processEvents();
    form->fit_map_image();
    QApplication::processEvents();
    picture = QImage(form->map_image()->size(), QImage::Format_RGB32);
  }
  bench_tables tables;
  bench_sensors sensors;
  vz::map_window_links links;
  vz::trobot_map_view view;
  std::unique_ptr<vz::Tvodudoduz_graph_form> form;
  QImage picture;
};

void run(benchmark::State& state, bool advanced, bool tables, bool cells = true) {
  window_fixture f(advanced, tables, cells);
  for (auto _ : state) {
    QPainter p(&f.picture);
    f.form->paint_map(p);
    benchmark::DoNotOptimize(f.picture.constBits());
  }
}

void bare_frame(benchmark::State& state) { run(state, false, false, false); }
void plain_frame(benchmark::State& state) { run(state, false, false); }
void advanced_frame(benchmark::State& state) { run(state, true, false); }
void tables_frame(benchmark::State& state) { run(state, true, true); }
BENCHMARK(bare_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(plain_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(advanced_frame)->Unit(benchmark::kMicrosecond);
BENCHMARK(tables_frame)->Unit(benchmark::kMicrosecond);

}  // namespace
