// What the commands reach in the program's windows: the map window and its view (their
// sizes, the screen transform, clicks, the frames, a device item's heading), the parameter
// panel (its reset button, its dock and Ctrl buttons, its "Upload via radio" box), the
// firmware's flash band and the main menu's check marks, and the time-reset timing window.
// Every window is looked up at every call: one not made yet (or gone at exit) answers as
// missing and takes nothing.
#pragma once

#include "automation/commands/command_hooks.h"
#include "automation/commands/map_command_support.h"
#include "map/window/map_window_answers.h"

namespace vz {

void plug_window_command_hooks(command_hooks& h, map_form_getter form_of, map_view_getter view_of);
void plug_map_view_command_hooks(map_view_hooks& h, map_form_getter form_of, map_view_getter view_of);
// The "Upload via radio" box of the parameter panel and the boot window's check mark in the
// Firmware menu.
void plug_panel_and_menu_marks();

}  // namespace vz
