// Which unit a command means when it names a role ("main" modem or "rhu") instead of a
// radio address, and which image file a firmware command may write. A role that fits no
// unit, or more than one, is refused with the list of what is there: writing to the wrong
// unit is worse than writing nothing.
#pragma once

#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

// The display name, " cpu=" and the short CPU-id text, " port=" and the unit's own USB port.
std::string flash_target_text(const trobot_vodudoduz_parameters& d);
// kind "role" with "main" or "rhu" (lower case), "cpu" with a CPU-id text (its hexadecimal
// digits compared), "port" with a unit's own port name (letter case ignored). True with
// exactly one active unit that matches; otherwise false, device null and the reason.
bool flash_target_find(const std::string& kind, const std::string& value,
                       trobot_vodudoduz_parameters*& device, std::string& reason);
// The class of the device record, as the traces name it.
const char* device_record_class_name(const trobot_vodudoduz_parameters& d);
// A role override set by a forced "flashmodem" ends with its update (each command-file tick).
void flash_role_override_watch();
// role: "main" or "rhu" (lower case). True with exactly one active unit of that role;
// otherwise false, device null and the reason.
bool flash_target_by_role(const std::string& role, trobot_vodudoduz_parameters*& device, std::string& reason);

// The program's firmware folder, where command files take images from.
std::string firmware_folder();
// The image a command names, relative to the firmware folder or absolute, resolved with its
// links; false with the reason when it is missing or lies outside the folder.
bool firmware_image_path(const std::string& written, std::string& resolved, std::string& reason);

}  // namespace vz
