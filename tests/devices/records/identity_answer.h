// A made-up version answer for the record tests: firmware 8.47.1 and the identity given;
// and a modem's routed devices list of initialised devices at firmware 7.5.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <utility>

#include "devices/records/device_record.h"
#include "tessaro.h"

namespace testsupport {

using version_answer = vz::trobot_vodudoduz_parameters::version_answer;

inline version_answer identity(uint8_t type, uint8_t variant = 0, int32_t hw_code = 0) {
  version_answer a;
  a.fw_major = 8, a.fw_minor = 47, a.fw_build = 1;
  a.type_code = type, a.hw_variant = variant, a.hw_code = hw_code;
  return a;
}

inline routed_devices_list2 listed(std::initializer_list<std::pair<uint8_t, uint8_t>> address_type) {
  routed_devices_list2 list{};
  for (auto [address, type] : address_type) {
    routed_device_entry2& e = list.entries[list.count++];
    e.byte0 = address;
    e.byte1 = 7;
    e.byte2 = 5;
    e.byte3_low = type;
    e.byte6 = 0x01;
  }
  return list;
}

}  // namespace testsupport
