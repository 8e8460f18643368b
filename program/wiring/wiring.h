// The program's one wiring place: each area's file plugs that area's implementations into
// the interfaces the other areas declare, and says which stand-ins are still in use.
#pragma once

#include <string>

namespace vz {

// Every area, in the order the start-up needs them; runs once the application object
// exists and before any window is made.
void wire_program();

// The modem port connection manager: takes the port named on the command line, feeds the
// main window's connection text and port popup, opens the port once dialogs are enabled
// and lets it go at close.
void wire_port_connection();

// A notice the operator must see without a box that would stop the start-up (a refused
// port name, a settings file that cannot be read or written): the latest one stays in the
// status bar's last panel; before the main window exists it waits until the modem link
// starts.
void show_status_notice(const std::string& text);

// The tool windows, the start-up splash, the import of an earlier installation and the
// port hand-over with the companion 3D viewer: registers their windows with the window
// registry and answers what the start-up and the main window ask of them.
void wire_shell_periphery();

}  // namespace vz
