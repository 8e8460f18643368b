// Raw distances per mobile beacon for the data outputs: while the range matrix stores a
// coordinates pack, the distances each mobile beacon measured are gathered here (up to
// four each) and handed to the raw-distance output when the pack ends. GUI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace vz {

struct raw_distance_pair {
  uint8_t other_address = 0;  // 0 = free
  int32_t distance_mm = 0;
};

struct raw_distances_entry {
  uint8_t address = 0;  // the mobile beacon; 0 = free entry
  raw_distance_pair pairs[4];
};

// Pack start: frees every entry.
void raw_distances_clear();
// One distance in metres from mobile beacon a to beacon b; ignored when either is 0,
// dropped when a already holds four this pack.
void raw_distances_add(uint8_t a, uint8_t b, float distance_m);
// Pack end: every entry in use, in table order, to the output with source index 0.
void raw_distances_flush();

// The data outputs' raw-distance output; the outputs install it.
using raw_distance_output_fn = std::function<void(const raw_distances_entry& entry, int source_index)>;
raw_distance_output_fn& raw_distance_output_hook();

}  // namespace vz
