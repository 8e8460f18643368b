// What every network block operation checks before it queues anything, and the small
// row helpers that the packers and the answers share. Internal to devices/blocks.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>

#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
#include "devices/params/number_rows.h"

namespace vz {

class trobot_vodudoduz_parameters;
class trobots_list;

namespace netgate {

// The port is open and the version of the unit on it has been read.
bool link_ready();
bool port_open();
bool modem_version_known();
// The list the record belongs to (the program's list when the record has none).
trobots_list* list_of(const trobot_vodudoduz_parameters& d);
// The record is the list's device 0.
bool is_device0_record(const trobot_vodudoduz_parameters& d);
// The unit's short CPU-id text as it stands now.
std::string cpu_text(const trobot_vodudoduz_parameters& d);

// Row values with a default for a row the tree does not hold.
inline int32_t int_of(const tvodudoduz_parameter_int_abstract* r, int32_t fallback = 0) {
  return r ? r->value() : fallback;
}
inline int32_t int_of(const tvodudoduz_parameter_enum* r, int32_t fallback = 0) {
  return r ? r->value() : fallback;
}
inline double float_of(const tvodudoduz_parameter_float_abstract* r, double fallback = 0) {
  return r ? r->value() : fallback;
}
inline bool on(const tvodudoduz_parameter_enum* r) { return r && r->value() != 0; }
// A scaled value to its nearest integer. The product is first cleared of the binary
// noise of a decimal value (1.2345 x 1000 is 1234.4999...), so that a typed half rounds
// away from zero as the operator expects: 1.2345 -> 1235, 0.35 x 10 -> 4.
inline int32_t scaled(double value, double factor) {
  const double product = std::round(value * factor * 1e6) / 1e6;
  return int32_t(std::round(product));
}

// A value the device reported: the row shows it as the device's own (not modified).
template <class Row, class V>
void take(Row* row, V value) {
  if (!row) return;
  row->set_value(value);
  row->set_modified_as(false, false);
}
// The device holds what the row shows: the row is no longer modified, whoever changed it.
inline void settle(tvodudoduz_parameter* row) {
  if (row) row->set_modified_as(false, false);
}
inline bool modified(const tvodudoduz_parameter* row) { return row && row->modified; }

}  // namespace netgate
}  // namespace vz
