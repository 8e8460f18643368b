// Groups: layout, opening and closing, check boxes, links, ownership and placements.
#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;
using testsupport::fake_device;

namespace {

// Exercises group rows in a device's tree: which rows get a grid row, how a click on a header is
// taken or refused, and how long rows live when groups share them. The list's rows_used() numbers
// the rows as it counts them, and refresh_grid() fills the recording grid that the tests inspect.
// Two ways of sharing are set apart: add_child() counts a reference and so owns, place_child()
// only shows the row. A linked group shows another device's rows in place of its own.
class group_rows : public testsupport::row_fixture {
 protected:
  tvodudoduz_parameter_int* int_row(tvodudoduz_parameters_group& g, trobot_vodudoduz_parameters_basedev* d) {
    return g.add_child(new tvodudoduz_parameter_int(&list, d, s_dbparam_radio_address, 0, s_rp_num, 0, 9, 1));
  }
};

class expand_counter : public tgroup_expand_listener {
 public:
  void group_expanded(tvodudoduz_parameters_group&) override { ++opened; }
  int opened = 0;
};

TEST_F(group_rows, layout_gives_grid_rows_to_open_groups_only) {
  auto* first = add<tvodudoduz_parameter_int>(s_dbparam_radio_address, 0, s_rp_num, 0, 9, 1);
  auto* group = add<tvodudoduz_parameters_group>(s_dbparam_radio);
  auto* a = int_row(*group, &device);
  auto* b = int_row(*group, &device);
  auto* hidden = int_row(*group, &device);
  // An invisible row takes no number even in an open group, which is why last stands at 4 and not
  // 5 after the click.
  hidden->set_visible(false);
  auto* last = add<tvodudoduz_parameter_int>(s_dbparam_radio_address, 0, s_rp_num, 0, 9, 1);

  EXPECT_EQ(list.rows_used(), 3);  // first, the closed group's header, last
  EXPECT_EQ(first->grid_row, 0);
  EXPECT_EQ(group->grid_row, 1);
  EXPECT_EQ(a->grid_row, -1);
  EXPECT_EQ(last->grid_row, 2);

  bool relayout = false;
  EXPECT_TRUE(device.click(1, group->grid_row, relayout));
  EXPECT_TRUE(relayout);
  EXPECT_EQ(list.rows_used(), 5);
  EXPECT_EQ(a->grid_row, 2);
  EXPECT_EQ(b->grid_row, 3);
  EXPECT_EQ(hidden->grid_row, -1);
  EXPECT_EQ(last->grid_row, 4);
  EXPECT_EQ(group->find_row(3), b);
  EXPECT_EQ(device.root->find_row(4), last);
  EXPECT_EQ(device.root->find_row(9), nullptr);
  int32_t level = -1;
  tvodudoduz_parameter* found = nullptr;
  // Levels count the root's children as 1, so a row inside their group is at 2.
  EXPECT_TRUE(device.locate(3, level, found));
  EXPECT_EQ(found, b);
  EXPECT_EQ(level, 2);
  EXPECT_EQ(group->value_text(), "(-) collapse");
  device.click(0, group->grid_row, relayout);
  EXPECT_EQ(group->value_text(), "(+) expand");
}

TEST_F(group_rows, locked_headers_take_the_click_and_not_applicable_ones_do_not) {
  auto* group = add<tvodudoduz_parameters_group>(s_dbparam_radio);
  expand_counter counter;
  group->on_expand = &counter;
  group->set_locked(true);
  bool relayout = false;
  // A locked header returns true for the click yet stays shut and asks for no relayout; a
  // not-applicable one returns false and shows n/a.
  EXPECT_TRUE(device.click(0, group->grid_row, relayout));
  EXPECT_FALSE(group->expanded);
  EXPECT_FALSE(relayout);
  group->set_locked(false);
  group->not_applicable = true;
  EXPECT_FALSE(device.click(0, group->grid_row, relayout));
  EXPECT_EQ(group->value_text(), "n/a");
  color_t background = 0, font = 1;
  ASSERT_TRUE(device.colours(group->grid_row, background, font));
  EXPECT_EQ(background, kSysColourBtnFace);
  group->not_applicable = false;
  EXPECT_TRUE(device.click(0, group->grid_row, relayout));
  EXPECT_EQ(counter.opened, 1);
  ASSERT_TRUE(device.colours(group->grid_row, background, font));
  EXPECT_EQ(background, kGroupHeader);
}

TEST_F(group_rows, unchecking_the_box_closes_locks_and_relayouts) {
  auto* group = add<tvodudoduz_parameters_group_with_checkbox>(s_dbparam_lidars);
  int_row(*group, &device);
  bool relayout = false;
  device.click(0, group->grid_row, relayout);
  ASSERT_TRUE(group->expanded);
  // The result is not needed: the call numbers the rows again after the opening, before the
  // refresh draws by those numbers.
  list.rows_used();
  list.refresh_grid(true);
  EXPECT_EQ(grid.captions[group->grid_row], "");  // the box carries the caption
  EXPECT_EQ(grid.boxes[group].text, "LIDARs");
  EXPECT_TRUE(grid.boxes[group].visible);
  EXPECT_EQ(grid.boxes[group].top_row, group->grid_row);

  // Taking the check off closes the group and locks it, so a click can't open it while disabled;
  // the vanished rows call for one relayout.
  group->operator_click_check_box();
  EXPECT_FALSE(group->checked());
  EXPECT_FALSE(group->expanded);
  EXPECT_TRUE(group->locked);
  EXPECT_TRUE(group->checkbox_clicked);
  EXPECT_EQ(grid.relayouts, 1);
  EXPECT_EQ(list.last_countdown(), kCommitTicksChoiceText);
  EXPECT_EQ(group->value_text(), "disabled");

  group->set_checked(true);  // checking again unlocks but leaves it closed
  EXPECT_FALSE(group->locked);
  EXPECT_FALSE(group->expanded);
  // Still 1: the group stays closed, so the shown rows are the same.
  EXPECT_EQ(grid.relayouts, 1);
}

TEST_F(group_rows, a_row_held_by_two_groups_goes_with_the_last_of_them) {
  auto first = std::make_unique<tvodudoduz_parameters_group>(&list, &device, s_dbparam_radio);
  auto second = std::make_unique<tvodudoduz_parameters_group>(&list, &device, s_dbparam_radio);
  auto* row = int_row(*first, &device);
  // The second add_child raises the count to 2 instead of taking the row over; each group gives up
  // one reference when it goes.
  second->add_child(row);
  EXPECT_EQ(row->reference_count, 2);
  first.reset();
  EXPECT_EQ(row->reference_count, 1);
  EXPECT_EQ(row->parent, second.get());
  row->set_value(3);  // still alive (the sanitizer build checks)
  EXPECT_EQ(row->value(), 3);
  // The last holder goes here and the row with it, so nothing may touch the row afterwards.
  second.reset();
}

TEST_F(group_rows, a_shared_row_takes_each_placement_as_its_parent_and_outlives_the_trees) {
  // A row of the list, shown in the trees of two devices.
  tvodudoduz_parameters_group holder(&list, nullptr, s_nil);
  auto* shared = holder.add_child(new tvodudoduz_parameter_int(&list, nullptr, s_dbparam_radio_address,
                                                               prf_value_before_data, s_rp_num, 0, 9, 4));
  auto* section = add<tvodudoduz_parameters_group>(s_dbparam_radio);
  section->expanded = true;
  // Placing adds no reference: the count stays 1, for the holder, with the row shown in both
  // trees.
  section->place_child(*shared);
  fake_device other(7, &list);
  other.root = std::make_unique<tvodudoduz_parameters_group>(&list, &other, s_nil);
  other.root->expanded = true;
  other.root->place_child(*shared);

  EXPECT_EQ(list.rows_used(), 2);
  EXPECT_EQ(shared->grid_row, 1);
  list.refresh_grid(true);
  EXPECT_EQ(grid.captions[1], "  Device address (0..9)");  // one level down in this tree
  EXPECT_EQ(shared->parent, &holder);                      // outside a walk the owner stays its parent
  EXPECT_EQ(shared->reference_count, 1);

  list.selected = &other;
  // Emptied so that the caption checked next can only come from the refresh of the other tree,
  // where the row sits directly under the root and gets no indent.
  grid.captions.clear();
  EXPECT_EQ(list.rows_used(), 1);
  list.refresh_grid(true);
  EXPECT_EQ(grid.captions[0], "Device address (0..9)");

  other.root.reset();
  device.root.reset();
  shared->set_value(5);  // the trees are gone, the row is not
  EXPECT_EQ(shared->value(), 5);
  EXPECT_EQ(shared->parent, &holder);
}

TEST_F(group_rows, a_linked_group_shows_the_other_trees_rows) {
  fake_device other(7, &list);
  other.root = std::make_unique<tvodudoduz_parameters_group>(&list, &other, s_nil);
  auto* source =
      other.root->add_child(new tvodudoduz_parameters_group(&list, &other, s_dbparam_slave_beacon));
  auto* shown = int_row(*source, &other);
  auto* skipped = int_row(*source, &other);
  auto* own = add<tvodudoduz_parameters_group>(s_dbparam_slave_beacon);
  auto* own_row = int_row(*own, &device);
  // From here own shows the rows of source, so the count of 2 is its header plus shown: own_row is
  // left out by the link, skipped by the exclusion.
  own->set_linked_group(source);
  own->expanded = true;
  list.excluded = skipped;
  // The layout has to reset this to -1, or a lookup by grid row could still hit a row that isn't
  // shown.
  skipped->grid_row = 5;  // left over from an earlier layout

  EXPECT_EQ(list.rows_used(), 2);
  EXPECT_EQ(shown->grid_row, 1);
  EXPECT_EQ(skipped->grid_row, -1);
  EXPECT_FALSE(list.laying_out_linked);
  list.refresh_grid(false);
  EXPECT_EQ(grid.values[1], "1");

  own_row->set_value(3);
  own->set_no_data();  // linked: the other tree's rows keep their values
  EXPECT_FALSE(shown->no_data);
  // The walk from the root reaches own as well and must stop at the link, since shown belongs to
  // the other device.
  device.root->set_no_data();
  EXPECT_FALSE(shown->no_data);
}

}  // namespace
