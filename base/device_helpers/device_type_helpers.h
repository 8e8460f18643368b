// The program's finer classification of the device-type code a unit reports, refined by
// its hardware variant byte and its hardware code byte, on top of the library's coarse
// device_type_is_* predicates. Codes 0 and 255 mean no device or not yet known; of a
// pair of codes the even one is the stationary beacon, the odd one the rovik.
// Only the low eight bits of every code, variant and code byte count.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/util/colors.h"

namespace vz {

// Predicates on the type code alone.
bool device_type_is_rx_family(uint32_t code);               // 32, 41, 47
bool device_type_is_tisk_rx_or_imu_sensor(uint32_t code);   // 32, 47
bool device_type_is_tisk_family(uint32_t code);             // 32, 47, 36
bool device_type_is_not_imu_sensor(uint32_t code);          // all but 47
bool device_type_is_gravik_rx(uint32_t code);               // 41
bool device_type_is_gravik_tx(uint32_t code);               // 37
bool device_type_is_tisk_tx(uint32_t code);                 // 36
bool device_type_is_tx_beacon(uint32_t code);               // 36, 37
bool device_type_is_not_tx_only(uint32_t code);             // all but 36, 37
bool device_type_is_gravik_tx_or_lumetor(uint32_t code);    // 37, 44, 45, 58, 59
bool device_type_is_gravik_lumetor(uint32_t code);          // 44, 45, 58, 59
bool device_type_is_lumetor(uint32_t code);                 // 42, 43, 56, 57
bool device_type_is_lumetor_stationary(uint32_t code);      // 42, 56
bool device_type_is_lumetor_4(uint32_t code);               // 56 to 59
bool device_type_is_beacon_hw23(uint32_t code);             // 22, 23
bool device_type_is_beacon_hw27(uint32_t code);             // 30, 31
bool device_type_is_beacon_hw23_or_hw27(uint32_t code);     // 22, 23, 30, 31
bool device_type_is_odometer(uint32_t code);                // 40
bool device_type_is_modem_hw27(uint32_t code);              // 24
bool device_type_is_modem_hw32(uint32_t code);              // 48
bool device_type_is_modem_hw32_or_hubrex(uint32_t code);    // 48 or a hubrex
bool device_type_is_uwb_modem(uint32_t code);               // 51
bool device_type_is_uwb_beacon(uint32_t code);              // 52, 53
bool device_type_is_tarnex(uint32_t code);                  // 54
bool device_type_is_hubrex_or_tarnex(uint32_t code);        // 54 or a hubrex
bool device_type_is_modem_or_tarnex(uint32_t code);         // 54 or a modem
bool device_type_is_lidars(uint32_t code);                  // 55
bool device_type_is_robot_38(uint32_t code);
bool device_type_is_robot_39(uint32_t code);
bool device_type_is_q58_robot(uint32_t code);               // 49
bool device_type_is_odo_board(uint32_t code);               // 50

// Predicates on the type code and a second byte.
bool device_type_is_new_gen(uint32_t code, uint32_t variant);
bool device_type_is_lumetor_family(uint32_t code, uint32_t variant);
bool device_is_rx_only(uint32_t code, uint32_t hw_code);
bool device_has_usound_tx(uint32_t code, uint32_t hw_code, uint32_t variant);
bool device_is_imu_beacon(uint32_t code, uint32_t variant);
bool device_is_imu_variant(uint32_t code, uint32_t variant);
bool device_has_imu(uint32_t code, uint32_t variant);
bool device_is_kubrel2_master_beacon(uint32_t code, uint32_t variant);
bool device_is_kubrel2_slave_beacon(uint32_t code, uint32_t variant);
bool device_is_lumetor_ant(uint32_t code, uint32_t variant);
bool device_is_lumetor_rot(uint32_t code, uint32_t variant);
bool device_is_beacon_hw27_mag(uint32_t code, uint32_t variant);
bool device_is_lumetor4_rcu(uint32_t code, uint32_t variant);
bool device_is_rcu_modem_or_lumetor4_rcu(uint32_t code, uint32_t variant);
bool device_is_rcu_kind(uint32_t code, uint32_t variant);
// Whether a unit now at an address can take the place of the one stored there.
bool device_types_compatible(uint32_t stored_code, uint32_t stored_variant, uint32_t code, uint32_t variant);
bool hw_code_bootloader_bit(uint32_t hw_code);  // bit 4: the unit runs its bootloader

// Firmware versions. Every comparison of versions in the program uses this number:
// (major * 100 + minor) * 10 + the low four bits of build.
int32_t fw_version_number(uint32_t major, uint32_t minor, uint32_t build);

enum fw_status : int { fw_supported = 0, fw_unknown_type = 1, fw_too_old = 2, fw_too_new = 3 };
// Judges a version against the table of supported versions; 0 (nothing to judge) for
// type 0 or 255 or version 0.0. software_part is 0 for a unit's firmware, 1 for the
// high-level software of a hubrex or tarnex modem.
int fw_version_status(uint32_t code, uint32_t variant, uint8_t major, uint8_t minor, uint16_t build,
                      int software_part);
// The supported-versions settings may lift a unit's version before it is judged; the
// device list installs its table here. Unset: the version is judged as reported.
using fw_version_lift_fn = std::function<void(uint8_t& major, uint8_t& minor, uint16_t& build, uint32_t code,
                                              int software_part, uint32_t variant)>;
fw_version_lift_fn& fw_version_lift_hook();

// Ultrasound frequencies. Codes 1 to 9 index the table; code 0 and any other give
// 19000 Hz; code 6 (0 Hz) stands for no frequency. Lists offer them sorted by frequency.
int32_t usound_freq_code_to_hz(int32_t code);
int32_t usound_freq_at(int32_t index);  // table entry 0..8, else 0
int32_t usound_freq_nearest(int32_t hz);
int32_t usound_freq_nearest_index(int32_t hz);
int32_t usound_freq_index_to_code(int32_t list_index);
int32_t usound_freq_code_to_index(int32_t code);
color_t usound_freq_color(int32_t hz);

// Reference frequency of the unit's radio chip (0 CC1101, 1 CC1200, 2 CC1120), in Hz.
int32_t radio_xtal_hz(uint32_t code, uint32_t variant, float base_mhz, int32_t chip);

// A robot's maximum acceleration byte and maximum speed byte (1/8 m/s).
float accel_byte_to_mps2(uint8_t b);
uint8_t accel_mps2_to_byte(double mps2);
double from_eighths(uint8_t b);
uint8_t to_eighths_u8(double value);

// Identifier texts, upper-case hexadecimal.
std::string uid_short_hex(const uint8_t cpu_id[12]);  // bytes 4, 2, 0: the short CPU-id text
std::string empty_uid_short_hex();                     // "000000"
std::string cpu_id_hex(const uint8_t bytes[3]);        // bytes 2, 1, 0
std::string hex_digits_only(const std::string& text);  // 0-9 and A-F, upper-cased, in order
bool hex_digits_equal(const std::string& a, const std::string& b);  // both non-empty and equal

std::string beacon_rx_mode_name(int32_t mode, bool paired);

}  // namespace vz
