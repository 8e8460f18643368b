/*
 * Hands the indicator's messages on to two lists of the checks' window, each under the address of
 * this object's own list item.
 */
#include "firmware/fw_flash_display_on_checks.h"

namespace vz {

void fw_flash_display_on_checks::show_flash(const std::string& text, double seconds, uint32_t colour) {
  window_().left().post_message(&flash_, text, seconds, colour);
}
void fw_flash_display_on_checks::clear_flash() { window_().left().clear_message(&flash_); }
void fw_flash_display_on_checks::show_note(const std::string& text, double seconds, uint32_t colour) {
  window_().info().post_message(&note_, text, seconds, colour);
}
void fw_flash_display_on_checks::clear_note() { window_().info().clear_message(&note_); }
void fw_flash_display_on_checks::repaint_now() {
  if (repaint_) repaint_();
}
void fw_flash_display_on_checks::show_marks_now() {
  // The constructor lets marks be left out, and calling an empty std::function would throw.
  if (marks_) marks_();
}

}  // namespace vz
