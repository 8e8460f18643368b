// The profile scan's steps through the radio search window. The window is looked up at
// every call: one not made yet answers as missing.
#pragma once

#include <string>
#include <vector>

#include "automation/commands/profile_scan.h"

namespace vz {

class Trf_scan_form;

// The profile scan's steps through the radio search window.
class profile_scan_window_on_rf_scan_form final : public profile_scan_window {
 public:
  explicit profile_scan_window_on_rf_scan_form(Trf_scan_form* (*window)()) : window_(window) {}
  bool exists() override;
  void close_if_shown() override;
  std::vector<std::string> load_search_list() override;
  std::string send_scan_step(int index, int target) override;

 private:
  Trf_scan_form* (*window_)();
};

}  // namespace vz
