// Small readers the checks share: row values that tolerate a missing row, device kinds.
#pragma once

#include <cstdint>

#include "devices/records/device_record.h"
#include "tessaro.h"

namespace vz::checks {

template <class Row>
auto row_value(const Row* row) -> decltype(row->value()) {
  return row ? row->value() : decltype(row->value()){};
}
template <class Row>
bool row_on(const Row* row) {
  return row && row->is_enabled();
}

inline bool is_beacon(const trobot_vodudoduz_parameters& d) { return device_type_is_beacon(d.type_code) != 0; }
inline bool is_rovik(const trobot_vodudoduz_parameters& d) { return device_type_is_rovik(d.type_code) != 0; }
inline bool is_modem(const trobot_vodudoduz_parameters& d) { return device_type_is_modem(d.type_code) != 0; }
inline bool is_beacon_or_rovik(const trobot_vodudoduz_parameters& d) {
  return device_type_is_beacon_or_rovik(d.type_code) != 0;
}
// The value of the "Device address" row.
inline int32_t address_row(const trobot_vodudoduz_parameters& d) { return d.address_row_value(); }

// State flags of the short telemetry's byte 31: bit 0 a charger is attached, bit 2 the
// paired beacon is not heard over UART (bits 0 and 2 read as 0 for types 30 and 31).
inline bool charger_attached(const trobot_vodudoduz_parameters& d) {
  return d.type_code != 30 && d.type_code != 31 && (d.last_state_data[31] & 0x01);
}
inline bool uart_link_lost(const trobot_vodudoduz_parameters& d) {
  return d.type_code != 30 && d.type_code != 31 && (d.last_state_data[31] & 0x04);
}

}  // namespace vz::checks
