// The received frames' view of the system's submaps: only the submaps that hold the unit
// count, each with whether it limits distances and its limit.
#include "diagnostics/links/frames_submaps_on_submaps_list.h"

#include <gtest/gtest.h>

#include "map/data/submap_model.h"

using namespace vz;

TEST(frames_submaps_on_submaps_list, only_the_submaps_holding_the_unit_give_their_range_limits) {
  // The submaps list is shared by the whole program, so it is emptied before and after; submaps
  // left by another test would change the counts below.
  main_submaps().clear(true);
  frames_submaps_on_submaps_list submaps;
  EXPECT_TRUE(submaps.submaps_with(7).empty());
  struct submap_case {
    int32_t id;
    std::vector<uint8_t> beacons;
    int32_t limitation_mode;
    int32_t max_range;
  };
  // Unit 7 is in submaps 1 and 3, unit 9 in 1 and 2. Mode 0 means not limited, while 1 and 2 both
  // count as limited; max_range is given back in either case.
  const submap_case cases[] = {{1, {7, 9}, 0, 40}, {2, {9}, 1, 60}, {3, {7}, 2, 90}};
  for (const submap_case& c : cases) {
    tsubmap* s = main_submaps().add_submap(c.id, false);
    for (uint8_t b : c.beacons) s->add_beacon(b);
    s->limitation_distances_mode = c.limitation_mode;
    s->settings.max_range = c.max_range;
  }
  const std::vector<submap_range> of7 = submaps.submaps_with(7);
  // Results keep the order in which the submaps were added, so unit 7 yields 40, then 90.
  ASSERT_EQ(of7.size(), 2u);
  EXPECT_FALSE(of7[0].limited);
  EXPECT_EQ(of7[0].limit_m, 40.0f);
  EXPECT_TRUE(of7[1].limited);
  EXPECT_EQ(of7[1].limit_m, 90.0f);
  const std::vector<submap_range> of9 = submaps.submaps_with(9);
  ASSERT_EQ(of9.size(), 2u);
  EXPECT_TRUE(of9[1].limited);
  EXPECT_EQ(of9[1].limit_m, 60.0f);
  EXPECT_TRUE(submaps.submaps_with(12).empty());
  EXPECT_EQ(submaps.distance_range_factor(), main_submaps().distance_range_factor());
  main_submaps().clear(true);
}
