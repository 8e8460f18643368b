// The distances chart: made at start-up in its window order place, opened by the Tools
// menu item, reading the map data's distance table.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "diagnostics/distchart/window/range_matrix_chart_table.h"
#include "diagnostics/distchart/window/range_graph_form.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {
QPointer<Trange_graph_form> g_chart_window;
}  // namespace

void wire_diag_distchart() {
  static range_matrix_chart_table table(main_range_matrix());
  distance_table() = &table;
  register_window("Trange_graph_form", [](QWidget* main) -> QWidget* {
    g_chart_window = new Trange_graph_form(*distance_table(), main);
    return g_chart_window;
  });
  window_links().open_window["menu_dist_graph_item"] = [] {
    if (g_chart_window) g_chart_window->open_window();
  };
}

}  // namespace vz
