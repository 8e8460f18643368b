// A results workbook with its twin in a tests folder: opening makes the workbook with its
// title row and backs an existing one up; a unit's row is written into the twin and the
// workbook and found again by its id; loading takes the twin first and the workbook after;
// a workbook that cannot be read is never saved over, and a save that fails is told.
#include <gtest/gtest.h>


#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "bench/results/openpyxl_reader.h"
#include "bench/results/results_book.h"
#include "bench/run_folder.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

// Each test gets its own temporary folder and builds books that reach it through hooks. The hooks
// capture `this` and read `folder` and `run` when called, so a test can change `run` between two
// writes of the same book; a book must not outlive the fixture. Messages to the operator collect
// in `told`. Results are judged by reading back the twin and the workbook from disk, sometimes
// with a second book or an independent reader.
class results_book_test : public ::testing::Test {
 protected:
  void SetUp() override { strings_init(); }
  tresults_book make(const std::string& base = "kv_test_db") {
    tresults_book::layout l{base, {"Date", "ID", "Band"}, true};
    tresults_book::hooks h;
    h.tests_folder = [this] { return folder; };
    h.run_folder = [this] { return run.empty() ? std::string() : run; };
    h.tell = [this](const std::string& t) { told.push_back(t); };
    // A fixed stamp makes the backup's name predictable: 2026_12_15__1840_kv_test_db.bak.
    h.stamp = [] { return std::string("2026_12_15__1840"); };
    return tresults_book(l, h);
  }
  // One unit's row in the order of the layout's titles: Date, ID, Band. The date is green and the
  // band white, so the caller's colour shows up in the ID cell alone.
  static std::vector<stored_pair> pairs(const std::string& date, const std::string& id, color_t colour) {
    return {{date, kResultGreen, true}, {id, colour, true}, {"915 MHz", kResultWhite, true}};
  }
  std::string file(const std::string& name) const { return folder + name; }

  testsupport::temp_folder dir;
  // Built from `dir`, so it must be declared after it. The trailing slash lets file() simply
  // append a name. The fixture does not create the folder: tests that place files there first
  // create it, the others leave that to the book.
  std::string folder = dir.path() + "/tests/";
  std::string run;
  std::vector<std::string> told;
};

}  // namespace

TEST_F(results_book_test, a_new_workbook_gets_the_bold_title_row_and_rows_by_id) {
  std::filesystem::create_directories(folder);
  tresults_book b = make();
  ASSERT_TRUE(b.open());
  b.write_row("ID1", pairs("d1", "ID1", kResultGreen));
  b.write_row("ID2", pairs("d2", "ID2", kResultRed));
  // ID1 took row 2 under the titles and ID2 row 3. This write must replace row 2 rather than add
  // row 4, hence the row count of 3 below.
  b.write_row("ID1", pairs("d3", "ID1", kResultYellow));  // the same unit again: its row
  b.close();
  EXPECT_TRUE(told.empty());

  // A fresh sheet loaded from disk, so the checks see what was saved and not the book's memory.
  tworkbook_sheet s;
  std::string error;
  ASSERT_TRUE(s.load(file("kv_test_db.xlsx"), error)) << error;
  EXPECT_EQ(s.row_count(), 3);
  EXPECT_EQ(s.text(1, 2), "ID");
  EXPECT_TRUE(s.cell(1, 2)->bold);
  EXPECT_EQ(s.text(2, 1), "d3");
  EXPECT_EQ(s.fill_colour(2, 2), kResultYellow);
  EXPECT_EQ(s.text(3, 2), "ID2");
  EXPECT_EQ(s.fill_colour(3, 2), kResultRed);
  // The unit written last was marked; closing leaves it a hairline, the other row thin.
  EXPECT_EQ(s.cell(2, 1)->border.weight, 1);
  EXPECT_EQ(s.cell(3, 1)->border.weight, 2);
  // The twin has no title line, so its first line matches sheet row 2. Each cell is its text
  // followed by its colour as a decimal number with red in the low byte: 255 is red, 65535
  // (0x00FFFF) yellow, 32768 (0x008000) green.
  EXPECT_EQ(testsupport::read_file(file("kv_test_db.csv")),
            "d3,32768,ID1,65535,915 MHz,16777215,\r\n"
            "d2,32768,ID2,255,915 MHz,16777215,\r\n");
}

TEST_F(results_book_test, the_independent_reader_sees_the_titles_values_and_fills) {
  SKIP_WITHOUT_OPENPYXL();
  tresults_book b = make();
  ASSERT_TRUE(b.open());
  // The book stays open while the script reads, so the write itself must have saved the workbook.
  // The row is still marked, which gives the thick yellow border in the last line of the printout.
  b.write_row("ID1", pairs("c:\\d", "ID1", kResultRed));
  const std::string out = testsupport::run_python(R"(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).worksheets[0]
for r in ws.iter_rows(min_row=1, max_row=2):
    print(' '.join('%s/%s/%s' % (c.value, c.font.b, c.fill.fgColor.rgb if c.fill.fill_type == 'solid' else '-') for c in r))
print(ws['A2'].border.left.style, ws['A2'].border.left.color.rgb)
)",
                                                  file("kv_test_db.xlsx"));
  // openpyxl gives colours as alpha, red, green, blue, so the red stored as 255 reads FFFF0000.
  // The expected date also pins how the text is stored: the colon of "c:\d" comes back as "t", the
  // backslash unchanged.
  EXPECT_EQ(out,
            "Date/True/- ID/True/- Band/True/-\n"
            "ct\\d/False/FF008000 ID1/False/FFFF0000 915 MHz/False/FFFFFFFF\n"
            "thick FFFFFF00\n");
}

TEST_F(results_book_test, opening_backs_up_the_workbook_and_keeps_its_rows) {
  {
    tresults_book b = make();
    ASSERT_TRUE(b.open());
    b.write_row("ID1", pairs("d1", "ID1", kResultGreen));
  }
  std::filesystem::remove(file("kv_test_db.csv"));  // the workbook alone must carry the row
  const std::string before = testsupport::read_file(file("kv_test_db.xlsx"));
  tresults_book b = make();
  ASSERT_TRUE(b.open());
  // The backup must equal the workbook byte for byte as it was before the second opening.
  EXPECT_EQ(testsupport::read_file(file("2026_12_15__1840_kv_test_db.bak")), before);
  const stored_row r = b.read_row("ID1");
  ASSERT_TRUE(r.found);
  EXPECT_FALSE(r.from_twin);
  ASSERT_EQ(r.pairs.size(), 3u);
  EXPECT_EQ(r.pairs[0].text, "d1");
  EXPECT_EQ(r.pairs[1].colour, kResultGreen);
  // Reading a unit leaves its row marked; ID1 sits in row 2, right under the titles.
  EXPECT_EQ(b.marked_row(), 2);
  EXPECT_FALSE(b.read_row("ID9").found);
}

TEST_F(results_book_test, the_twin_is_read_first_and_a_unit_takes_the_first_line_without_an_id) {
  std::filesystem::create_directories(folder);
  // Three lines: a complete unit, a free line with an empty ID, and a unit whose ID colour is not
  // a number. Binary mode keeps the line ends exactly as written for the later comparison.
  std::ofstream(file("kv_test_db.csv"), std::ios::binary)
      << "d0,32768,ID0,32768,433 MHz,16777215,\r\n"
         ",16777215,,16777215,,16777215,\r\n"
         "dx,32768,ID5,not a colour,915 MHz,32768,\r\n";
  tresults_book b = make();
  // Without a workbook the twin still answers.
  stored_row r = b.read_row("ID0");
  ASSERT_TRUE(r.found && r.from_twin);
  EXPECT_EQ(r.pairs[2].text, "433 MHz");
  r = b.read_row("ID5");
  EXPECT_TRUE(r.found);
  // Reading stops at the first bad colour: the date before it is kept, while the ID and the band
  // after it are absent, although the band's own colour 32768 is readable.
  EXPECT_TRUE(r.bad_colour);
  EXPECT_TRUE(r.pairs[0].present);
  EXPECT_FALSE(r.pairs[1].present);
  EXPECT_FALSE(r.pairs[2].present);

  // ID3 is unknown, so it fills the free second line instead of going to the end. The damaged ID5
  // line must come through untouched.
  b.write_row("ID3", pairs("d3", "ID3", kResultRed));
  EXPECT_EQ(testsupport::read_file(file("kv_test_db.csv")),
            "d0,32768,ID0,32768,433 MHz,16777215,\r\n"
            "d3,32768,ID3,255,915 MHz,16777215,\r\n"
            "dx,32768,ID5,not a colour,915 MHz,32768,\r\n");
}

TEST_F(results_book_test, a_short_twin_line_is_not_lengthened_and_pairs_without_colour_are_absent) {
  std::filesystem::create_directories(folder);
  std::ofstream(file("kv_test_db.csv"), std::ios::binary) << "d0,32768,ID0,255,915 MHz\r\n";
  tresults_book b = make();
  const stored_row r = b.read_row("ID0");
  ASSERT_TRUE(r.found);
  EXPECT_TRUE(r.pairs[1].present);
  EXPECT_FALSE(r.pairs[2].present);  // a value without its colour
  // The line ends at the band's text, with no colour field. The date and ID pairs take their new
  // values, but the band's colour 16777215 is not appended.
  b.write_row("ID0", pairs("d1", "ID0", kResultGreen));
  EXPECT_EQ(testsupport::read_file(file("kv_test_db.csv")), "d1,32768,ID0,32768,915 MH,\r\n");
}

TEST_F(results_book_test, the_twin_goes_to_the_run_folder_before_and_after_each_write) {
  run = dir.path() + "/tests/tests_2026_12_15__1840/";
  tresults_book b = make();
  b.write_row("ID1", pairs("d1", "ID1", kResultGreen));  // no old file: only the new one
  EXPECT_EQ(testsupport::read_file(run + "kv_test_db.csv"), testsupport::read_file(file("kv_test_db.csv")));
  const std::string first = testsupport::read_file(file("kv_test_db.csv"));
  run = dir.path() + "/tests/tests_2026_12_15__1912/";
  b.write_row("ID2", pairs("d2", "ID2", kResultGreen));
  EXPECT_EQ(testsupport::read_file(run + "kv_test_db.csv"), testsupport::read_file(file("kv_test_db.csv")));
  // Differing from `first` shows that the run folder ends up with the twin after the write, not
  // the one from before it.
  EXPECT_NE(testsupport::read_file(run + "kv_test_db.csv"), first);
}

TEST_F(results_book_test, a_workbook_that_cannot_be_read_is_left_alone_and_told) {
  std::filesystem::create_directories(folder);
  std::ofstream(file("kv_test_db.xlsx"), std::ios::binary) << "not a workbook";
  tresults_book b = make();
  EXPECT_FALSE(b.open());
  EXPECT_FALSE(b.is_open());
  ASSERT_EQ(told.size(), 1u);
  EXPECT_NE(told[0].find("could not be read"), std::string::npos) << told[0];
  // With no workbook open, the write still reaches the twin, and the unreadable file must keep its
  // bytes.
  b.write_row("ID1", pairs("d1", "ID1", kResultGreen));
  EXPECT_EQ(testsupport::read_file(file("kv_test_db.xlsx")), "not a workbook");
  EXPECT_TRUE(b.read_row("ID1").found);  // the twin carries on
}

TEST_F(results_book_test, a_failed_save_keeps_the_old_workbook_and_tells_the_operator) {
  tresults_book b = make();
  ASSERT_TRUE(b.open());
  b.write_row("ID1", pairs("d1", "ID1", kResultGreen));
  const std::string before = testsupport::read_file(file("kv_test_db.xlsx"));
  {
    // The limit holds for this block alone; the 3000-character band makes the save exceed it.
    // Leaving the block lifts it, so the retry below can succeed.
    testsupport::file_size_limit full_disk(1024);
    ASSERT_TRUE(full_disk.active());
    std::vector<stored_pair> big = pairs("d2", "ID2", kResultRed);
    big[2].text = std::string(3000, 'x');
    b.write_row("ID2", big);
  }
  EXPECT_EQ(testsupport::read_file(file("kv_test_db.xlsx")), before);
  ASSERT_FALSE(told.empty());
  EXPECT_NE(told.back().find("were not saved"), std::string::npos) << told.back();
  // The next save that goes through carries the row.
  b.write_row("ID2", pairs("d2", "ID2", kResultRed));
  tworkbook_sheet s;
  std::string error;
  ASSERT_TRUE(s.load(file("kv_test_db.xlsx"), error));
  // The retried unit lands in row 3, directly below ID1.
  EXPECT_EQ(s.text(3, 2), "ID2");
}

TEST_F(results_book_test, the_run_folder_is_kept_for_half_an_hour_of_quiet_and_holds_both_copies) {
  // The bench's run folder on a stepped clock: a new run only after results and 30 idle
  // minutes.
  ttests_run_folder runs;
  // The clock counts in days, so a minute is 1/1440. The stamp is the whole number of minutes,
  // 66240720 at the start, and therefore names a run folder by the minute it began.
  double now = 46000.5;
  const double minute = 1.0 / 1440;
  auto stamp = [&now] { return std::to_string(int64_t(now * 1440)); };
  tresults_book::layout l{"kv_test_db", {"Date", "ID", "Band"}, true};
  // The hooks hold `now`, `runs` and `stamp` by reference, so these are declared before the book
  // and outlive it.
  tresults_book b(l, {[this] { return folder; },
                      [&] {
                        runs.results_written();
                        return runs.request(now, folder, stamp());
                      },
                      {},
                      {}});
  b.write_row("ID1", pairs("d1", "ID1", kResultGreen));
  // Worked out before the clock moves on, since stamp() would then give another name.
  const std::string first = folder + "tests_" + stamp() + "/";
  EXPECT_EQ(testsupport::read_file(first + "kv_test_db.csv"), testsupport::read_file(file("kv_test_db.csv")));
  const std::string after_first = testsupport::read_file(file("kv_test_db.csv"));

  // 29 minutes is within the limit, so the second write goes to the same run folder.
  now += 29 * minute;
  b.write_row("ID2", pairs("d2", "ID2", kResultGreen));
  EXPECT_EQ(testsupport::read_file(first + "kv_test_db.csv"), testsupport::read_file(file("kv_test_db.csv")));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 2);  // the twin and one run

  // Now 31 minutes have passed since the last write, which is over the limit, so a new run begins.
  now += 31 * minute;
  const std::string before_third = testsupport::read_file(file("kv_test_db.csv"));
  b.write_row("ID3", pairs("d3", "ID3", kResultGreen));
  const std::string second = folder + "tests_" + stamp() + "/";
  ASSERT_NE(second, first);
  // The new run holds the twin as it is now; the old run keeps the twin as it left it.
  EXPECT_EQ(testsupport::read_file(second + "kv_test_db.csv"), testsupport::read_file(file("kv_test_db.csv")));
  // The old run must hold ID1 and ID2 but not ID3.
  EXPECT_EQ(testsupport::read_file(first + "kv_test_db.csv"), before_third);
  // Confirms that the second write changed the twin; otherwise the check above could not tell
  // whether ID2 reached the first run.
  EXPECT_NE(after_first, before_third);
}
