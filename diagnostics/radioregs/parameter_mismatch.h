// What the parameter mismatch window says of one device: its button's caption and which of
// the settings compared across the beacons of its family differ from the others (the
// device check marks them on the rows).
#pragma once

#include <string>
#include <vector>

namespace vz {

class trobot_vodudoduz_parameters;

// "<button caption> parameters differs from others:"
std::string mismatch_caption(const trobot_vodudoduz_parameters& d);
// One line per marked setting, in the rows' order.
std::vector<std::string> mismatch_lines(const trobot_vodudoduz_parameters& d);

}  // namespace vz
