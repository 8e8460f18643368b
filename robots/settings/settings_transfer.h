// The robot settings files moved to and from the robot: the rows of the record that holds
// them are packed into the handler's file and sent, and a read file is unpacked into them.
#pragma once

#include <string>

#include "robots/files/device_files.h"

namespace vz {

class trobot_vodudoduz_parameters;

// The record whose tree holds the settings rows the device's handler serves: the device's
// own record when it has them, else the robot it carries; nullptr when neither has rows.
trobot_vodudoduz_parameters* settings_rows_holder(trobot_vodudoduz_parameters& device);

// Packs the rows into the handler's file (added when the handler lacks it) and starts its
// write. False with the reason, nothing sent, when the device's handler is no robot model
// keeping the file, a row is missing or the write request is busy.
bool write_settings_file(trobot_vodudoduz_parameters& device, device_file_id id, std::string& error);

}  // namespace vz
