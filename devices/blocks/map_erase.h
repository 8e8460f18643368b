// The operator's answer before a map is erased in a device.
#pragma once

namespace vz {

class trobot_vodudoduz_parameters;

// The operator's yes to erasing the device's map ("Erase map in modem?" / "Erase map in the
// beacon n"); true without a question for a unit that holds no map.
bool confirm_map_erase(const trobot_vodudoduz_parameters& device);

}  // namespace vz
