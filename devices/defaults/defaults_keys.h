// The keys of the default-settings files and where each lands in its record. A table's
// order is the order of the group's presence bits: the key in row b sets bit b.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vz {

enum field_kind : uint8_t { fk_u8, fk_s8, fk_u16, fk_i16, fk_u32, fk_i32, fk_bool, fk_single };

constexpr size_t field_width(field_kind kind) {
  switch (kind) {
    case fk_u16:
    case fk_i16:
      return 2;
    case fk_u32:
    case fk_i32:
    case fk_single:
      return 4;
    default:
      return 1;
  }
}

struct defaults_key {
  const char* name;
  field_kind kind;
  uint16_t offset;  // from the start of the record
};

// Beacon defaults, section [beacon].
extern const defaults_key beacon_mode_keys[13];
extern const defaults_key beacon_us_keys[48];
extern const defaults_key beacon_misc_keys[6];
extern const defaults_key beacon_imu_keys[15];
extern const defaults_key beacon_ekf_keys[50];

// Modem defaults, section [modem]; the floors are built by their numbers.
extern const defaults_key modem_modes_keys[11];
extern const defaults_key modem_router_keys[24];
extern const defaults_key modem_router_extra_keys[62];
extern const defaults_key modem_router_timings_keys[85];
extern const defaults_key modem_tail1_keys[3];
extern const defaults_key modem_tail2_keys[2];

}  // namespace vz
