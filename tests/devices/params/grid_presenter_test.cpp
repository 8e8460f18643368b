// The panel's presenter without widgets: a view that keeps the cells and records what the
// presenter asks of the editors and buttons, over a small tree (a group of an integer,
// a decimal and a read-only row) of the shown device.
#include <gtest/gtest.h>

#include <map>
#include <utility>

#include "devices/params/grid_presenter.h"
#include "devices/params/number_rows.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

class fake_view : public parameter_grid_view {
 public:
  void set_row_count(int32_t n) override {
    rows = n;
    cells.clear();
  }
  int32_t row_count() const override { return rows; }
  void set_cell_text(int32_t column, int32_t row, const std::string& text) override { cells[{column, row}] = text; }
  std::string cell_text(int32_t column, int32_t row) const override {
    auto it = cells.find({column, row});
    return it == cells.end() ? std::string() : it->second;
  }
  int32_t row_under_pointer() const override { return pointer_row; }
  int32_t top_row() const override { return 0; }
  void repaint_cells() override { ++repaints; }
  void set_hint(const std::string& text, bool beam) override {
    hint = text;
    text_cursor = beam;
  }
  void open_editor(const editor_setup& setup, int32_t row) override {
    open = setup;
    open_row = row;
  }
  void hide_editors() override { open = editor_setup{}; }
  std::string editor_text() const override { return text; }
  int32_t combo_position() const override { return 0; }
  void show_combo_selection(int32_t) override {}
  void show_editor_number(double value) override { shown_number = value; }
  bool text_editor_visible() const override { return false; }
  void set_combo_dropped(bool down) override { dropped = down; }
  bool combo_dropped() const override { return dropped; }
  void show_check_box(tvodudoduz_parameter&, const row_check_box&) override {}
  void set_write_buttons(bool enabled) override {
    write_enabled = enabled;
    if (!enabled) blank = false;
  }
  void set_write_caption_blank(bool b) override { blank = b; }
  void show_copy_button(bool) override {}
  bool ctrl_held() const override { return false; }
  void release_ctrl_emulation() override {}
  void information_box(const std::string&) override {}

  int32_t rows = 0;
  int repaints = 0;
  std::map<std::pair<int32_t, int32_t>, std::string> cells;
  int32_t pointer_row = -1;
  std::string hint;
  bool text_cursor = false;
  editor_setup open;
  int32_t open_row = -1;
  std::string text;
  double shown_number = 0;
  bool dropped = false;
  bool write_enabled = false;
  bool blank = false;
};

constexpr color_t rgb(int r, int g, int b) { return color_t(r | g << 8 | b << 16); }

}  // namespace

class grid_presenter : public ::testing::Test {
 protected:
  grid_presenter() {
    testsupport::ensure_string_table();
    list.zero = &device;
    list.selected = &device;
    device.root = std::make_unique<tvodudoduz_parameters_group>(&list, &device, s_nil);
    device.root->expanded = true;
    group = device.root->add_child(new tvodudoduz_parameters_group(&list, &device, s_nil));
    group->expanded = true;
    number = group->add_child(new tvodudoduz_parameter_int(&list, &device, s_nil, 0, s_rp_num, 0, 100, 5));
    decimal = group->add_child(new tvodudoduz_parameter_float(&list, &device, s_nil, 0, s_rp_num, -10, 10, 1.5, 1));
    fixed = group->add_child(new tvodudoduz_parameter_int(&list, &device, s_nil, prf_read_only, s_rp_num, 0, 9, 3));
    presenter.bind_devices_list(&list);
    presenter.relayout();
  }
  // The refreshes after which clicks count.
  void settle() {
    for (int i = 0; i < tsymb_vodudoduz_processor::kRefreshesBeforeClicks; ++i) presenter.refresh();
  }
  // The operator types text into the value cell of a row and leaves it.
  void enter(tvodudoduz_parameter& row, const std::string& text) {
    ASSERT_TRUE(presenter.select_editor(1, row.grid_row));
    view.text = text;
    presenter.commit_editing();
  }

  fake_view view;
  // The list outlives the presenter bound to it, as in the program.
  testsupport::fake_list list{nullptr};
  tsymb_vodudoduz_processor presenter{view};
  testsupport::fake_device device{1, &list};
  tvodudoduz_parameters_group* group = nullptr;
  tvodudoduz_parameter_int* number = nullptr;
  tvodudoduz_parameter_float* decimal = nullptr;
  tvodudoduz_parameter_int* fixed = nullptr;
};

// The shown tree fills the grid, and a click on a group header opens and closes it.
TEST_F(grid_presenter, the_tree_fills_the_grid_and_groups_open_and_close) {
  ASSERT_EQ(view.rows, 4);
  EXPECT_EQ(number->grid_row, 1);
  EXPECT_EQ(view.cell_text(1, 1), "  5");
  EXPECT_EQ(view.cell_text(1, 2), "  1.5");
  EXPECT_NE(view.cell_text(0, 1).find("(0..100)"), std::string::npos);

  settle();
  presenter.grid_click(0, group->grid_row);
  EXPECT_EQ(view.rows, 1);
  EXPECT_EQ(number->grid_row, -1);
  presenter.grid_click(1, group->grid_row);
  EXPECT_EQ(view.rows, 4);
  EXPECT_EQ(view.cell_text(1, 3), "  3");
}

// Clicks in the first two seconds, below the last row or without rows change nothing.
TEST_F(grid_presenter, early_clicks_and_clicks_below_the_rows_change_nothing) {
  presenter.refresh();
  presenter.grid_click(0, group->grid_row);
  EXPECT_TRUE(group->expanded);
  presenter.refresh();
  presenter.grid_click(0, -1);
  presenter.grid_click(0, view.rows);
  EXPECT_TRUE(group->expanded);
  EXPECT_EQ(view.rows, 4);
  presenter.grid_click(0, group->grid_row);
  EXPECT_FALSE(group->expanded);
}

// The value cell's colours for each state of a row, and the caption shading of groups.
TEST_F(grid_presenter, cells_take_the_colours_of_their_rows_state) {
  struct colour_case {
    const char* name;
    std::function<void()> arrange;
    int32_t row;
    color_t background;
    color_t font;
    std::string text;
  };
  const colour_case cases[] = {
      {"editable", [] {}, 1, kRowEditable, kRowText, "  5"},
      {"read-only", [] {}, 3, kRowGrey, kRowText, "  3"},
      {"hovered", [&] { presenter.grid_mouse_move(1, 1); }, 1, kRowHovered, kRowText, "  5"},
      {"hover in the caption column", [&] { presenter.grid_mouse_move(0, 1); }, 1, kRowEditable, kRowText, "  5"},
      {"modified", [&] { enter(*number, "7"); }, 1, kRowModified, kRowText, "  7"},
      {"queued", [&] { enter(*number, "8"); presenter.write_modified(); }, 1, kRowQueued, kRowQueuedText, "  8"},
      {"never answered", [&] { device.silent = true; }, 2, 0xE0E0E0, 0x808080, "No data"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.arrange();
    const cell_look look = presenter.value_cell_look(c.row);
    EXPECT_TRUE(look.drawn);
    EXPECT_EQ(look.background, c.background);
    EXPECT_EQ(look.font, c.font);
    EXPECT_EQ(look.text, c.text);
    presenter.cancel_changes();
    presenter.grid_mouse_move(0, -1);
  }
  // A group never shows "No data"; its header is shaded as level 5 at any depth.
  device.silent = true;
  EXPECT_EQ(presenter.value_cell_look(0).background, kGroupHeader);
  EXPECT_EQ(presenter.caption_cell_look(0).background, rgb(160, 160, 240));
  EXPECT_EQ(presenter.caption_cell_look(0).text, " " + view.cell_text(0, 0));
  EXPECT_EQ(presenter.caption_cell_look(1).background, rgb(220, 220, 240));  // level 2
  settle();
  presenter.grid_click(0, 0);
  EXPECT_EQ(presenter.caption_cell_look(0).background, rgb(160, 160, 205));
  EXPECT_FALSE(presenter.value_cell_look(5).drawn);  // no such row
}

// A cell selected by keyboard while the pointer rests on another row opens no editor.
TEST_F(grid_presenter, the_editor_opens_only_under_the_pointer) {
  view.pointer_row = 2;
  EXPECT_FALSE(presenter.select_editor(1, 1));
  EXPECT_EQ(view.open.kind, editor_kind::none);
  EXPECT_FALSE(presenter.select_editor(0, 2));  // the caption column has no editor
  EXPECT_FALSE(presenter.select_editor(1, 3));  // read-only
  ASSERT_TRUE(presenter.select_editor(1, 2));
  EXPECT_EQ(view.open.kind, editor_kind::floating);
  EXPECT_EQ(view.open_row, 2);
  EXPECT_DOUBLE_EQ(view.open.min, -10);
  EXPECT_EQ(view.open.decimals, 1);
  view.pointer_row = -1;  // off the grid: keyboard entry opens it
  ASSERT_TRUE(presenter.select_editor(1, 1));
  EXPECT_EQ(view.open.kind, editor_kind::integer);
  // Up and Down step the value in the open editor; the keys are consumed.
  EXPECT_TRUE(presenter.editor_key_down(editor_key::up));
  EXPECT_EQ(number->value(), 6);
  EXPECT_DOUBLE_EQ(view.shown_number, 6);
  EXPECT_TRUE(presenter.editor_key_down(editor_key::down));
  EXPECT_EQ(number->value(), 5);
  EXPECT_FALSE(presenter.editor_key_down(editor_key::enter));  // only the combo commits on Enter
}

// Ten changes 50 ms apart are written once, a second after the last one, on the device
// list's 100 ms beats; the panel's own ticks write nothing.
TEST_F(grid_presenter, quick_changes_are_written_once_a_second_after_the_last) {
  int last_edit_ms = 0;
  int commit_ms = -1;
  for (int ms = 0; ms <= 3000; ms += 50) {
    presenter.tick();
    if (ms % 100 == 0) {
      list.commit_beat();
      if (list.commits == 1 && commit_ms < 0) commit_ms = ms;
    }
    if (ms < 500) {
      enter(*number, std::to_string(10 + ms / 50));
      last_edit_ms = ms;
    }
  }
  EXPECT_EQ(number->value(), 19);
  EXPECT_EQ(list.commits, 1);
  EXPECT_GE(commit_ms - last_edit_ms, 950);
  EXPECT_LE(commit_ms - last_edit_ms, 1000);
  list.start_commit_countdown(5);
  list.clear_commit_countdown();
  for (int i = 0; i < 10; ++i) list.commit_beat();
  EXPECT_EQ(list.commits, 1);
}

// While writes wait, "Write changes" blanks one tick in four; Cancel puts the device's
// values back and switches the buttons off.
TEST_F(grid_presenter, write_changes_blinks_while_writes_wait_and_cancel_reverts) {
  enter(*number, "42");
  enter(*decimal, "-2.5");
  device.notify_write_state();
  ASSERT_TRUE(view.write_enabled);
  std::string pattern;
  for (int i = 0; i < 8; ++i) {
    presenter.tick();
    pattern += view.blank ? '_' : 'W';
  }
  EXPECT_EQ(std::count(pattern.begin(), pattern.end(), '_'), 2);
  EXPECT_EQ(pattern.find("__"), std::string::npos);

  presenter.cancel_changes();
  EXPECT_EQ(number->value(), 5);
  EXPECT_DOUBLE_EQ(decimal->value(), 1.5);
  EXPECT_FALSE(number->modified);
  EXPECT_FALSE(view.write_enabled);
  EXPECT_FALSE(view.blank);
  EXPECT_EQ(view.cell_text(1, 1), "  5");
}

// Edits reach the row through its commit; a text the row refuses leaves it as it was.
TEST_F(grid_presenter, a_refused_entry_leaves_the_row_unchanged) {
  const std::pair<const char*, int32_t> cases[] = {{"17", 17}, {"abc", 17}, {"250", 17}, {"", 17}, {"100", 100}};
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    enter(*number, text);
    EXPECT_EQ(number->value(), expected);
    EXPECT_EQ(view.open.kind, editor_kind::none);  // closed after the commit
  }
  enter(*decimal, "2.25");
  EXPECT_DOUBLE_EQ(decimal->value(), 2.25);
}

// Operations without a bound list do nothing.
TEST(grid_presenter_unbound, does_nothing_without_a_list) {
  fake_view view;
  tsymb_vodudoduz_processor presenter{view};
  presenter.relayout();
  presenter.refresh();
  presenter.refresh();
  presenter.grid_click(1, 0);
  presenter.write_modified();
  presenter.tick();
  EXPECT_FALSE(presenter.select_editor(1, 0));
  EXPECT_EQ(view.rows, 0);
}

// An entry whose edit mark was cleared while its editor closed (a scroll, a focus change)
// is still the operator's: it is marked for the write, not taken as the device's value.
TEST_F(grid_presenter, an_entry_stays_the_operators_when_its_edit_mark_went_on_the_way) {
  ASSERT_TRUE(presenter.select_editor(1, number->grid_row));
  view.text = "64";
  clear_tree_user_edit(&device);
  presenter.commit_editing();
  EXPECT_EQ(number->value(), 64);
  EXPECT_TRUE(number->modified);
  EXPECT_FALSE(number->user_edit);
}

// The hover highlight moves with the pointer: the cells are painted again when the row
// under it changes, and the hint names the row.
TEST_F(grid_presenter, hover_repaints_when_the_row_under_the_pointer_changes) {
  presenter.value_cell_look(1);  // painted once: the row knows it shows as editable
  presenter.grid_mouse_move(1, 1);
  EXPECT_EQ(list.hovered_row, number);
  EXPECT_EQ(view.repaints, 1);
  EXPECT_TRUE(view.text_cursor);
  EXPECT_EQ(view.hint, view.cell_text(0, 1) + " - click to modify");
  presenter.grid_mouse_move(1, 1);
  EXPECT_EQ(view.repaints, 1);  // the same row: nothing to paint
  presenter.grid_mouse_move(0, 2);
  EXPECT_EQ(list.hovered_row, nullptr);  // the caption column highlights nothing
  EXPECT_EQ(view.repaints, 2);
  presenter.grid_mouse_move(1, -1);
  EXPECT_EQ(view.repaints, 2);
  EXPECT_EQ(view.hint, "");
}
