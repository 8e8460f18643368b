// What the presenter reaches through the devices list and the device base.
#include "devices/params/number_rows.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

class watching_list : public testsupport::fake_list {
 public:
  using fake_list::fake_list;
  void after_refresh(trobot_vodudoduz_parameters_basedev* d) override { refreshed.push_back(d); }
  std::vector<trobot_vodudoduz_parameters_basedev*> refreshed;
};

TEST(devices_list_base, without_a_device_nothing_is_laid_out) {
  testsupport::recording_grid grid;
  watching_list list(&grid);
  EXPECT_EQ(list.rows_used(), 0);
  list.refresh_grid(false);
  EXPECT_EQ(list.refreshed, std::vector<trobot_vodudoduz_parameters_basedev*>{nullptr});
}

TEST(devices_list_base, without_a_selection_device_0_is_refreshed) {
  testsupport::ensure_string_table();
  testsupport::recording_grid grid;
  watching_list list(&grid);
  testsupport::fake_device zero(0, &list);
  zero.root = std::make_unique<tvodudoduz_parameters_group>(&list, &zero, s_nil);
  zero.root->add_child(
      new tvodudoduz_parameter_int(&list, &zero, s_dbparam_radio_address, 0, s_rp_num, 0, 9, 1));
  list.zero = &zero;
  list.refresh_grid(false);
  EXPECT_EQ(list.refreshed, std::vector<trobot_vodudoduz_parameters_basedev*>{&zero});
  list.selected = &zero;
  zero.root->expanded = true;
  EXPECT_EQ(list.rows_used(), 1);
}

TEST(devices_list_base, flag_pairs_mark_their_change_and_start_the_countdown) {
  testsupport::recording_grid grid;
  testsupport::fake_list list(&grid);
  testsupport::fake_device d(3, &list);
  tflag_pair pair;
  d.toggle_flag_pair(pair);
  EXPECT_EQ(pair.value, 0);
  EXPECT_EQ(pair.changed, 1);
  pair.changed = 0;
  d.set_flag_pair(pair, true);
  EXPECT_EQ(pair.value, 1);
  EXPECT_EQ(pair.changed, 1);
  EXPECT_EQ(grid.countdowns, (std::vector<int32_t>{kCommitTicks, kCommitTicks}));
}

}  // namespace
