/*
 * Connects the handover log and form to the map's submaps and to the hard handover table's window,
 * whose grid and window are looked up on every call, so calls made while there is none do nothing.
 */
#include "diagnostics/handover/window/handover_for_program.h"

#include <QTableWidget>
#include <QWidget>

#include "diagnostics/handover/window/rovik_info_form.h"
#include "map/data/submap_model.h"

namespace vz {

std::optional<std::string> handover_submaps_of_map::frequencies_text(int32_t number) {
  const tsubmap* s = main_submaps().find_submap(number);
  // No value here makes the log stop filling the record.
  if (!s) return std::nullopt;
  return s->frequencies_text();
}

void hard_handover_table_window::set_rows(const std::vector<handover_row>& rows) {
  if (QTableWidget* grid = grid_()) fill_handover_grid(*grid, rows);
}

void hard_handover_table_window::set_header() {
  if (QTableWidget* grid = grid_()) set_handover_header(*grid);
}

void hard_handover_table_window::set_shown(bool shown) {
  QWidget* w = window_();
  if (!w) return;
  if (shown) {
    w->show();
    w->raise();
  } else {
    w->close();
  }
}

}  // namespace vz
