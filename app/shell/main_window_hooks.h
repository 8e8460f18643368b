// The calls by which the units of the shell reach the main window (or the parts it
// shows) without importing it: each goes to the main window while it exists and does
// nothing (or answers false) before it is made and after it is gone.
#pragma once

#include <cstdint>
#include <string>

namespace vz {

// The "Advanced mode" item: the interface-mode switch takes the new state.
void call_set_interface_mode(bool advanced);
void call_apply_mode_to_menu();
void call_refresh_menu_visibility();
void call_show_status_number(int32_t n);  // status panel 7
void call_set_connection_status(const std::string& text);

}  // namespace vz
