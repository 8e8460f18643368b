// What the presenter reaches through the devices list and the device base.
#include "devices/params/number_rows.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// Tests what the devices list does for its callers: which device a refresh goes to, how many rows
// that device takes, and when edits waiting for the write are committed. watching_list keeps the
// device handed to after_refresh, so a test can tell a null from device 0 and from a missing call.
// The flag-pair and countdown tests use the plain fake_list and read its counters instead.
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
  // One null entry, not an empty list: the hook is called even when there is no device.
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
  // The root takes no row of its own, so its single child makes the count 1.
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
  // Cleared by hand so that the 1 checked below can only come from set_flag_pair.
  pair.changed = 0;
  d.set_flag_pair(pair, true);
  EXPECT_EQ(pair.value, 1);
  EXPECT_EQ(pair.changed, 1);
  EXPECT_EQ(list.countdowns, (std::vector<int32_t>{kCommitTicks, kCommitTicks}));
}

// The list decides when its pending edits go out, with no panel bound: an edit starts the
// countdown, each beat counts it down (the last one writes), a hold only ever lengthens
// it and a clear drops it without writing.
TEST(devices_list_base, pending_edits_go_out_on_the_lists_own_beats_without_a_panel) {
  testsupport::ensure_string_table();
  testsupport::fake_list list(nullptr);
  testsupport::fake_device d(1, &list);
  d.root = std::make_unique<tvodudoduz_parameters_group>(&list, &d, s_nil);
  auto* row = d.root->add_child(
      new tvodudoduz_parameter_int(&list, &d, s_dbparam_radio_address, 0, s_rp_num, 0, 9, 1));
  list.zero = &d;
  list.selected = &d;
  row->user_edit = true;
  row->set_value(4);
  row->set_modified(true);
  row->user_edit = false;
  ASSERT_EQ(list.commit_countdown(), kCommitTicks);
  // Runs kCommitTicks - 1 beats, which leaves the countdown one short of the write.
  for (int32_t i = 1; i < kCommitTicks; ++i) list.commit_beat();
  EXPECT_EQ(list.commits, 0) << "one beat before the end";
  list.commit_beat();
  EXPECT_EQ(list.commits, 1);
  list.commit_beat();
  EXPECT_EQ(list.commits, 1) << "an ended countdown writes once";

  // The holds follow each other on one list: from an ended countdown 5 gives 5, then 3 leaves the
  // 5 standing, then 8 raises it to 8.
  const struct {
    int32_t hold;
    int32_t countdown;
  } holds[] = {{5, 5}, {3, 5}, {8, 8}};
  for (const auto& h : holds) {
    list.hold_commit_countdown(h.hold);
    EXPECT_EQ(list.commit_countdown(), h.countdown) << "hold " << h.hold;
  }
  list.clear_commit_countdown();
  // Ten beats outlast the 8 that were left, so a countdown that survived the clear would have
  // written here.
  for (int32_t i = 0; i < 10; ++i) list.commit_beat();
  EXPECT_EQ(list.commits, 1) << "a cleared countdown writes nothing";
}

}  // namespace
