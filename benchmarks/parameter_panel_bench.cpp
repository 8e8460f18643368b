// The parameter panel drawn offscreen with the largest tree: every group of a device's
// tree opened, the device shown.
//
//   relayout    the tree laid out again into an empty grid: row count, every caption and
//               value cell written (counter rows: the grid's rows)
//   relayout_unchanged  laid out again over the same rows (a refresh)
//   repaint     the visible rows painted once by the grid's delegate
//
// Aims: relayout under 5 ms, repaint under 2 ms.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTableView>

#include <memory>

#include "app/panel/parameter_panel.h"
#include "app/widgets/desktop_services.h"
#include "base/strings/string_table.h"
#include "devices/records/robots_list.h"
#include "benchmarks/qt_bench_main.h"

namespace {

void open_all(vz::tvodudoduz_parameters_group& group) {
  group.expanded = true;
  for (const auto& slot : group.children)
    if (auto* g = dynamic_cast<vz::tvodudoduz_parameters_group*>(slot.row)) open_all(*g);
}

struct panel_fixture {
  panel_fixture() {
    vz::install_desktop_services();
    if (vz::string_entry_count() == 0) vz::build_string_table();
    list = std::make_unique<vz::trobots_list>();
    // The largest tree: the record whose opened tree takes the most grid rows.
    int32_t most = -1;
    for (int a : {0, 1}) {
      vz::trobot_vodudoduz_parameters* d = list->device(a);
      d->active = true;
      d->type_code = a == 0 ? 48 : 57;
      open_all(*d->root);
      list->set_selected_device(d);
      const int32_t n = list->rows_used();
      if (n > most) most = n, device = d;
    }
    list->set_selected_device(device);
    form = std::make_unique<vz::Tvodudoduz_symb_form>();
    form->stop_timers();
    form->bind_robots_list(list.get());
    form->resize(vz::Tvodudoduz_symb_form::kPanelWidth, 700);
    form->show();
    QApplication::processEvents();
  }
  std::unique_ptr<vz::trobots_list> list;
  vz::trobot_vodudoduz_parameters* device = nullptr;
  std::unique_ptr<vz::Tvodudoduz_symb_form> form;
};

// Made at the first run, and let go before the application.
std::unique_ptr<panel_fixture>& fixture_slot() {
  static std::unique_ptr<panel_fixture> f;
  return f;
}

panel_fixture& fixture() {
  std::unique_ptr<panel_fixture>& f = fixture_slot();
  if (!f) f = std::make_unique<panel_fixture>();
  return *f;
}

void relayout(benchmark::State& state) {
  panel_fixture& f = fixture();
  for (auto _ : state) {
    state.PauseTiming();
    f.form->set_row_count(0);
    state.ResumeTiming();
    f.form->presenter().relayout();
  }
  state.counters["rows"] = f.form->row_count();
}
BENCHMARK(relayout)->Unit(benchmark::kMillisecond);

void relayout_unchanged(benchmark::State& state) {
  panel_fixture& f = fixture();
  for (auto _ : state) f.form->presenter().relayout();
  state.counters["rows"] = f.form->row_count();
}
BENCHMARK(relayout_unchanged)->Unit(benchmark::kMillisecond);

void repaint(benchmark::State& state) {
  panel_fixture& f = fixture();
  QWidget* cells = f.form->grid()->viewport();
  for (auto _ : state) cells->repaint();
  state.counters["rows"] = f.form->row_count();
}
BENCHMARK(repaint)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  return run_qt_benchmarks<QApplication>(argc, argv, [] { fixture_slot().reset(); });
}
