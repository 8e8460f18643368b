// The serial ports the operator left for another one. The program opens none of them again
// by itself: a port left but still listed (a pseudo-terminal stays known by its name once
// closed) would otherwise be taken for a unit on a port of its own and opened beside the
// chosen modem. Choosing a port again, in the menu or by a command, takes it back; a port
// that leaves the list is forgotten, so a unit plugged in again on it is new.
#pragma once

#include <string>
#include <vector>

namespace vz {

// Names as the library lists them ("pts/3", "ttyACM0").
void note_port_left(const std::string& name);
void take_port_back(const std::string& name);
bool port_was_left(const std::string& name);
void forget_left_ports_not_listed(const std::vector<std::string>& listed);
void reset_ports_left();

}  // namespace vz
