// The port menu that the status bar and the map's device popup both show: automatic
// search, the detected serial ports and the configured network modems, each item tagged
// as the connection manager takes it.
#pragma once

#include <cstdint>

#include "app/shell/main_window_links.h"

class QMenu;

namespace vz {

// Clears the menu and fills it anew from the connection manager's state.
void fill_port_menu(QMenu& menu, modem_port_menu& ports);
// The choice of an item: tags outside the menu's ranges are ignored, and a network modem
// that has no host (or is no longer configured) opens the network modems window instead.
void port_menu_chosen(int32_t tag, modem_port_menu& ports);

}  // namespace vz
