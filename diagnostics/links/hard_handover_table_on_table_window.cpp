/*
 * Passes handover rows, column titles and visibility on to a window and grid fetched through
 * getters at each call; while a getter returns null, its calls do nothing.
 */
#include "diagnostics/links/hard_handover_table_on_table_window.h"

#include <QTableWidget>
#include <QWidget>

#include "diagnostics/handover/window/rovik_info_form.h"

namespace vz {

void hard_handover_table_on_table_window::set_rows(const std::vector<handover_row>& rows) {
  if (QTableWidget* grid = grid_()) fill_handover_grid(*grid, rows);
}

void hard_handover_table_on_table_window::set_header() {
  if (QTableWidget* grid = grid_()) set_handover_header(*grid);
}

void hard_handover_table_on_table_window::set_shown(bool shown) {
  QWidget* w = window_();
  if (!w) return;
  if (shown) {
    w->show();
    // show() does not bring an already visible window forward, so it is raised as well.
    w->raise();
  } else {
    w->close();
  }
}

}  // namespace vz
