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
// The name every ultrasound window picture takes: prefix + "oscilloscope_" + the unit's
// short CPU id + "_" + the date stamp + the view's tag + "_n" and two digits or more for
// each of the two addresses + "_" + the counter in three digits or more + ".png".
std::string unit_picture_name(const std::string& prefix, const std::string& cpu_id_text, const std::string& date_stamp,
                              const std::string& view_tag, int32_t first_address, int32_t second_address,
                              int32_t counter);
std::string selftest_picture_name(const std::string& cpu_id_text, const std::string& date_stamp,
                                  selftest_picture_kind kind, int32_t address, int32_t counter);

// The unit's health as the pictures' information band shows it; a value out of its range
// is drawn on red. A gravik lumetor runs from a wide supply (3.6 ... 13.5 V, the
// oscilloscope's pictures take 13 V as its top); the other units from a cell of
// 3.5 ... 4.35 V that must stay more than 0.15 V above the CPU supply.
bool battery_voltage_out_of_range(bool gravik_lumetor, double battery, double cpu_supply, double wide_max = 13.5);
// The CPU supply: 3.1 ... 3.465 V.
bool cpu_supply_out_of_range(double cpu_supply);
// The quartz fault bits (bit 0 the high-speed, bit 1 the low-speed oscillator): "OK",
// or the errors joined by ". ".
std::string quartz_text(uint8_t fault_bits);

}  // namespace vz
