// The program's few modal message boxes. Until start-up has enabled dialogs (all
// windows exist) nothing is shown and 0 comes back, which no caller takes for a
// confirmation: a question asked too early counts as a refusal.
#pragma once

#include <functional>
#include <string>

namespace vz {

// Dialog kinds.
enum : int { dlg_warning = 0, dlg_error = 1, dlg_information = 2, dlg_confirmation = 3, dlg_custom = 4 };
// Button bits.
enum : int {
  btn_yes = 1 << 0, btn_no = 1 << 1, btn_ok = 1 << 2, btn_cancel = 1 << 3,
  btn_abort = 1 << 4, btn_retry = 1 << 5, btn_ignore = 1 << 6,
};
// Results.
enum : int { res_none = 0, res_ok = 1, res_cancel = 2, res_abort = 3, res_retry = 4, res_ignore = 5, res_yes = 6, res_no = 7 };

// Shows text (cut at 255 characters) in a modal box; the pressed button's result, or 0
// while dialogs are not enabled.
int message_dlg(const std::string& text, int kind, int buttons);
// The same with the whole text, over a window of the caller's (a QWidget): a box that
// explains a refusal is not cut short, and a window kept on top of the others cannot
// hide it.
int message_dlg_over(void* owner, const std::string& text, int kind, int buttons);
// The window the box being shown opens over; none for message_dlg.
void* message_dlg_owner();

// Whether start-up has enabled dialogs; the shell points this at its global flag.
std::function<bool()>& dialogs_enabled_source();
// The box itself; replaced by tests so that nothing modal opens.
using message_box_fn = std::function<int(const std::string& text, int kind, int buttons)>;
message_box_fn& message_box_hook();

}  // namespace vz
