// Hooks one program part into the shell at start-up: what the part needs of the main
// window and what the main window, its menus and its status bar call of the part.
#pragma once

#include <string>

namespace vz {

// The modem port connection manager: takes the port named on the command line, feeds the
// main window's connection text and port popup, opens the port once dialogs are enabled
// and lets it go at close.
void wire_port_connection();
// The last refusal of the connection manager the operator was told of; empty when none.
const std::string& port_connection_notice_text();

}  // namespace vz

namespace vz {

// The tool windows, the start-up splash, the import of an earlier installation and the
// port hand-over with the companion 3D viewer: registers their windows with the window
// registry and fills the start-up's and the main window's slots they answer.
void wire_shell_periphery();

}  // namespace vz
