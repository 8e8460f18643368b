/*
 * Drives the radio search window for the profile scan, fetching it through the getter at each
 * step; with no window the close does nothing and the list and the name come back empty.
 */
#include "automation/links/profile_scan_window_on_rf_scan_form.h"

#include "diagnostics/radiostat/window/rf_scan_form.h"

namespace vz {

bool profile_scan_window_on_rf_scan_form::exists() { return window_() != nullptr; }

void profile_scan_window_on_rf_scan_form::close_if_shown() {
  if (Trf_scan_form* w = window_(); w && w->isVisible()) w->close();
}

std::vector<std::string> profile_scan_window_on_rf_scan_form::load_search_list() {
  Trf_scan_form* w = window_();
  if (!w) return {};
  w->load_search_list();
  return w->search().paths();
}

std::string profile_scan_window_on_rf_scan_form::send_scan_step(int index, int target) {
  Trf_scan_form* w = window_();
  if (!w) return {};
  w->apply_scan_profile(index, target);
  // The window labels the scratch profile "Search: <name>".
  std::string name = w->search().view().profile_name_label;
  // The prefix is cut only at the very start: "Search: abc" gives "abc", a label without it comes
  // back whole.
  const std::string label = "Search: ";
  if (name.rfind(label, 0) == 0) name.erase(0, label.size());
  return name;
}

}  // namespace vz
