/*
 * Sorts device type codes into families by fixed lists and exports the tests with C linkage.
 * Families overlap: 36 and 37 are both rovik and transmit-only, and 46 is both modem and hubrex. A
 * process-wide atomic switch, the inverse system, moves 32 and 41 from beacon to rovik and enables
 * non-zero tdma_type results, so answers can change when it is set.
 */
#include "tessaro/core/device_types.h"

#include <algorithm>
#include <atomic>
#include <initializer_list>

#include "tessaro.h"

namespace tessaro {

namespace {
std::atomic<bool> g_inverse{false};

bool in(uint8_t code, std::initializer_list<uint8_t> codes) {
  return std::find(codes.begin(), codes.end(), code) != codes.end();
}
}  // namespace

void set_inverse_system(bool on) { g_inverse.store(on); }
bool inverse_system() { return g_inverse.load(); }

bool type_is_robot(uint8_t c) { return in(c, {10, 12, 38, 39, 49, 50, 100, 101, 102, 103}); }

bool type_is_beacon(uint8_t c) {
  return in(c, {22, 30, 42, 44, 52, 56, 58}) || (!inverse_system() && in(c, {32, 41}));
}

bool type_is_rovik(uint8_t c) {
  return in(c, {23, 31, 36, 37, 40, 43, 45, 47, 53, 57, 59}) ||
         (inverse_system() && in(c, {32, 41}));
}

bool type_is_tx_only(uint8_t c) { return c == 36 || c == 37; }
bool type_is_modem(uint8_t c) { return in(c, {24, 46, 48, 51}); }
bool type_is_hubrex(uint8_t c) { return c == 46; }

// Returns 0 for every code while the inverse system is off. When it is on, 30 gives 1, 42 gives 2
// and an unlisted code such as 24 gives 0.
int32_t tdma_type(uint8_t c) {
  if (!inverse_system()) return 0;
  if (in(c, {30, 31})) return 1;
  if (in(c, {42, 43, 44, 45, 56, 57, 58, 59})) return 2;
  return 0;
}

bool type_is_tx_only_37(uint8_t c) { return c == 37; }

bool type_has_channel_pair(uint8_t c, uint8_t sub_variant) {
  // Code 36 qualifies only with sub-variant 1; for the listed codes the sub-variant is ignored.
  return in(c, {32, 41, 42, 43, 44, 45, 47, 56, 57, 58, 59}) || (c == 36 && sub_variant == 1);
}

}  // namespace tessaro

using namespace tessaro;

extern "C" {
// The exports keep only the low 8 bits of the code, so 266 is tested as 10.
uint8_t device_type_is_robot(uint32_t code) { return type_is_robot(uint8_t(code)); }
uint8_t device_type_is_beacon(uint32_t code) { return type_is_beacon(uint8_t(code)); }
uint8_t device_type_is_rovik(uint32_t code) { return type_is_rovik(uint8_t(code)); }
uint8_t device_type_is_tx_only(uint32_t code) { return type_is_tx_only(uint8_t(code)); }
uint8_t device_type_is_beacon_or_rovik(uint32_t code) {
  return type_is_beacon(uint8_t(code)) || type_is_rovik(uint8_t(code));
}
uint8_t device_type_is_modem(uint32_t code) { return type_is_modem(uint8_t(code)); }
uint8_t device_type_is_hubrex(uint32_t code) { return type_is_hubrex(uint8_t(code)); }
int32_t device_tdma_type(uint32_t code) { return tdma_type(uint8_t(code)); }
uint8_t force_inverse_system(uint8_t flag) {
  set_inverse_system(flag != 0);
  // Returns the argument itself, not the stored state: 5 switches the system on and returns 5.
  return flag;
}
}
