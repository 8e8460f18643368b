// The robot configuration text as the robot search reads it: any bytes end in values or
// in "invalid value at line n", never in a throw or a read past the text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "map/control/robot_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  vz::robot_config_values values;
  std::string error;
  const bool ok = vz::read_robot_config(text, values, error);
  if (!ok && error.rfind("invalid value at line ", 0) != 0) std::abort();
  if (ok && !values.found && (values.master != -1 || values.slave != -1)) std::abort();
  return 0;
}
