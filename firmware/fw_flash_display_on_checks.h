// Where the flash indicator's messages show: its flash slot in the map window's messages
// list, its note slot in the information list, both through the device checks' window
// looked up at every call.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/messages/messages_list.h"
#include "devices/checks/check_links.h"
#include "firmware/fw_flash_indicator.h"

namespace vz {

class fw_flash_display_on_checks final : public fw_flash_display {
 public:
  static constexpr int32_t kFlashSlotKind = 3000;  // clear of the system check's and the live data's kinds
  static constexpr int32_t kFlashNoteSlotKind = 3001;

  // repaint: the main window repainted at once with pending messages run; marks: the
  // caption, status bar and wizard panel redrawn from the indicator as it stands.
  fw_flash_display_on_checks(check_window& (*window)(), std::function<void()> repaint,
                             std::function<void()> marks = {})
      : window_(window), repaint_(std::move(repaint)), marks_(std::move(marks)) {}
  void show_flash(const std::string& text, double seconds, uint32_t colour) override;
  void clear_flash() override;
  void show_note(const std::string& text, double seconds, uint32_t colour) override;
  void clear_note() override;
  void repaint_now() override;
  void show_marks_now() override;

 private:
  check_window& (*window_)();
  std::function<void()> repaint_;
  std::function<void()> marks_;
  tmessages_list_item flash_{kFlashSlotKind, 0, false};
  tmessages_list_item note_{kFlashNoteSlotKind, 0, false};
};

}  // namespace vz
