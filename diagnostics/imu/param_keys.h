// The IMU area's two parameter tables reached by key, as the command file reads and sets
// them: a mobile beacon's fusion settings and an RHU's post-processing settings. A set
// that is refused changes nothing; a taken one leaves the row modified, so the device
// record's write of changed blocks sends it.
#pragma once

#include <string>

namespace vz {

class trobot_vodudoduz_parameters;

struct key_answer {
  bool ok = false;
  std::string text;  // the status line, or why not
};

key_answer fparam_report(trobot_vodudoduz_parameters& d, const std::string& key);
key_answer fparam_set(trobot_vodudoduz_parameters& d, const std::string& key, const std::string& value);
key_answer rhuparam_report(trobot_vodudoduz_parameters& d, const std::string& key);
key_answer rhuparam_set(trobot_vodudoduz_parameters& d, const std::string& key, const std::string& value);

}  // namespace vz
