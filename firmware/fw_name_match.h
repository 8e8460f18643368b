// Whether a firmware file's name suits a device's family. A firmware file carries no
// identity record the program could read, so the name is all there is: each family's
// files carry one of a few name fragments, and a few families refuse names that belong to
// a look-alike family.
#pragma once

#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

// The name (its folder is ignored) against the target's family; false without a target.
// A target of type 0 or 255, or one running its bootloader, takes any name.
bool fw_file_name_matches_device(const std::string& file_name, const trobot_vodudoduz_parameters* target);
// The rule above in words for the operator, with an example name; empty without a target.
std::string fw_file_name_rule(const trobot_vodudoduz_parameters* target);

}  // namespace vz
