// Late-bound hooks between the main window and the units that must reach it (or that it
// must reach) without importing each other. Each hook is a slot that one side fills and
// the other calls; a call through an empty slot does nothing (or answers false).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class QWidget;

namespace vz {

constexpr int kFolderHookCount = 9;

struct main_window_hooks {
  std::function<void(bool advanced)> hook_set_interface_mode;  // the interface-mode switch
  std::function<void()> hook_apply_mode_to_menu;               // the main window
  std::function<void()> hook_refresh_menu_visibility;          // the main window
  std::function<void(int32_t n)> hook_show_status_number;      // the main window: status panel 7
  std::function<void(const std::string& text)> hook_set_connection_status;  // the main window
  std::function<void()> hook_virtual_pen_click;                // nothing installs it
  std::function<bool()> hook_virtual_pen_checked;              // nothing installs it
  // The File menu's folder items, in menu order: logs, floor plans, screenshots,
  // oscilloscope, power monitor, radio debug, IMU, movement programs, radio frequencies
  // scanner. Called with the main window.
  std::array<std::function<void(QWidget* window)>, kFolderHookCount> hook_open_folder;
};
main_window_hooks& window_hooks();

void call_set_interface_mode(bool advanced);
void call_apply_mode_to_menu();
void call_refresh_menu_visibility();
void call_show_status_number(int32_t n);
void call_set_connection_status(const std::string& text);
void call_virtual_pen_click();
bool call_virtual_pen_checked();
void call_open_folder(int index, QWidget* window);

}  // namespace vz
