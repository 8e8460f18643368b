// The small moves every block codec makes between a packed record and the rows: fields
// read and stored little-endian at record offsets, scaled numbers rounded to nearest,
// and rows that take a device value without becoming modified. Rows a tree lacks
// (nullptr) take nothing and give 0.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <type_traits>

#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "wire/bytes.h"

namespace vz::rowf {

template <class R>
const uint8_t* bytes_of(const R& r) {
  static_assert(std::is_trivially_copyable_v<R>);
  return reinterpret_cast<const uint8_t*>(&r);
}
template <class R>
uint8_t* bytes_of(R& r) {
  static_assert(std::is_trivially_copyable_v<R>);
  return reinterpret_cast<uint8_t*>(&r);
}

template <class T, class R>
T load(const R& r, size_t offset) {
  static_assert(std::is_trivially_copyable_v<R>);
  return tessaro::byte_view(bytes_of(r), sizeof(R)).get<T>(offset);
}
template <class T, class R>
void store(R& r, size_t offset, T v) {
  if (offset + sizeof(T) > sizeof(R)) return;
  tessaro::store_le<T>(bytes_of(r) + offset, v);
}

inline bool bit(uint32_t v, int n) { return (v >> n) & 1u; }
inline uint32_t bit_if(bool on, int n) { return on ? (1u << n) : 0u; }

// value × scale rounded to nearest, clamped into [lo, hi]. The product is first cleared of
// the binary noise of a decimal value (1.2345 × 1000 is 1234.4999...), so that a typed half
// rounds away from zero as the operator expects: 1.2345 → 1235, 0.35 × 10 → 4.
inline int64_t scaled(double value, double scale, int64_t lo, int64_t hi) {
  const double x = std::round(std::round(value * scale * 1e6) / 1e6);
  if (!(x >= double(lo))) return lo;
  if (x > double(hi)) return hi;
  return int64_t(x);
}
inline uint8_t u8_of(double value, double scale = 1) { return uint8_t(scaled(value, scale, 0, 255)); }
inline uint16_t u16_of(double value, double scale = 1) { return uint16_t(scaled(value, scale, 0, 65535)); }
inline int16_t i16_of(double value, double scale = 1) { return int16_t(scaled(value, scale, -32768, 32767)); }

// ---- Rows taking device values (never marked modified by it) ----
// Set while a read's answer fills a block whose edited rows wait for their write: those
// rows keep the operator's values (see keep_waiting_rows).
inline thread_local bool keeping_waiting_rows = false;
inline bool kept_for_write(const tvodudoduz_parameter* row) {
  return keeping_waiting_rows && row->pending_write();
}
inline void put(tvodudoduz_parameter_int_abstract* row, int64_t v) {
  if (row && !kept_for_write(row)) row->set_value(int32_t(v));
}
inline void put(tvodudoduz_parameter_float_abstract* row, double v) {
  if (row && !kept_for_write(row)) row->set_value(v);
}
inline void put(tvodudoduz_parameter_enum* row, int32_t index) {
  if (row && !kept_for_write(row)) row->set_value(index);
}
inline void put_on(tvodudoduz_parameter_enum* row, bool on) { put(row, on ? 1 : 0); }

inline int32_t get(const tvodudoduz_parameter_int_abstract* row) { return row ? row->value() : 0; }
inline double get(const tvodudoduz_parameter_float_abstract* row) { return row ? row->value() : 0.0; }
inline int32_t get(const tvodudoduz_parameter_enum* row) { return row ? row->value() : 0; }
inline bool on(const tvodudoduz_parameter_enum* row) { return row && row->value() != 0; }

// ---- Waiting rows ----
inline bool waits(const tvodudoduz_parameter* row) { return row && row->pending_write(); }
inline bool any_waits(std::initializer_list<const tvodudoduz_parameter*> rows) {
  for (auto* r : rows)
    if (waits(r)) return true;
  return false;
}
// The row now holds what the device holds. Under a write's answer, a row changed after the
// write took its data keeps waiting (false): the answer says nothing of that change.
inline bool unmodify(tvodudoduz_parameter* row) {
  if (!row) return true;
  if (row->modified && !write_answer_scope::carried(*row)) return false;
  row->user_edit = false;
  row->force_modified = false;
  row->set_modified(false);
  row->marked_for_write = false;
  return true;
}
// A write's answer clearing the rows it wrote; true when every one of them was cleared.
template <class Rows>
bool unmodify_all(const Rows& rows) {
  bool all = true;
  for (auto* row : rows) all = unmodify(const_cast<tvodudoduz_parameter*>(row)) && all;
  return all;
}

}  // namespace vz::rowf
