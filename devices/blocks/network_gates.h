// What every network block operation checks before it queues anything, and the small
// row helpers that the packers and the answers share. Internal to devices/blocks.
#pragma once

#include <climits>
#include <cstdint>
#include <string>

#include "devices/blocks/row_fields.h"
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
using rowf::on;
// A scaled value to its nearest integer, by the blocks' one rounding rule.
inline int32_t scaled(double value, double factor) {
  return int32_t(rowf::scaled(value, factor, INT32_MIN, INT32_MAX));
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
