// The names of the self-test's pictures and the one counter that numbers the program's
// oscilloscope pictures (plain C++).
#pragma once

#include <cstdint>
#include <string>

namespace vz {

// Program-wide, 0 at start; each saved oscilloscope picture takes its value and moves it on.
int32_t& picture_counter();

enum class selftest_picture_kind { signal, spectrum };

// "oscilloscope_" + the unit's short CPU id + "_" + the date stamp + "_s" or "_sp" +
// "_n" + the two-digit address twice (receiver and transmitter are the same unit) + "_" +
// the counter in three digits or more + ".png".
std::string selftest_picture_name(const std::string& cpu_id_text, const std::string& date_stamp,
                                  selftest_picture_kind kind, int32_t address, int32_t counter);

}  // namespace vz
