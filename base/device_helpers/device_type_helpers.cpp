/*
 * Turns the numeric codes of a device into answers about its kind, and converts between stored
 * bytes, frequencies, version numbers and text. The combined tests are built from smaller ones, so
 * a code added to a small list also changes the tests that use it. Version checking goes through
 * one table of supported ranges, after a hook that can be installed from outside. The frequency
 * functions share one table whose order links index, code and colour. The hook is the one piece of
 * changeable state here.
 */
#include "base/device_helpers/device_type_helpers.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <initializer_list>

#include "tessaro.h"

namespace vz {

namespace {

// Only the low byte takes part, so higher bits do not prevent a match: 0x120 is cut to 0x20 and
// matches 32.
bool in(uint32_t code, std::initializer_list<uint8_t> codes) {
  const uint8_t c = uint8_t(code);
  return std::find(codes.begin(), codes.end(), c) != codes.end();
}

uint8_t low(uint32_t v) { return uint8_t(v); }

}  // namespace

bool device_type_is_rx_family(uint32_t c) { return in(c, {32, 41, 47}); }
bool device_type_is_tisk_rx_or_imu_sensor(uint32_t c) { return in(c, {32, 47}); }
bool device_type_is_tisk_family(uint32_t c) { return in(c, {32, 47, 36}); }
bool device_type_is_not_imu_sensor(uint32_t c) { return low(c) != 47; }
bool device_type_is_gravik_rx(uint32_t c) { return low(c) == 41; }
bool device_type_is_gravik_tx(uint32_t c) { return low(c) == 37; }
bool device_type_is_tisk_tx(uint32_t c) { return low(c) == 36; }
bool device_type_is_tx_beacon(uint32_t c) { return in(c, {36, 37}); }
// A plain negation, so a code that no other test knows also answers true.
bool device_type_is_not_tx_only(uint32_t c) { return !in(c, {36, 37}); }
bool device_type_is_gravik_tx_or_lumetor(uint32_t c) { return in(c, {37, 44, 45, 58, 59}); }
bool device_type_is_gravik_lumetor(uint32_t c) { return in(c, {44, 45, 58, 59}); }
bool device_type_is_lumetor(uint32_t c) { return in(c, {42, 43, 56, 57}); }
bool device_type_is_lumetor_stationary(uint32_t c) { return in(c, {42, 56}); }
bool device_type_is_lumetor_4(uint32_t c) { return in(c, {56, 57, 58, 59}); }
bool device_type_is_beacon_hw23(uint32_t c) { return in(c, {22, 23}); }
bool device_type_is_beacon_hw27(uint32_t c) { return in(c, {30, 31}); }
bool device_type_is_beacon_hw23_or_hw27(uint32_t c) { return in(c, {22, 23, 30, 31}); }
bool device_type_is_odometer(uint32_t c) { return low(c) == 40; }
bool device_type_is_modem_hw27(uint32_t c) { return low(c) == 24; }
bool device_type_is_modem_hw32(uint32_t c) { return low(c) == 48; }
// The leading :: picks the global test instead of one in this namespace, and it receives the whole
// code, not just the low byte.
bool device_type_is_modem_hw32_or_hubrex(uint32_t c) { return low(c) == 48 || ::device_type_is_hubrex(c); }
bool device_type_is_uwb_modem(uint32_t c) { return low(c) == 51; }
bool device_type_is_uwb_beacon(uint32_t c) { return in(c, {52, 53}); }
bool device_type_is_tarnex(uint32_t c) { return low(c) == 54; }
bool device_type_is_hubrex_or_tarnex(uint32_t c) { return low(c) == 54 || ::device_type_is_hubrex(c); }
bool device_type_is_modem_or_tarnex(uint32_t c) { return low(c) == 54 || ::device_type_is_modem(c); }
bool device_type_is_lidars(uint32_t c) { return low(c) == 55; }
bool device_type_is_robot_38(uint32_t c) { return low(c) == 38; }
bool device_type_is_robot_39(uint32_t c) { return low(c) == 39; }
bool device_type_is_q58_robot(uint32_t c) { return low(c) == 49; }
bool device_type_is_odo_board(uint32_t c) { return low(c) == 50; }

// Code 36 counts only with variant 1: (36, 1) is true, (36, 0) is false.
bool device_type_is_new_gen(uint32_t c, uint32_t variant) {
  return in(c, {32, 41, 42, 43, 44, 45, 47, 56, 57, 58, 59}) || (low(c) == 36 && low(variant) == 1);
}

// Treats code 36 as device_type_is_new_gen does but leaves out 32, 41 and 47, so whatever passes
// here is new_gen too.
bool device_type_is_lumetor_family(uint32_t c, uint32_t variant) {
  return in(c, {42, 43, 44, 45, 56, 57, 58, 59}) || (low(c) == 36 && low(variant) == 1);
}

// A gravik lumetor with bit 6 of its code byte is built without ultrasound transmitter.
static bool gravik_lumetor_rx_build(uint32_t c, uint32_t hw_code) {
  return device_type_is_gravik_lumetor(c) && (hw_code & 0x40);
}

// A code of the rx family is enough by itself, a gravik lumetor also needs the bit: (44, 0x40) is
// true, (44, 0) is false.
bool device_is_rx_only(uint32_t c, uint32_t hw_code) {
  return device_type_is_rx_family(c) || gravik_lumetor_rx_build(c, hw_code);
}

bool device_has_usound_tx(uint32_t c, uint32_t hw_code, uint32_t variant) {
  // The lumetor family is decided first because its gravik members can lose the transmitter
  // through the hardware code. (44, 0x40) gives false, (42, 0x40) gives true, and (36, 0) falls
  // through to the list below and gives true.
  if (device_type_is_lumetor_family(c, variant)) return !gravik_lumetor_rx_build(c, hw_code);
  return in(c, {22, 23, 30, 31, 36, 37});
}

bool device_is_imu_beacon(uint32_t c, uint32_t v) { return device_type_is_lumetor(c) && low(v) == 21; }
bool device_is_imu_variant(uint32_t c, uint32_t v) {
  return low(v) == 22 && (device_type_is_lumetor(c) || in(c, {32, 47}));
}
// A lumetor passes with variant 21 or 22, codes 32 and 47 with 22 only: (42, 21) is true, (32, 21)
// is false.
bool device_has_imu(uint32_t c, uint32_t v) { return device_is_imu_variant(c, v) || device_is_imu_beacon(c, v); }
bool device_is_kubrel2_master_beacon(uint32_t c, uint32_t v) { return device_type_is_lumetor(c) && low(v) == 23; }
bool device_is_kubrel2_slave_beacon(uint32_t c, uint32_t v) { return device_type_is_lumetor(c) && low(v) == 24; }
bool device_is_lumetor_ant(uint32_t c, uint32_t v) { return device_type_is_lumetor(c) && low(v) == 27; }
bool device_is_lumetor_rot(uint32_t c, uint32_t v) { return device_type_is_lumetor(c) && low(v) == 28; }
// A variant means something only together with its type: 27 here is the mag build, while on a
// lumetor it is the ant one.
bool device_is_beacon_hw27_mag(uint32_t c, uint32_t v) { return device_type_is_beacon_hw27(c) && low(v) == 27; }
bool device_is_lumetor4_rcu(uint32_t c, uint32_t v) { return in(c, {56, 57}) && low(v) == 31; }

static bool rcu_modem(uint32_t c, uint32_t v) { return low(c) == 48 && low(v) >= 0x50 && low(v) <= 0x5F; }

bool device_is_rcu_modem_or_lumetor4_rcu(uint32_t c, uint32_t v) {
  return rcu_modem(c, v) || device_is_lumetor4_rcu(c, v);
}

// Variant 26 of a lumetor counts here without a named test of its own. Variant 31 counts only with
// codes 56 and 57, so (56, 31) is true and (42, 31) is false.
bool device_is_rcu_kind(uint32_t c, uint32_t v) {
  return rcu_modem(c, v) || (device_type_is_lumetor(c) && in(v, {26, 27, 28})) ||
         device_is_beacon_hw27_mag(c, v) || device_is_lumetor4_rcu(c, v);
}

bool device_types_compatible(uint32_t stored_code, uint32_t stored_variant, uint32_t code, uint32_t variant) {
  // A stored modem accepts any modem and nothing else. For other stored types only the generation
  // has to agree: 42 and 47 fit together, 42 and 22 do not.
  if (::device_type_is_modem(stored_code)) return ::device_type_is_modem(code);
  return device_type_is_new_gen(stored_code, stored_variant) == device_type_is_new_gen(code, variant);
}

bool hw_code_bootloader_bit(uint32_t hw_code) { return hw_code & 0x10; }

// ---- Firmware versions ---------------------------------------------------------------

int32_t fw_version_number(uint32_t major, uint32_t minor, uint32_t build) {
  // Version 7.20 build 0 becomes 7200, the same scale as v(7, 200) in the table below. Only the
  // low four bits of the build count, so build 18 is taken as 2.
  return int32_t((major * 100 + minor) * 10 + (build & 15));
}

namespace {

// Minimum and maximum as major * 1000 + minor-and-build (minor * 10 + build); 17999
// (8, 9999) leaves the upper end open.
struct supported_row {
  // code2 is 0 in a row for a single type. That 0 matches no device, because fw_version_status
  // returns before the search when the code is 0.
  uint8_t code1, code2;
  int32_t min, max;
};

constexpr int32_t v(int major, int minor_and_build) { return major * 1000 + minor_and_build; }
constexpr int32_t kOpen = v(8, 9999);

// Each type code stands in one row only, so the order of the rows does not matter; a second row
// for the same code would not be reached.
constexpr supported_row kSupported[] = {
    {24, 0, v(7, 500), kOpen}, {48, 0, v(8, 429), kOpen}, {46, 0, v(8, 420), kOpen},
    {54, 0, v(7, 600), kOpen}, {22, 23, v(7, 200), kOpen}, {30, 31, v(7, 200), kOpen},
    {36, 0, v(8, 420), kOpen}, {37, 0, v(7, 900), kOpen}, {32, 0, v(8, 420), kOpen},
    {41, 0, v(8, 420), kOpen}, {42, 0, v(8, 301), kOpen}, {43, 0, v(8, 301), kOpen},
    {56, 0, v(8, 467), kOpen}, {57, 0, v(8, 467), kOpen}, {44, 0, v(8, 420), kOpen},
    {45, 0, v(8, 420), kOpen}, {58, 0, v(8, 407), kOpen}, {59, 0, v(8, 407), kOpen},
    {47, 0, v(7, 500), kOpen}, {12, 0, v(3, 28), v(4, 40)}, {10, 0, v(3, 37), v(3, 40)},
    {38, 0, v(6, 1), v(6, 4)}, {39, 0, v(6, 3), v(6, 4)},   {49, 0, v(1, 0), v(7, 200)},
    {50, 0, v(7, 787), kOpen}, {55, 0, v(1, 0), kOpen},     {51, 0, v(7, 420), kOpen},
    {52, 0, v(7, 420), kOpen}, {53, 0, v(7, 420), kOpen},
};

}  // namespace

// The hook is created empty at the first call and returned by reference, so it is installed by
// assigning to the result. While it is empty, versions are judged as they were passed in.
fw_version_lift_fn& fw_version_lift_hook() {
  static fw_version_lift_fn hook;
  return hook;
}

int fw_version_status(uint32_t code, uint32_t variant, uint8_t major, uint8_t minor, uint16_t build,
                      int software_part) {
  const uint8_t c = low(code);
  // A device whose type or version is not known yet counts as supported, so no warning state comes
  // from codes 0 and 255 or version 0.0.
  if (c == 0 || c == 255 || (major == 0 && minor == 0)) return fw_supported;
  // The hook runs ahead of the renumbering and the comparison, so what it leaves in major, minor
  // and build is what gets judged.
  if (auto& lift = fw_version_lift_hook()) lift(major, minor, build, c, software_part, low(variant));
  // 7.10 to 7.19 were numbered ten up: 7.15 compares as 7.05.
  const int m = (major == 7 && minor >= 10 && minor <= 19) ? minor - 10 : minor;
  // For type 22, 7.15 build 2 is compared as 7052, below the minimum of 7200, and is too old; 7.20
  // build 0 gives exactly 7200 and is supported, as both ends belong to the range.
  const int32_t value = fw_version_number(major, uint32_t(m), build);
  for (const supported_row& row : kSupported) {
    if (row.code1 != c && row.code2 != c) continue;
    // The first Tisk-TX hardware runs older firmware. (An RHU modem's row holds the same
    // bounds as the plain modem HW v3.2 row.)
    const int32_t min = (row.code1 == 36 && low(variant) == 0) ? v(7, 200) : row.min;
    if (min > value) return fw_too_old;
    if (row.max < value) return fw_too_new;
    return fw_supported;
  }
  return fw_unknown_type;
}

// ---- Ultrasound frequencies ------------------------------------------------------------

namespace {
// An entry's index plus one is its frequency code. The order is not by frequency: 22000, 28000 and
// 34000 follow the 0 that stands for "none".
constexpr int32_t kFreqHz[9] = {19000, 25000, 31000, 37000, 45000, 0, 22000, 28000, 34000};
// List index -> code, the list sorted by frequency with "none" (code 6) last.
constexpr int32_t kListCode[10] = {0, 1, 7, 2, 8, 3, 9, 4, 5, 6};
}  // namespace

// Code 2 gives 25000 and code 6 gives 0; a code outside 1 to 9 falls back to 19000.
int32_t usound_freq_code_to_hz(int32_t code) { return code >= 1 && code <= 9 ? kFreqHz[code - 1] : 19000; }

// Takes the zero-based table index, not a code or a list index; outside the table it gives 0, like
// the "none" entry.
int32_t usound_freq_at(int32_t index) { return index >= 0 && index <= 8 ? kFreqHz[index] : 0; }

int32_t usound_freq_nearest_index(int32_t hz) {
  // Only a strictly smaller difference wins, so of two equally near entries the earlier
  // one in the table does.
  int64_t best = 1000000;
  int32_t best_index = 0;
  for (int32_t i = 0; i < 9; ++i) {
    // Widening to 64 bits keeps the subtraction from overflowing. 23500 lies 1500 from both 25000
    // and 22000, and index 1 wins over index 6. The 0 entry takes part too, so values from 0 to
    // 9499 end at index 5.
    const int64_t d = std::llabs(int64_t(hz) - kFreqHz[i]);
    if (d < best) {
      best = d;
      best_index = i;
    }
  }
  return best_index;
}

int32_t usound_freq_nearest(int32_t hz) { return kFreqHz[usound_freq_nearest_index(hz)]; }

// List index 2 gives code 7, which is 22000 Hz; an index outside the list is returned unchanged.
int32_t usound_freq_index_to_code(int32_t list_index) {
  return list_index >= 0 && list_index <= 9 ? kListCode[list_index] : list_index;
}

int32_t usound_freq_code_to_index(int32_t code) {
  // The list holds each code from 0 to 9 once, so this exactly reverses usound_freq_index_to_code.
  for (int32_t i = 0; i < 10; ++i)
    if (kListCode[i] == code) return i;
  return code;
}

color_t usound_freq_color(int32_t hz) {
  // The colours stand in the order of kFreqHz, so the two tables have to change together. 20000 Hz
  // gets the colour of 19000, its nearest entry.
  static constexpr color_t kColors[9] = {
      rgb_color(0, 0, 192),     rgb_color(51, 204, 255), rgb_color(0, 255, 0),
      rgb_color(230, 192, 43),  rgb_color(255, 102, 153), rgb_color(255, 255, 255),
      rgb_color(0, 172, 172),   rgb_color(5, 250, 189),  rgb_color(174, 220, 52)};
  return kColors[usound_freq_nearest_index(hz)];
}

// ---- Radio, units, identifiers ---------------------------------------------------------

int32_t radio_xtal_hz(uint32_t code, uint32_t variant, float base_mhz, int32_t chip) {
  // Type, variant and base frequency matter for chip 0 only; an unknown chip number gets 26 MHz.
  switch (chip) {
    case 0:
      // Early beacons and roviks on the upper band run their CC1101 from a 25.997595 MHz
      // crystal.
      if (::device_type_is_beacon_or_rovik(code) && base_mhz > 700 && !device_type_is_new_gen(code, variant))
        return 25997595;
      return 26000000;
    case 1: return 40001996;
    case 2: return 32000000;
    default: return 26000000;
  }
}

namespace {
// A byte step is 9.81 / 69 m/s2, so 69 reads as 9.81 and the largest byte, 255, as about 36.25.
constexpr double kAccelPerMps2 = 69 / 9.81;

uint8_t rounded_byte(double x) {
  const double r = std::nearbyint(x);  // ties to even
  // Clamping before the cast makes out-of-range values stop at the ends instead of wrapping: -3
  // gives 0 and 300 gives 255.
  return uint8_t(std::clamp(r, 0.0, 255.0));
}
}  // namespace

float accel_byte_to_mps2(uint8_t b) { return float(b / kAccelPerMps2); }
uint8_t accel_mps2_to_byte(double mps2) { return rounded_byte(mps2 * kAccelPerMps2); }
double from_eighths(uint8_t b) { return b * 0.125; }
// 1.3 becomes 10.4, is stored as 10 and reads back as 1.25; the largest value a byte can hold is
// 31.875.
uint8_t to_eighths_u8(double value) { return rounded_byte(value * 8); }

namespace {
std::string hex_of(std::initializer_list<uint8_t> bytes) {
  static const char kDigits[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    // The high half goes first and leading zeros stay, so each byte gives two digits: 10 becomes
    // "0A".
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}
}  // namespace

// Bytes 4, 2 and 0 are used in that order: 0xAB, 0x01 and 0x5C there give "AB015C".
std::string uid_short_hex(const uint8_t id[12]) { return hex_of({id[4], id[2], id[0]}); }
std::string empty_uid_short_hex() { return "000000"; }
// The highest index goes first, so the bytes 01 02 03 give "030201".
std::string cpu_id_hex(const uint8_t b[3]) { return hex_of({b[2], b[1], b[0]}); }

std::string hex_digits_only(const std::string& text) {
  std::string out;
  for (char ch : text.substr(0, 255)) {
    // The cast is needed because toupper is undefined for negative char values. Anything but a hex
    // digit is dropped, and only the first 255 characters are read.
    const char u = char(std::toupper(static_cast<unsigned char>(ch)));
    if ((u >= '0' && u <= '9') || (u >= 'A' && u <= 'F')) out += u;
  }
  return out;
}

bool hex_digits_equal(const std::string& a, const std::string& b) {
  const std::string x = hex_digits_only(a), y = hex_digits_only(b);
  // Two texts without hex digits are not equal, though both reduce to nothing. "ab-12" equals
  // "AB12", but "0x12" keeps its leading 0 and differs from "12".
  return !x.empty() && x == y;
}

std::string beacon_rx_mode_name(int32_t mode, bool paired) {
  // The paired flag changes the name of mode 0 only; an unknown mode gives an empty name.
  switch (mode) {
    case 0: return paired ? "Paired" : "Regular";
    case 1: return "Stereo auto";
    case 2: return "Stereo along";
    case 3: return "Stereo cross";
    case 4: return "Stereo";
    case 5: return "Omni";
    case 6: return "Stereo 1";
    case 7: return "Splitted omni";
    default: return "";
  }
}

}  // namespace vz
