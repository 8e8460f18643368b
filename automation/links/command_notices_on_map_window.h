// The supervisors' notices in the map window's message lists. The window is looked up at
// every call: one not made yet (or gone at exit) takes nothing.
#pragma once

#include <cstdint>
#include <string>

#include "automation/commands/command_notices.h"
#include "base/messages/messages_list.h"
#include "map/window/map_window_answers.h"

namespace vz {

// The supervisors' notices in the map window's message lists, one slot per kind: the
// firmware notice meant for the right and the fusion-paused note stand in the right list.
class command_notices_on_map_window final : public command_notices {
 public:
  explicit command_notices_on_map_window(map_form_getter form) : form_(form) {}
  void post_notice(notice_slot slot, const std::string& text, double seconds, uint32_t colour) override;
  void show_notice(bool on, notice_slot slot, const std::string& text, double seconds, uint32_t colour) override;

 private:
  map_form_getter form_;
  tmessages_list_item slots_[size_t(notice_slot::count)] = {
      {4300, 0, false}, {4301, 0, false}, {4302, 0, false}, {4303, 0, false}, {4304, 0, false},
      {4305, 0, false}, {4306, 0, false}, {4307, 0, false}, {4308, 0, false}};
};

}  // namespace vz
