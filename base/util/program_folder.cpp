#include "base/util/program_folder.h"

#include "wire/home_folder.h"

namespace vz {

std::string exe_folder() { return tessaro::home_folder("VODUDODUZ_HOME", "vodudoduz") + "/"; }

std::string program_file(const std::string& name) { return exe_folder() + name; }

}  // namespace vz
