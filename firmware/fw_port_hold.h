// Which port a firmware write holds. While a write streams blocks to a unit on a USB port
// of its own, nothing else may touch that port: the stream restart, the scan of USB units
// and the command files ask here before they do. One record for the whole program, read
// and written on the GUI thread only.
#pragma once

#include <string>

namespace vz {

// Holds the port (its name trimmed of characters below 33); a blank name changes nothing.
// A second begin replaces the first: one port at a time.
void fw_port_hold_begin(const std::string& port_name);
void fw_port_hold_end();
// A port is held and it is this one (letter case ignored, blanks around either trimmed).
bool fw_port_hold_is_port(const std::string& port_name);
bool fw_port_hold_active();
// The held name, empty when nothing is held.
std::string fw_port_hold_port_name();

}  // namespace vz
