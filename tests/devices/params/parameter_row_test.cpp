// The edit state, texts, colours and reports that every row kind shares.
#include <functional>

#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/text_rows.h"
#include "devices/params/value_lists.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;
using testsupport::fake_device;

namespace {

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class parameter_row : public testsupport::row_fixture {};

TEST_F(parameter_row, device_values_never_mark_and_operator_edits_start_the_countdown) {
  struct kind_case {
    const char* name;
    std::function<tvodudoduz_parameter*()> make;
    std::function<void(tvodudoduz_parameter&, int)> put;  // sets value n the row's way
    int32_t ticks;                                        // the countdown an edit leaves
  };
  // The kinds differ in how a value is set and in the countdown that an edit starts: kCommitTicks
  // for the number rows, kCommitTicksChoiceText for choice and text. The rows are all made with
  // prf_commit_without_write, on which the pending_write and needs_write checks in the loop
  // depend.
  const kind_case cases[] = {
      {"integer",
       [&] {
         return add<tvodudoduz_parameter_int>(s_dbparam_radio_address, prf_commit_without_write, s_rp_num, 0,
                                              100, 5);
       },
       [](tvodudoduz_parameter& r, int n) { static_cast<tvodudoduz_parameter_int&>(r).set_value(n); },
       kCommitTicks},
      {"floating-point",
       [&] {
         return add<tvodudoduz_parameter_float>(s_dbparam_height_m, prf_commit_without_write, s_rp_num, -10,
                                                10, 0, 2);
       },
       [](tvodudoduz_parameter& r, int n) { static_cast<tvodudoduz_parameter_float&>(r).set_value(n); },
       kCommitTicks},
      {"choice",
       [&] {
         return add<tvodudoduz_parameter_enum>(s_dbparam_architecture, prf_commit_without_write,
                                               &value_lists().architecture_values, 0, true);
       },
       [](tvodudoduz_parameter& r, int n) { static_cast<tvodudoduz_parameter_enum&>(r).set_value(n); },
       kCommitTicksChoiceText},
      {"text",
       [&] { return add<tvodudoduz_parameter_text>(s_dbparam_rpi_version, prf_commit_without_write); },
       [this](tvodudoduz_parameter& r, int n) {
         // The editor counts as open just while user_edit is set, so the values put as the
         // device's arrive with it closed.
         grid.text_editor_open = r.user_edit;  // the operator types into the panel's editor
         static_cast<tvodudoduz_parameter_text&>(r).set_text(std::to_string(n));
       },
       kCommitTicksChoiceText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    tvodudoduz_parameter* row = c.make();
    // Cleared after the row is made, so the checks below see just what the put calls cause.
    list.countdowns.clear();
    list.user_changes = 0;
    c.put(*row, 1);  // from the device
    c.put(*row, 2);
    EXPECT_FALSE(row->modified);
    EXPECT_TRUE(list.countdowns.empty());
    EXPECT_EQ(list.user_changes, 0);

    // The row holds 2 by now, so the operator's 0 is a real change for each kind. Exactly one user
    // change has to come out of it.
    operator_edit(*row, [&] { c.put(*row, 0); });
    EXPECT_TRUE(row->modified);
    EXPECT_EQ(list.last_countdown(), c.ticks);
    EXPECT_EQ(list.user_changes, 1);
    EXPECT_TRUE(row->pending_write());  // flag 2: pending at once
    EXPECT_FALSE(row->needs_write());   // and never for the Write changes button

    c.put(*row, 3);  // the device answers before the write: its value wins
    EXPECT_FALSE(row->modified);
  }
}

TEST_F(parameter_row, a_row_in_user_edit_keeps_its_mark_and_marking_queues_it) {
  auto* row = add<tvodudoduz_parameter_int>(s_dbparam_radio_address, 0, s_rp_num, 0, 100, 5);
  // Set by hand instead of through operator_edit, to hold the edit open across both calls.
  // set_value(6) marks the row, and set_modified(false) has no effect as long as user_edit is
  // true.
  row->user_edit = true;
  row->set_value(6);
  row->set_modified(false);  // an unchanged value while the operator edits
  EXPECT_TRUE(row->modified);
  row->user_edit = false;
  // The mark outlives the edit. The row is not queued yet, so it asks for a write, and the root
  // group reports the same on behalf of its rows.
  EXPECT_TRUE(row->needs_write());
  EXPECT_TRUE(device.root->needs_write());
  device.notify_write_state();
  EXPECT_TRUE(grid.write_buttons);
  list.countdowns.clear();
  // Marking the root reaches the row below it: needs_write turns false and pending_write true, so
  // the row no longer waits for the button but for its countdown. The comparison with a
  // one-element vector demands that the countdown is started once.
  device.root->mark_for_write();  // the Write changes button
  EXPECT_TRUE(row->pending_write());
  EXPECT_FALSE(row->needs_write());
  EXPECT_EQ(list.countdowns, std::vector<int32_t>{kCommitTicks});
}

TEST_F(parameter_row, value_cell_colours_first_matching_case) {
  auto* row = add<tvodudoduz_parameter_int>(s_dbparam_radio_address, 0, s_rp_num, 0, 100, 5);
  constexpr color_t kCustom = 0x123456;
  struct colour_case {
    const char* name;
    std::function<void(tvodudoduz_parameter&)> set;
    color_t background, font;
  };
  // A custom colour replaces the editable and the grey background, but not while the value is
  // unknown. A mark gives kRowModified, and either marked_for_write or commit_without_write turns
  // that into the queued background and font. During log playback a marked row gets the system's
  // window colour instead. An overdue answer changes background and font together.
  const colour_case cases[] = {
      {"editable", [](auto&) {}, kRowEditable, kRowText},
      {"under the mouse", [&](auto& r) { list.hovered_row = &r; }, kRowHovered, kRowText},
      {"editable with a custom colour", [](auto& r) { r.custom_colour = kCustom; }, kCustom, kRowText},
      {"read-only", [](auto& r) { r.read_only = true; }, kRowGrey, kRowText},
      {"read-only with a custom colour",
       [](auto& r) {
         r.read_only = true;
         r.custom_colour = kCustom;
       },
       kCustom, kRowText},
      {"custom colour of an unknown value",
       [](auto& r) {
         r.read_only = true;
         r.custom_colour = kCustom;
         r.value_known = false;
       },
       kRowGrey, kRowText},
      {"not applicable", [](auto& r) { r.not_applicable = true; }, kRowGrey, kRowText},
      {"modified", [](auto& r) { r.modified = true; }, kRowModified, kRowText},
      {"modified and queued",
       [](auto& r) {
         r.modified = true;
         r.marked_for_write = true;
       },
       kRowQueued, kRowQueuedText},
      {"modified, committed without write",
       [](auto& r) {
         r.modified = true;
         r.commit_without_write = true;
       },
       kRowQueued, kRowQueuedText},
      {"modified during log playback",
       [&](auto& r) {
         r.modified = true;
         list.player_active = true;
       },
       kSysColourWindow, kRowText},
      {"overdue answer", [&](auto&) { device.overdue = true; }, kRowGrey, kRowOverdueText},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One row serves the whole table, so whatever a case can set is put back first. A leftover
    // such as player_active would otherwise decide the colours of the next case.
    row->read_only = row->modified = row->marked_for_write = row->commit_without_write = false;
    row->not_applicable = false;
    row->value_known = true;
    row->custom_colour = 0;
    list.hovered_row = nullptr;
    list.player_active = device.overdue = false;
    c.set(*row);
    color_t background = 1, font = 1;
    ASSERT_TRUE(device.colours(row->grid_row, background, font));
    EXPECT_EQ(background, c.background);
    EXPECT_EQ(font, c.font);
  }
  color_t background = 1, font = 1;
  // Asked about a grid row that is not its own, the row answers false and leaves the output alone,
  // here at the 1 it started with.
  EXPECT_FALSE(row->colours(row->grid_row + 1, background, font));
  EXPECT_EQ(background, 1u);
}

TEST_F(parameter_row, overdue_devices_show_empty_values_except_exempt_rows) {
  // The two rows are made alike except for their values, 5 and 6; what separates them in the grid
  // is overdue_exempt, set on the second.
  auto* plain =
      add<tvodudoduz_parameter_int>(s_dbparam_radio_address, prf_value_before_data, s_rp_num, 0, 9, 5);
  auto* exempt =
      add<tvodudoduz_parameter_int>(s_dbparam_radio_address, prf_value_before_data, s_rp_num, 0, 9, 6);
  exempt->overdue_exempt = true;
  device.overdue = true;
  // The overdue flag belongs to the device, so the cells are written again after it is set.
  list.refresh_grid(false);
  EXPECT_EQ(grid.values[plain->grid_row], "");
  EXPECT_EQ(grid.values[exempt->grid_row], "6");
  plain->value_known = false;  // an unknown value shows nothing either
  device.overdue = false;
  plain->refresh_value_cell();
  EXPECT_EQ(grid.values[plain->grid_row], "");
}

TEST_F(parameter_row, rows_of_a_device_not_shown_never_touch_the_grid) {
  fake_device other(7, &list);
  // The second device shares the list with the first but is not the one shown. Its root is
  // expanded so that a collapsed group cannot be the reason why the row gets no place in the grid.
  other.root = std::make_unique<tvodudoduz_parameters_group>(&list, &other, s_nil);
  other.root->expanded = true;
  auto* row = other.root->add_child(
      new tvodudoduz_parameter_int(&list, &other, s_dbparam_radio_address, 0, s_rp_num, 0, 100, 5));
  EXPECT_EQ(other.layout_tree(), 0);
  EXPECT_EQ(row->grid_row, -1);
  // 0 is a possible row of the grid that now belongs to the shown device. The row therefore has to
  // check which device is shown and not just its own grid_row, or set_value would overwrite a cell
  // of the other device.
  row->grid_row = 0;  // even with a grid row left over
  row->set_value(9);
  row->update_row(true);
  EXPECT_TRUE(grid.values.empty());
  EXPECT_TRUE(grid.captions.empty());
}

TEST_F(parameter_row, captions_indent_two_spaces_per_level_below_the_first) {
  auto* outer = add<tvodudoduz_parameters_group>(s_dbparam_radio);
  auto* inner = outer->add_child(new tvodudoduz_parameters_group(&list, &device, s_dbparam_usound));
  auto* deep = inner->add_child(
      new tvodudoduz_parameter_int(&list, &device, s_dbparam_radio_address, 0, s_rp_num, 1, 254, 1));
  auto* top = add<tvodudoduz_parameter_int>(s_dbparam_radio_address, 0, s_rp_num, 1, 254, 1);
  // Without the range the caption is indent and name alone, so the comparisons below test the
  // spaces.
  top->show_range = deep->show_range = false;
  // outer is at depth 1, inner at 2 and deep at 3, which gives (3 - 1) * 2 = 4 spaces; top at
  // depth 1 gets none.
  EXPECT_EQ(deep->depth(), 3);
  EXPECT_EQ(deep->caption(), "    Device address");
  EXPECT_EQ(top->caption(), "Device address");
  top->caption_override = "Own words";
  EXPECT_EQ(top->caption(), "Own words");
  top->reserved = true;
  // The override is emptied before the check, so the text can come from the reserved flag.
  top->caption_override.clear();
  EXPECT_EQ(top->caption(), "Reserved");
}

TEST_F(parameter_row, changes_are_journalled_and_logged_as_the_row_says) {
  auto* journalled = add<tvodudoduz_parameter_int>(s_dbparam_radio_address, 0, s_rp_num, 1, 254, 1);
  // The log line begins with the caption, so the range is switched off to keep it out of the
  // expected texts.
  journalled->show_range = false;
  journalled->set_journal_key("radio.address", 61);
  // This row has no journal key and carries prf_no_caption_notify, so its change from 1 to 9
  // appears in neither list.
  auto* quiet =
      add<tvodudoduz_parameter_int>(s_dbparam_radio_address, prf_no_caption_notify, s_rp_num, 1, 254, 1);
  list.logged.clear();
  journalled->set_value(7);  // from the device
  // The journal records the source of a change: set_value alone counts as the device, the same
  // call inside operator_edit as the operator. The log line does not tell the two apart.
  operator_edit(*journalled, [&] { journalled->set_value(8); });
  quiet->set_value(9);
  journalled->set_value(8);  // no change: nothing reported
  EXPECT_EQ(list.journalled, (std::vector<std::string>{"61 radio.address: 1 -> 7 (device)",
                                                       "61 radio.address: 7 -> 8 (operator)"}));
  EXPECT_EQ(list.logged, (std::vector<std::string>{"Device address: 1 -> 7", "Device address: 7 -> 8"}));
}

}  // namespace
