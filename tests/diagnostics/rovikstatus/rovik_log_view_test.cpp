// The mobile beacon log view: lines of one time stamp gathered into one record, the
// record's cells and measurement lines, and the window off screen.
#include <gtest/gtest.h>

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

#include <cstring>
#include <vector>

#include "diagnostics/rovikstatus/rovik_log_view.h"
#include "diagnostics/rovikstatus/window/rovik_log_view_form.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

// 2024-03-05 14:07:09.042 as the log writes it.
constexpr int64_t kAt = 1709647629042;

// A state line (sub-type 3) with a few fields set by byte position.
std::vector<uint8_t> state(std::initializer_list<std::pair<int, uint8_t>> set) {
  // Unset bytes stay 0, which is not the same as absent: in the submap fields 255 means none and 0
  // is a number. Positions must be below 35, as the index is not checked.
  std::vector<uint8_t> b(35, 0);
  for (auto [at, v] : set) b[size_t(at)] = v;
  return b;
}

// The fields of one 22-byte block in the order measurement() writes them: value at offset 0, the
// floats at 4, 8 and 12, the two bytes at 16 and 17.
struct block_values {
  uint32_t value;
  float d, b, c;
  uint8_t y0, y1;
};

// A measurement line (sub-type 2): channel index and up to six blocks.
std::vector<uint8_t> measurement(uint8_t channel, std::vector<block_values> blocks) {
  // One channel byte and six blocks make 133 bytes whatever the number of blocks given; the unused
  // ones stay zero. A seventh block would be written past the end.
  std::vector<uint8_t> b(1 + 22 * 6, 0);
  b[0] = channel;
  for (size_t k = 0; k < blocks.size(); ++k) {
    uint8_t* p = b.data() + 1 + 22 * k;
    // Blocks start at 1 + 22 * k, so the numbers are not aligned; memcpy avoids an unaligned
    // access and keeps the host's byte order.
    std::memcpy(p, &blocks[k].value, 4);
    std::memcpy(p + 4, &blocks[k].d, 4);
    std::memcpy(p + 8, &blocks[k].b, 4);
    std::memcpy(p + 12, &blocks[k].c, 4);
    p[16] = blocks[k].y0;
    p[17] = blocks[k].y1;
  }
  return b;
}

void add(trovik_log_records& r, int64_t t, uint8_t sub_type, const std::vector<uint8_t>& b) {
  // The vector's own size goes along as the length, so a shortened vector arrives as a short line.
  r.add_log_line(t, sub_type, b.data(), int32_t(b.size()));
}

}  // namespace

TEST(rovik_log_view, frequency_bits_to_text) {
  // The text is sorted by frequency, not by bit: 0x10 is bit 4 and gives 45, while 0x23, bits 0, 1
  // and 5, gives 19,22,25.
  const std::pair<uint8_t, const char*> cases[] = {
      {0x00, ""}, {0x23, "19,22,25"}, {0x01, "19"}, {0x10, "45"}, {0xFF, "19,22,25,28,31,34,37,45"}, {0x88, "34,37"}};
  // The cast makes a failure print a number; a uint8_t would be streamed as a character.
  for (auto [bits, text] : cases) EXPECT_EQ(rovik_log_freqs_text(bits), text) << int(bits);
}

TEST(rovik_log_view, lines_of_one_time_stamp_make_one_record_and_older_lines_are_dropped) {
  trovik_log_records r;
  add(r, kAt, 3, state({{5, 7}}));
  add(r, kAt, 2, measurement(0, {{1, 1.5f, 2, 1, 0, 0}}));
  add(r, kAt, 3, state({{5, 9}}));  // the second state line of the moment wins
  add(r, kAt, 1, {1, 20, 255});
  add(r, kAt, 9, state({{5, 99}}));  // an unknown sub-type
  // One millisecond back is enough to be dropped. If it were taken, submap 50 would show up in the
  // first record or in a third one.
  add(r, kAt - 1, 3, state({{5, 50}}));  // older than the last record
  add(r, kAt + 10, 2, measurement(1, {}));
  ASSERT_EQ(r.records().size(), 2u);
  const rovik_log_record& first = r.records()[0];
  EXPECT_EQ(first.submap, 9);
  EXPECT_EQ(first.measurements.size(), 1u);
  // The bytes 1, 20, 255 become three-digit numbers, each followed by a comma and a space, the
  // last one too.
  EXPECT_EQ(first.free_bytes, "001, 020, 255, ");
  const rovik_log_record& second = r.records()[1];
  EXPECT_EQ(second.time_ms, kAt + 10);
  EXPECT_EQ(second.submap, 0) << "no state line: zeros";
  EXPECT_EQ(rovik_log_cells(second)[2], "0,0,0,0") << "zero is a submap number";
  // A zero frequency mask has no bits to list, so this cell is empty although the submap cell
  // beside it shows zeros.
  EXPECT_EQ(rovik_log_cells(second)[4], "");
  r.clear();
  EXPECT_TRUE(r.records().empty());
}

TEST(rovik_log_view, a_state_line_fills_its_columns) {
  trovik_log_records r;
  add(r, kAt,
      3,
      state({{5, 12},  {6, 3},   {7, 255}, {8, 5},   {9, 255}, {10, 1},  {11, 255}, {12, 2},  {13, 255},
             {14, 0x23}, {15, 4}, {16, 6},  {17, 128}, {18, 19}, {19, 25}, {20, 31},  {21, 37}, {22, 45},
             {23, 22}, {24, 28}, {25, 34}, {26, 70}, {27, 71}, {28, 0},  {29, 8},   {31, 2},  {32, 3},
             {33, 0xB5}, {34, 0xFF}}));
  const std::vector<std::string> cells = rovik_log_cells(r.records()[0]);
  // The cells do not follow the byte order: bytes 18 to 25 hold 19, 25, 31, 37, 45, 22, 28, 34 and
  // come out ascending. Byte 33 is read as signed, 0xB5 = 181 - 256 = -75. Byte 28 is zero and
  // leaves its cell empty.
  const std::vector<std::string> expected = {"14:07:09.042", "12", "3,5", "1", "19,22,25", "4", "6", "128",
                                             "19", "22", "25", "28", "31", "34", "37", "45",
                                             "70", "71", "", "8", "2", "3", "-75"};
  EXPECT_EQ(cells, expected);
  // Headers and cells are matched by index, so a column added to one list must be added to the
  // other.
  EXPECT_EQ(rovik_log_headers().size(), cells.size());
}

TEST(rovik_log_view, handover_results_follow_the_candidates_count) {
  struct handover_case {
    std::array<uint8_t, 4> candidates, results;
    const char* shown_candidates;
    const char* shown_results;
  };
  // 255 marks an empty slot. Results are not tied to the candidate's own slot: candidate 9 stands
  // third, its result 4 first. With no candidates the results stay hidden, even 1,2,3,4.
  const handover_case cases[] = {
      {{255, 255, 255, 255}, {1, 2, 3, 4}, "", ""},
      {{1, 2, 3, 4}, {5, 6, 7, 8}, "1,2,3,4", "5,6,7,8"},
      {{255, 255, 9, 255}, {4, 255, 255, 255}, "9", "4"},
      {{3, 255, 5, 255}, {255, 7, 255, 255}, "3,5", "7"},
  };
  for (const handover_case& c : cases) {
    SCOPED_TRACE(c.shown_candidates);
    trovik_log_records r;
    add(r, kAt, 3,
        state({{6, c.candidates[0]}, {7, c.candidates[1]}, {8, c.candidates[2]}, {9, c.candidates[3]},
               {10, c.results[0]}, {11, c.results[1]}, {12, c.results[2]}, {13, c.results[3]}}));
    const auto cells = rovik_log_cells(r.records()[0]);
    EXPECT_EQ(cells[2], c.shown_candidates);
    EXPECT_EQ(cells[3], c.shown_results);
  }
}

TEST(rovik_log_view, measurement_lines_take_blocks_with_a_value_and_a_distance) {
  trovik_log_records r;
  // The second block has value 0 and the third distance 0, so both are skipped without leaving a
  // gap. Q is C / B: 1 / 2 = 0.500 and 3 / 4 = 0.750.
  add(r, kAt, 2, measurement(6, {{1, 2.5f, 2, 1, 3, 4}, {0, 9, 1, 1, 0, 0}, {5, 0, 1, 1, 0, 0}, {7, 1.25f, 4, 3, 10, 11}}));
  add(r, kAt, 2, measurement(1, {{1, 0, 2, 1, 3, 4}}));  // no distance anywhere: no line
  add(r, kAt, 2, measurement(5, {{1, 1, 0, 1, 0, 0}}));  // B = 0 and a channel without a label
  const std::vector<std::string> lines = rovik_log_memo_lines(r.records()[0]);
  // The gap follows every printed block, the last one included, so the lines end in nine spaces.
  const std::string gap(9, ' ');
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "22K: D= 2.500, Q= 0.500 Y0= 3, Y1= 4, " + gap + "D= 1.250, Q= 0.750 Y0= 10, Y1= 11, " + gap);
  // With B = 0 there is no quotient, and a dash stands in its place. The fallback label has no
  // colon or space after it.
  EXPECT_EQ(lines[1], "unknownD= 1.000, Q= - Y0= 0, Y1= 0, " + gap);
}

TEST(rovik_log_view, short_lines_read_zeros_past_their_end) {
  trovik_log_records r;
  // A measurement cut inside the first block's B: D is whole, B lies partly beyond.
  std::vector<uint8_t> cut = measurement(0, {{1, 2, 4, 8, 1, 1}});
  // Eleven bytes remain. D takes bytes 5 to 8 and is whole; B starts at byte 9 and keeps two of
  // its four bytes, C starts at 13 and has none.
  cut.resize(1 + 10);
  add(r, kAt, 2, cut);
  // Byte 5, the submap, is the last one present, so this line sets it to 17 before the empty line
  // below replaces it with 0.
  add(r, kAt, 3, {0, 0, 0, 0, 0, 17});  // a state line of six bytes
  add(r, kAt, 3, {});
  // A null pointer comes with a full length here; the length alone must not lead to a read.
  r.add_log_line(kAt, 3, nullptr, 35);
  ASSERT_EQ(r.records().size(), 1u);
  const rovik_log_block& b = r.records()[0].measurements[0].blocks[0];
  EXPECT_EQ(b.d, 2.0f);
  EXPECT_EQ(b.b, 0.0f);
  EXPECT_EQ(b.c, 0.0f);
  EXPECT_EQ(rovik_log_cells(r.records()[0])[1], "0") << "the last, empty state line counts";
}

namespace {

class rovik_log_view_window : public ::testing::Test {
 protected:
  bool ready_ = (testsupport::qt_app(), true);
  Trovik_log_view_form form;

  QString cell(int row, int column) const {
    // A cell without an item reads as empty text instead of dereferencing null.
    const QTableWidgetItem* item = form.data_grid->item(row, column);
    return item ? item->text() : QString();
  }
};

}  // namespace

TEST_F(rovik_log_view_window, fills_its_grid_from_the_records_and_lists_a_chosen_rows_measurements) {
  EXPECT_EQ(form.windowTitle(), "Rovik log view");
  for (QPushButton* b : {form.save_button1, form.save_and_close_button, form.load_button, form.freeze_button})
    EXPECT_FALSE(b->isEnabled()) << b->objectName().toStdString();
  const auto s = state({{5, 4}, {14, 0x01}});
  form.add_log_line(kAt, 3, s.data(), int32_t(s.size()));
  const auto m = measurement(2, {{1, 3, 1, 2, 0, 0}});
  form.add_log_line(kAt + 100, 2, m.data(), int32_t(m.size()));
  form.fill_grid();
  // Row 0 holds the headers, so record i stands in row i + 1 and two records make three rows.
  ASSERT_EQ(form.data_grid->rowCount(), 3);
  ASSERT_EQ(form.data_grid->columnCount(), 23);
  EXPECT_EQ(cell(0, 0), "Time");
  EXPECT_EQ(cell(0, 22), "RSSI");
  EXPECT_EQ(form.data_grid->columnWidth(1), 44);
  EXPECT_EQ(form.data_grid->columnWidth(9), 33);
  EXPECT_EQ(form.data_grid->columnWidth(22), 40);
  // The time of day is in UTC: the stamp lies 50829.042 s into its day, which is 14 h, 7 min and
  // 9.042 s.
  EXPECT_EQ(cell(1, 0), "14:07:09.042");
  EXPECT_EQ(cell(1, 1), "4");
  EXPECT_EQ(cell(1, 4), "19");
  EXPECT_EQ(cell(2, 0), "14:07:09.142");

  // The argument is a grid row: row 2 is the second record, whose block has Q = 2 / 1.
  form.data_gridSelectCell(2);
  EXPECT_EQ(form.Memo1->toPlainText(), "31K: D= 3.000, Q= 2.000 Y0= 0, Y1= 0,          ");
  form.data_gridSelectCell(1);
  EXPECT_EQ(form.Memo1->toPlainText(), "") << "no measurements at that moment";
  // Three rows end at index 2, so this is the first row past the end.
  form.data_gridSelectCell(3);  // no such record: the memo stays

  form.clear_records();
  EXPECT_EQ(form.data_grid->rowCount(), 3) << "the grid changes only when filled";
  form.fill_grid();
  // The header row remains when there are no records.
  EXPECT_EQ(form.data_grid->rowCount(), 1);

  form.open_window();
  EXPECT_TRUE(form.isVisible());
  form.close_button1->click();
  EXPECT_FALSE(form.isVisible());
}
