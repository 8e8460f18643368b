/*
 * Composes picture file names, holds the picture counter and judges the health values for the
 * information band. The functions keep no state apart from that counter, and the name functions
 * take its value as an argument, so moving it on is left to the caller.
 */
#include "diagnostics/selftest/selftest_pictures.h"

#include "base/util/text_format.h"

namespace vz {

int32_t& picture_counter() {
  static int32_t counter = 0;
  return counter;
}

std::string unit_picture_name(const std::string& prefix, const std::string& cpu_id_text, const std::string& date_stamp,
                              const std::string& view_tag, int32_t first_address, int32_t second_address,
                              int32_t counter) {
  return prefix + "oscilloscope_" + cpu_id_text + "_" + date_stamp + view_tag + "_n" + int_to_str_pad2(first_address) +
         "_n" + int_to_str_pad2(second_address) + "_" + int_to_str_pad3(counter) + ".png";
}

// Address 5 and counter 7 in a signal picture end in "_s_n05_n05_007.png".
std::string selftest_picture_name(const std::string& cpu_id_text, const std::string& date_stamp,
                                  selftest_picture_kind kind, int32_t address, int32_t counter) {
  return unit_picture_name("", cpu_id_text, date_stamp, kind == selftest_picture_kind::signal ? "_s" : "_sp", address,
                           address, counter);
}

// The limits themselves are in range. A cell at 3.5 V with the CPU at 3.4 V is still out, because
// 3.5 is not above 3.55. wide_max counts only for the gravik lumetor.
bool battery_voltage_out_of_range(bool gravik_lumetor, double battery, double cpu_supply, double wide_max) {
  if (gravik_lumetor) return battery < 3.6 || battery > wide_max;
  return battery < 3.5 || battery > 4.35 || battery <= cpu_supply + 0.15;
}

bool cpu_supply_out_of_range(double cpu_supply) { return cpu_supply < 3.1 || cpu_supply > 3.465; }

std::string quartz_text(uint8_t fault_bits) {
  switch (fault_bits & 3) {
    case 1: return "HSE error";
    case 2: return "LSE error";
    case 3: return "HSE error. LSE error";
    default: return "OK";
  }
}

}  // namespace vz
