#include "app/shell/main_window_hooks.h"

namespace vz {

main_window_hooks& window_hooks() {
  static main_window_hooks hooks;
  return hooks;
}

void call_set_interface_mode(bool advanced) {
  if (auto& h = window_hooks().hook_set_interface_mode) h(advanced);
}

void call_apply_mode_to_menu() {
  if (auto& h = window_hooks().hook_apply_mode_to_menu) h();
}

void call_refresh_menu_visibility() {
  if (auto& h = window_hooks().hook_refresh_menu_visibility) h();
}

void call_show_status_number(int32_t n) {
  if (auto& h = window_hooks().hook_show_status_number) h(n);
}

void call_set_connection_status(const std::string& text) {
  if (auto& h = window_hooks().hook_set_connection_status) h(text);
}

void call_virtual_pen_click() {
  if (auto& h = window_hooks().hook_virtual_pen_click) h();
}

bool call_virtual_pen_checked() {
  auto& h = window_hooks().hook_virtual_pen_checked;
  return h && h();
}

void call_open_folder(int index, QWidget* window) {
  if (index < 0 || index >= kFolderHookCount) return;
  if (auto& h = window_hooks().hook_open_folder[size_t(index)]) h(window);
}

}  // namespace vz
