// For tests of the whole program: at the close, a few lines telling what the device list and
// the map window's message lists hold, one fact per line so a test finds it by its prefix.
#pragma once

#include <string>

#include "devices/checks/check_links.h"

namespace vz {

class trobots_list;

// The lines, each ending in a newline:
// "vodudoduz test devices:" every active record: address, type code, firmware, whether its
//   identification reads are all answered ("tree", else "reading") and its state answers;
// "vodudoduz test states:" the active records whose state is not the normal one, with the
//   state line their buttons' hints show, joined by " | ";
// "vodudoduz test buttons:" the device bar's buttons that are shown, and those of devices
//   known by their type on another page of the bar: address, caption, face colour, ":off"
//   for a button that takes no click;
// "vodudoduz test coordinates:" the active records' coordinates rows that hold a position,
//   in millimetres;
// "vodudoduz test messages left:" / "... right:" the window's two lists, joined by " | ".
std::string closing_report(trobots_list& list, check_window& window);

}  // namespace vz
