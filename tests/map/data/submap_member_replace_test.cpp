// A beacon swapped for another in a submap: refused when the submap is missing, the old
// beacon is no member or the new one already is, and then nothing changes; done, the new
// address holds the old member's place and height and every role of the old address, the
// submap is marked for writing and becomes the current one, and its freeze is kept.
#include "map/data/submap_member_replace.h"

#include <gtest/gtest.h>

#include "map/data/submap_model.h"
#include "tests/map/data/quiet_submaps_links.h"

namespace vz {
namespace {

constexpr int32_t kSubmap = 3;
constexpr uint8_t kOld = 21, kNew = 40, kOther = 22;

class submap_member_replace_test : public ::testing::Test {
 protected:
  submap_member_replace_test() {
    submaps.set_links(&links);
    submaps.add_submap(1, false);
    s = submaps.add_submap(kSubmap, false);
    s->add_beacon(kOld);
    s->add_beacon(kOther);
    s->find_beacon(kOld)->position = {1.5, -2.0, 0.75};
    s->modem_bytes.further_beacons[2] = kOld;
    s->starting_beacons[1] = kOld;
    s->starting_beacons[0] = kOther;
    s->settings.helper_beacon = kOld;
    s->set_frozen(true);
    s->write_pending = false;
    submaps.select_submap(submaps.find_submap(1));
  }
  ~submap_member_replace_test() override { submaps.set_links(nullptr); }
  testsupport::quiet_submaps_links links;
  tsubmaps_list submaps;
  tsubmap* s = nullptr;
};

TEST_F(submap_member_replace_test, refusals_change_nothing) {
  const struct {
    int32_t submap;
    uint8_t old_address, new_address;
    submap_replace_result::kind_t kind;
  } cases[] = {{9, kOld, kNew, submap_replace_result::no_submap},
               {kSubmap, kNew, 50, submap_replace_result::old_not_member},
               {kSubmap, kOld, kOther, submap_replace_result::new_is_member}};
  for (const auto& c : cases) {
    EXPECT_EQ(replace_submap_member(submaps, c.submap, c.old_address, c.new_address).kind, c.kind)
        << "submap " << c.submap << " " << int(c.old_address) << " -> " << int(c.new_address);
    EXPECT_TRUE(s->has_beacon(kOld));
    EXPECT_FALSE(s->write_pending);
    EXPECT_EQ(s->starting_beacons[1], kOld);
    EXPECT_EQ(submaps.selected()->id(), 1);
  }
}

TEST_F(submap_member_replace_test, the_new_beacon_takes_the_old_ones_place_and_roles) {
  const submap_replace_result r = replace_submap_member(submaps, kSubmap, kOld, kNew);
  ASSERT_EQ(r.kind, submap_replace_result::done);
  EXPECT_DOUBLE_EQ(r.x, 1.5);
  EXPECT_DOUBLE_EQ(r.y, -2.0);
  EXPECT_DOUBLE_EQ(r.h, 0.75);
  EXPECT_TRUE(r.frozen);
  EXPECT_TRUE(s->frozen());

  EXPECT_FALSE(s->has_beacon(kOld));
  const tsubmap_member* m = s->find_beacon(kNew);
  ASSERT_NE(m, nullptr);
  EXPECT_DOUBLE_EQ(m->position.z, 0.75);
  EXPECT_TRUE(m->height_write_pending);
  EXPECT_TRUE(s->has_beacon(kOther));
  EXPECT_EQ(s->modem_bytes.further_beacons[2], kNew);
  EXPECT_EQ(s->starting_beacons[1], kNew);
  EXPECT_EQ(s->starting_beacons[0], kOther) << "another beacon's role is its own";
  EXPECT_EQ(s->settings.helper_beacon, kNew);
  EXPECT_TRUE(s->write_pending);
  EXPECT_EQ(submaps.selected(), s) << "the modem's write of the current submap carries it";
}

}  // namespace
}  // namespace vz
