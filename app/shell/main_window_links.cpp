/*
 * Holds the one table of links and the small helpers that go through it, so callers reach a part
 * without knowing what is plugged in.
 */
#include "app/shell/main_window_links.h"

namespace vz {

main_window_links& window_links() {
  static main_window_links links;
  return links;
}

void open_window_of(const std::string& item_name) {
  auto& table = window_links().open_window;
  // find, not operator[], so an unknown name adds no empty entry.
  auto it = table.find(item_name);
  if (it != table.end() && it->second) it->second();
}

void refresh_parameter_panels() {
  parameter_panels_view& panels = *window_links().panels;
  if (panels.exist()) panels.refresh_all(true);
}

void show_parameter_panel_row_at_top(int32_t grid_row) {
  parameter_panels_view& panels = *window_links().panels;
  if (panels.exist()) panels.show_row_at_top(grid_row);
}

std::string program_version_text() { return "9.20.0"; }

}  // namespace vz
