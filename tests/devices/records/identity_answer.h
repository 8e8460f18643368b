// A made-up version answer for the record tests: firmware 8.47.1 and the identity given.
#pragma once

#include <cstdint>

#include "devices/records/device_record.h"

namespace testsupport {

using version_answer = vz::trobot_vodudoduz_parameters::version_answer;

inline version_answer identity(uint8_t type, uint8_t variant = 0, int32_t hw_code = 0) {
  version_answer a;
  a.fw_major = 8, a.fw_minor = 47, a.fw_build = 1;
  a.type_code = type, a.hw_variant = variant, a.hw_code = hw_code;
  return a;
}

}  // namespace testsupport
