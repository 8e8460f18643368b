// The service zone of the working submap set by a command: a square, a rectangle in map
// metres, or the automatic box around the live stationary beacons. Every automatic box is
// remembered in _zone_auto.txt, so that a zone the operator shaped by hand can be told from
// one the program drew.
#pragma once

#include <string>

namespace vz {

// Builds and applies the automatic box; the box text, or the reason it was not built.
bool zone_auto_box(std::string& text);
// The working submap's zone differs from the last automatic box (or none is recorded).
bool zone_is_hand_shaped();

}  // namespace vz
