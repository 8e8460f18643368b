// Blocks laid out as a table of scaled fields: each entry an offset, a width and one
// row (floating point with its scale, or integer), read by dividing and written by
// multiplying and rounding to nearest.
#pragma once

#include <cstdint>
#include <span>

#include "devices/blocks/row_fields.h"
#include "devices/records/parameter_tree.h"

namespace vz {

struct scaled_field {
  uint8_t offset;
  int8_t width;  // 1 u8, 2 u16, -2 i16
  tvodudoduz_parameter_float* tdevice_rows::* real = nullptr;
  tvodudoduz_parameter_int* tdevice_rows::* whole = nullptr;
  double scale = 1;
};

inline tvodudoduz_parameter* field_row(const tdevice_rows& rows, const scaled_field& f) {
  if (f.real) return rows.*f.real;
  return rows.*f.whole;
}

template <class R>
void fields_to_rows(const R& r, std::span<const scaled_field> fields, tdevice_rows& rows) {
  for (const auto& f : fields) {
    const double raw = f.width == 1   ? double(rowf::load<uint8_t>(r, f.offset))
                       : f.width == 2 ? double(rowf::load<uint16_t>(r, f.offset))
                                      : double(rowf::load<int16_t>(r, f.offset));
    if (f.real) rowf::put(rows.*f.real, raw / f.scale);
    if (f.whole) rowf::put(rows.*f.whole, int64_t(raw));
  }
}

template <class R>
void rows_to_fields(const tdevice_rows& rows, std::span<const scaled_field> fields, R& r) {
  for (const auto& f : fields) {
    const double v = f.real ? rowf::get(rows.*f.real) : double(rowf::get(rows.*f.whole));
    const double scale = f.real ? f.scale : 1.0;
    if (f.width == 1) rowf::store<uint8_t>(r, f.offset, rowf::u8_of(v, scale));
    if (f.width == 2) rowf::store<uint16_t>(r, f.offset, rowf::u16_of(v, scale));
    if (f.width == -2) rowf::store<int16_t>(r, f.offset, rowf::i16_of(v, scale));
  }
}

}  // namespace vz
