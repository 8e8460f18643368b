// The system check's view of the submaps: a member's height counts as given once read or
// set by hand, the tracking flag is the list's "not used" turned round, a submap is selected
// by its number (an unknown number changes nothing), and a requested map load first settles
// the map erase.
#include "map/links/check_map_data_on_submaps_list.h"

#include <gtest/gtest.h>

#include "map/data/submap_model.h"
#include "tests/map/data/quiet_submaps_links.h"

namespace vz {
namespace {

int settled = 0;
void count_settle() { ++settled; }

class check_map_data_on_submaps_list_test : public ::testing::Test {
 protected:
  check_map_data_on_submaps_list_test() { list.set_links(&links); }
  testsupport::quiet_submaps_links links;
  tsubmaps_list list;
  check_map_data_on_submaps_list checks{list, &count_settle};
};

TEST_F(check_map_data_on_submaps_list_test, members_heights_count_once_read_or_set_by_hand) {
  tsubmap* s = list.add_submap(6, false);
  s->not_used_for_tracking = true;
  struct row {
    uint8_t address;
    int height_source;
    bool read_pending;
    bool given;
  };
  const row rows[] = {{3, 0, false, true}, {4, 0, true, false}, {5, 1, true, true}};
  for (const row& r : rows) {
    s->add_beacon(r.address);
    tsubmap_member* m = s->find_beacon(r.address);
    m->height_source = r.height_source;
    m->height_read_pending = r.read_pending;
    m->position.z = 2.25;
  }
  const std::vector<check_submap>& view = checks.submaps();
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].number, 6);
  EXPECT_FALSE(view[0].used_for_tracking);
  ASSERT_EQ(view[0].members.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(view[0].members[i].address, rows[i].address);
    EXPECT_EQ(view[0].members[i].height_given, rows[i].given) << int(rows[i].address);
    EXPECT_DOUBLE_EQ(view[0].members[i].height, 2.25);
  }
  EXPECT_EQ(checks.submaps().size(), 1u) << "a second read does not pile up";
}

TEST_F(check_map_data_on_submaps_list_test, selection_by_number_and_the_map_load_after_an_erase) {
  list.add_submap(2, false);
  list.add_submap(9, false);
  EXPECT_EQ(checks.selected_submap(), -1);
  checks.select_submap(9);
  EXPECT_EQ(checks.selected_submap(), 9);
  checks.select_submap(40);
  EXPECT_EQ(checks.selected_submap(), 9) << "an unknown number changes nothing";

  settled = 0;
  checks.perform_requested_map_load();
  EXPECT_EQ(settled, 1);
}

}  // namespace
}  // namespace vz
