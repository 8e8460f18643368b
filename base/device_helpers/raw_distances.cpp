#include "base/device_helpers/raw_distances.h"

#include <climits>
#include <cmath>
#include <cstdint>

namespace vz {

namespace {
// Entries are never removed, only freed and reused.
std::vector<raw_distances_entry> g_table;

// Rounded halves to even; a value from a corrupted pack that no int32 holds is limited
// (NaN gives 0) instead of converted out of range.
int32_t to_millimetres(float metres) {
  const float mm = std::nearbyint(metres * 1000.0f);
  if (std::isnan(mm)) return 0;
  if (mm >= 2147483520.0f) return INT32_MAX;  // the largest float below 2^31
  if (mm <= -2147483648.0f) return INT32_MIN;
  return int32_t(mm);
}
}  // namespace

raw_distance_output_fn& raw_distance_output_hook() {
  static raw_distance_output_fn hook;
  return hook;
}

void raw_distances_clear() {
  for (auto& e : g_table) e.address = 0;
}

void raw_distances_add(uint8_t a, uint8_t b, float distance_m) {
  if (a == 0 || b == 0) return;
  const int32_t mm = to_millimetres(distance_m);
  raw_distances_entry* entry = nullptr;
  for (auto& e : g_table)
    if (e.address == a) {
      entry = &e;
      break;
    }
  if (!entry)
    for (auto& e : g_table)
      if (e.address == 0) {
        entry = &e;
        break;
      }
  if (!entry) entry = &g_table.emplace_back();
  if (entry->address == 0) {
    // A freed entry still holds the pairs of an earlier pack.
    for (auto& p : entry->pairs) p.other_address = 0;
    entry->address = a;
  }
  for (auto& p : entry->pairs)
    if (p.other_address == 0) {
      p = {b, mm};
      return;
    }
}

void raw_distances_flush() {
  auto& out = raw_distance_output_hook();
  if (!out) return;
  for (const auto& e : g_table)
    if (e.address != 0) out(e, 0);
}

}  // namespace vz
