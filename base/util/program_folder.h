// The program folder: where everything the program keeps "beside the program" lives.
// One function answers it; nothing else builds these paths.
#pragma once

#include <string>

namespace vz {

// $VODUDODUZ_HOME when set, else the executable's folder when writable, else
// $XDG_DATA_HOME/vodudoduz (~/.local/share/vodudoduz). With a trailing '/'.
// Created when missing.
std::string exe_folder();

// exe_folder() + name.
std::string program_file(const std::string& name);

}  // namespace vz
