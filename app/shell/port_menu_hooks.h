// What the port menus of the status bar, the map window and the network modem window
// call: the connection manager's choice and list, behind the menus' own names and tags.
#pragma once

#include <cstdint>

#include "tessaro.h"

namespace vz {

// Menu tags of the port menus.
constexpr int32_t kPortTagAutoSearch = 10001;  // "COM port (auto)"
constexpr int32_t kPortTagUdpFirst = 11000;    // network modem 0; 11000 + i is modem i
constexpr int32_t kPortTagUdpLast = 11999;
// Entries 0..98 of the port list carry their index as tag; 99 selects nothing.
constexpr int32_t kPortTagLastSerial = 98;

// Applies the operator's choice of a port menu.
void port_menu_choose(int32_t tag);
// Fills the list for a port menu and the current port number (-1 when none); false when
// the port list could not be read.
bool port_list_get(port_list_buffer& list, int32_t& com_number);

}  // namespace vz
