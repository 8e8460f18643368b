// What the commands reach in the program's windows: the map window and its view (their
// sizes, the screen transform, clicks, the frames, a device item's heading), the parameter
// panel (its reset button, its dock and Ctrl buttons, its "Upload via radio" box), the
// firmware's flash band and the main menu's check marks, the radio search window's scan
// steps, the time-reset timing window, and the supervisors' notices in the map window's
// message lists. Every window is looked up at every call: one not made yet (or gone at exit)
// answers as missing and takes nothing.
#pragma once

#include <string>
#include <vector>

#include "automation/commands/command_hooks.h"
#include "automation/commands/command_notices.h"
#include "automation/commands/map_command_support.h"
#include "automation/commands/profile_scan.h"
#include "base/messages/messages_list.h"
#include "map/window/map_window_answers.h"

namespace vz {

class Trf_scan_form;

void plug_window_command_hooks(command_hooks& h, map_form_getter form_of, map_view_getter view_of);
void plug_map_view_command_hooks(map_view_hooks& h, map_form_getter form_of, map_view_getter view_of);
// The "Upload via radio" box of the parameter panel and the boot window's check mark in the
// Firmware menu.
void plug_panel_and_menu_marks();

// The supervisors' notices in the map window's message lists, one slot per kind: the
// firmware notice meant for the right and the fusion-paused note stand in the right list.
class notices_for_map final : public command_notices {
 public:
  explicit notices_for_map(map_form_getter form) : form_(form) {}
  void post_notice(notice_slot slot, const std::string& text, double seconds, uint32_t colour) override;
  void show_notice(bool on, notice_slot slot, const std::string& text, double seconds, uint32_t colour) override;

 private:
  map_form_getter form_;
  tmessages_list_item slots_[size_t(notice_slot::count)] = {
      {4300, 0, false}, {4301, 0, false}, {4302, 0, false}, {4303, 0, false}, {4304, 0, false},
      {4305, 0, false}, {4306, 0, false}, {4307, 0, false}, {4308, 0, false}};
};

// The profile scan's steps through the radio search window.
class search_window_for_scan final : public profile_scan_window {
 public:
  explicit search_window_for_scan(Trf_scan_form* (*window)()) : window_(window) {}
  bool exists() override;
  void close_if_shown() override;
  std::vector<std::string> load_search_list() override;
  std::string send_scan_step(int index, int target) override;

 private:
  Trf_scan_form* (*window_)();
};

}  // namespace vz
