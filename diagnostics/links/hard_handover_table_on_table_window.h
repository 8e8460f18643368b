// The hard handover episodes go to the map's hard handover table window. That window and
// its grid are looked up at every call: none before start-up made them.
#pragma once

#include <vector>

#include "diagnostics/handover/handover_links.h"
#include "diagnostics/handover/rovik_handover_log.h"

class QTableWidget;
class QWidget;

namespace vz {

using table_window_getter = QWidget* (*)();
using table_grid_getter = QTableWidget* (*)();

class hard_handover_table_on_table_window final : public hard_handover_table {
 public:
  hard_handover_table_on_table_window(table_window_getter window, table_grid_getter grid)
      : window_(window), grid_(grid) {}
  void set_rows(const std::vector<handover_row>& rows) override;
  // Shown and raised, or closed.
  void set_shown(bool shown) override;
  // The table's column titles, once its window exists.
  void set_header();

 private:
  table_window_getter window_;
  table_grid_getter grid_;
};

}  // namespace vz
