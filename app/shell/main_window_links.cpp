#include "app/shell/main_window_links.h"

namespace vz {

main_window_links& window_links() {
  static main_window_links links;
  return links;
}

bool link_or(const std::function<bool()>& fn, bool fallback) { return fn ? fn() : fallback; }

void link_run(const std::function<void()>& fn) {
  if (fn) fn();
}

void open_window_of(const std::string& item_name) {
  auto& table = window_links().open_window;
  auto it = table.find(item_name);
  if (it != table.end() && it->second) it->second();
}

std::string program_version_text() {
  const auto& fn = window_links().version_text;
  return fn ? fn() : "9.20.0";
}

}  // namespace vz
