// The flat keys of the settings file as one table: each key's name, kind, load rule,
// bounds or words, decimals and the field of `global_params` that holds it. The loader and
// the writer walk this table; its order is the file's order, with markers where the
// structured groups (the UDP modem entries, the timer overrides, the per-address records)
// sit in the file. The keys themselves are listed once, in settings_keys.inc.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

namespace vz {

struct global_params;

enum class key_kind : uint8_t { u8, u16, i32, boolean, f32, text, group };

enum class key_rule : uint8_t {
  plain,             // any value is stored (u8 and u16 keep their low bits; bool: not 0)
  range,             // stored only when lo <= value <= hi, else the value stays
  range_above,       // stored only when lo < value <= hi
  clamp,             // forced into lo..hi
  trimmed,           // text trimmed of codes below 33 at both ends
  trimmed_nonempty,  // trimmed, and stored only when something is left
  choice,            // trimmed, lower-cased, stored only when one of the listed words
  dots_timeout,      // below 1 becomes 1, above 1000 becomes 100
  extrapolation,     // any value but 0 becomes 1; a missing key sets 0
  view_shift,        // when found, also marks the map view offset as stored
  view_centre_x,     // when found, marks the centre as stored; written only while marked
  view_centre_y,     // when missing, clears the centre mark; written only while marked
  udp_list,          // count and selection of the UDP modem list, read with the list
  port,              // a network port: stored only when lo <= value <= hi (1..65535); a
                     // refused value is noted for the events log
  size,              // a size that cannot be negative: stored only when lo <= value <= hi
                     // (0..); a refused value is noted for the events log
  // Markers of the structured groups (kind `group`).
  udp_modem_entries,
  timer_overrides,
  address_records,
};

template <key_kind K> struct key_type;
template <> struct key_type<key_kind::u8> { using type = uint8_t; };
template <> struct key_type<key_kind::u16> { using type = uint16_t; };
template <> struct key_type<key_kind::i32> { using type = int32_t; };
template <> struct key_type<key_kind::boolean> { using type = bool; };
template <key_kind K> using key_type_t = typename key_type<K>::type;

using key_field = std::variant<std::monostate, uint8_t global_params::*, uint16_t global_params::*,
                               int32_t global_params::*, bool global_params::*, float global_params::*,
                               std::string global_params::*>;

struct key_descriptor {
  const char* name;   // as written in the file; empty for a group marker
  key_kind kind;
  key_rule rule;
  uint8_t decimals;   // floats: decimals written
  double lo, hi;      // bounds of range, range_above and clamp
  const char* words;  // choice: the accepted words, separated by '|'
  key_field field;
};

// Every key and group marker, in file order.
std::span<const key_descriptor> settings_keys();

// The key's field in p.
template <typename T>
T& key_value(global_params& p, const key_descriptor& k) {
  return p.*std::get<T global_params::*>(k.field);
}
template <typename T>
const T& key_value(const global_params& p, const key_descriptor& k) {
  return p.*std::get<T global_params::*>(k.field);
}

}  // namespace vz
