#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <tuple>
#include <utility>
#include <vector>

#include "base/device_helpers/raw_distances.h"

namespace {
struct output_line {
  uint8_t address;
  std::vector<std::pair<uint8_t, int32_t>> pairs;
  bool operator==(const output_line&) const = default;
};

// Runs one pack and returns what the output received.
std::vector<output_line> pack(const std::vector<std::tuple<uint8_t, uint8_t, float>>& distances) {
  std::vector<output_line> out;
  vz::raw_distance_output_hook() = [&](const vz::raw_distances_entry& e, int source) {
    EXPECT_EQ(source, 0);
    output_line line{e.address, {}};
    for (const auto& p : e.pairs)
      if (p.other_address) line.pairs.emplace_back(p.other_address, p.distance_mm);
    out.push_back(line);
  };
  vz::raw_distances_clear();
  for (const auto& [a, b, d] : distances) vz::raw_distances_add(a, b, d);
  vz::raw_distances_flush();
  vz::raw_distance_output_hook() = nullptr;
  return out;
}
}  // namespace

TEST(raw_distances, one_pack_per_mobile_beacon_at_most_four_pairs) {
  auto out = pack({{20, 1, 1.5f}, {20, 2, 2.0f}, {21, 1, 0.25f}, {20, 3, 3.0f},
                   {20, 2, 2.5f},   // a second distance to the same beacon takes a pair
                   {20, 5, 9.0f},   // the fifth: dropped
                   {0, 1, 1.0f}, {22, 0, 1.0f}});  // address 0 on either side: ignored
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (output_line{20, {{1, 1500}, {2, 2000}, {3, 3000}, {2, 2500}}}));
  EXPECT_EQ(out[1], (output_line{21, {{1, 250}}}));

  // Next pack: 21 is absent and gives nothing; 22 reuses a freed entry without the old pairs.
  out = pack({{22, 7, 0.0014f}, {20, 9, 1.0f}});
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0], (output_line{22, {{7, 1}}}));
  EXPECT_EQ(out[1], (output_line{20, {{9, 1000}}}));
}

TEST(raw_distances, distances_no_int32_holds_are_limited) {
  auto out = pack({{30, 1, 1e30f}, {30, 2, -1e30f}, {30, 3, std::numeric_limits<float>::quiet_NaN()}});
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0], (output_line{30, {{1, INT32_MAX}, {2, INT32_MIN}, {3, 0}}}));
}
