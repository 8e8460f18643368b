// Text, masked-text and CPU-id rows.
#include "devices/params/text_rows.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

class text_rows : public testsupport::row_fixture {};

// Fixes the order of the answers: "No data" first, then "n/a", then the text. Setting even an
// empty text ends "No data", which is why "n/a" appears only after set_text("").
TEST_F(text_rows, no_data_comes_first_and_an_empty_text_is_a_value) {
  auto* row = add<tvodudoduz_parameter_text>(s_dbparam_rpi_version, 0);
  EXPECT_EQ(row->value_text(), "No data");
  row->not_applicable = true;
  EXPECT_EQ(row->value_text(), "No data");  // not "n/a" before any data
  row->set_text("");
  EXPECT_EQ(row->value_text(), "n/a");
  row->not_applicable = false;
  EXPECT_EQ(row->value_text(), "");
  list.logged.clear();
  row->set_text("8.651");
  EXPECT_EQ(row->value_text(), "8.651");
  EXPECT_TRUE(list.logged.empty());  // texts are not reported
}

TEST_F(text_rows, editing_a_text) {
  auto* row = add<tvodudoduz_parameter_text>(s_dbparam_rpi_version, 0);
  row->set_text("old");
  editor_setup editor;
  ASSERT_TRUE(device.begin_edit(row->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::text);
  EXPECT_EQ(editor.text, "old");
  grid.text_editor_open = true;
  // A text that is too long is accepted and cut: 300 characters typed, 255 kept.
  EXPECT_TRUE(row->take_editor_text(std::string(300, 'x')));
  EXPECT_EQ(row->text.size(), 255u);
  EXPECT_TRUE(row->modified);
  EXPECT_EQ(list.last_countdown(), kCommitTicksChoiceText);
  row->read_only = true;
  // begin_edit still returns true for a read-only row. The refusal shows only in the editor kind,
  // so a caller has to look at that too.
  ASSERT_TRUE(device.begin_edit(row->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::none);
}

// The stars are made for display only; the text itself is kept, so turning masked off shows
// "secret7" again.
TEST_F(text_rows, masked_texts_show_one_star_per_character) {
  auto* row = add<tvodudoduz_parameter_masked_text>(s_dbparam_rpi_version, 0);
  EXPECT_EQ(row->value_text(), "");  // never "No data"
  row->set_text("secret7");
  EXPECT_EQ(row->value_text(), "*******");
  editor_setup editor;
  ASSERT_TRUE(device.begin_edit(row->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::masked_text);
  EXPECT_TRUE(editor.password);
  row->masked = false;
  EXPECT_EQ(row->value_text(), "secret7");
  row->read_only = true;
  ASSERT_TRUE(device.begin_edit(row->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::none);
}

TEST_F(text_rows, the_cpu_id_shows_bytes_four_two_and_zero) {
  auto* row = add<tvodudoduz_parameters_cpu_id>();
  row->not_applicable = true;
  EXPECT_EQ(row->value_text(), "No data");
  EXPECT_EQ(row->cpu_id_number(), 0u);
  // Filled directly and not through a setter, so no_data has to be cleared by hand. Bytes 4, 2 and
  // 0 are 9A, 56 and 12, joined in that order to 9A5612; 34 and 78 are left out.
  row->cpu_id = {0x12, 0x34, 0x56, 0x78, 0x9A};
  row->no_data = false;
  EXPECT_EQ(row->value_text(), "9A5612");  // never "n/a"
  EXPECT_EQ(row->cpu_id_number(), 0x9A5612u);
  EXPECT_TRUE(row->is_read_only());
  editor_setup editor;
  ASSERT_TRUE(device.begin_edit(row->grid_row, editor));
  EXPECT_EQ(editor.kind, editor_kind::none);
}

}  // namespace
