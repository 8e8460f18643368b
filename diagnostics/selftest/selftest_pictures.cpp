#include "diagnostics/selftest/selftest_pictures.h"

#include "base/util/text_format.h"

namespace vz {

int32_t& picture_counter() {
  static int32_t counter = 0;
  return counter;
}

std::string selftest_picture_name(const std::string& cpu_id_text, const std::string& date_stamp,
                                  selftest_picture_kind kind, int32_t address, int32_t counter) {
  const std::string unit = "_n" + int_to_str_pad2(address);
  return "oscilloscope_" + cpu_id_text + "_" + date_stamp + (kind == selftest_picture_kind::signal ? "_s" : "_sp") +
         unit + unit + "_" + int_to_str_pad3(counter) + ".png";
}

}  // namespace vz
