// The CSV twin's lines: the older program's plain lines read as it read them, quoted and
// neutralised fields written so that commas and formula starts survive and read back, and
// broken lines kept, counted and never taken for a unit's line.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "bench/results/results_csv.h"

using namespace vz;

namespace {

using fields = std::vector<std::string>;

}  // namespace

// Each text must give exactly one good line. Fields stand in pairs, a text and then its number,
// and the comma after the last field belongs to the format.
TEST(results_csv, reads_lines_as_the_older_program_wrote_them) {
  struct row {
    const char* what;
    std::string text;
    fields want;
  };
  // In a plain line the last character before the line break is dropped as the closing comma, so
  // "3276" without one reads as "327" and a lone "x" leaves no field. A quoted last field loses
  // nothing. A leading apostrophe goes only when a formula start follows it: "'=SUM(A1)" loses it,
  // "'quoted" keeps it.
  const std::vector<row> rows = {
      {"plain line", "a,255,ID1,32768,\r\n", {"a", "255", "ID1", "32768"}},
      {"LF only", "a,255,ID1,32768,\n", {"a", "255", "ID1", "32768"}},
      {"no line break at the end", "a,255,", {"a", "255"}},
      {"empty fields kept", ",16777215,,16777215,\r\n", {"", "16777215", "", "16777215"}},
      {"no trailing comma: last character lost", "a,255,ID1,3276\r\n", {"a", "255", "ID1", "327"}},
      {"no trailing comma, one-character field", "a,255,x\r\n", {"a", "255"}},
      {"quote inside a plain field", "say \"hi\",1,\r\n", {"say \"hi\"", "1"}},
      {"quoted comma", "\"-45 dBm: lab, 2\",32768,\r\n", {"-45 dBm: lab, 2", "32768"}},
      {"doubled quotes", "\"a \"\"b\"\"\",1,\r\n", {"a \"b\"", "1"}},
      {"quoted line break", "\"two\r\nlines\",1,\r\n", {"two\r\nlines", "1"}},
      {"quoted last field without comma", "a,\"b,c\"\r\n", {"a", "b,c"}},
      {"neutralised formula", "'=SUM(A1),1,'-45 dBm,255,\r\n", {"=SUM(A1)", "1", "-45 dBm", "255"}},
      {"apostrophe kept before text", "'quoted,1,\r\n", {"'quoted", "1"}},
      {"field cut at 255", std::string(300, 'x') + ",1,\r\n", {std::string(255, 'x'), "1"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const twin_file f = parse_twin(r.text);
    // Stops the row here on a wrong count, since lines[0] is read next.
    ASSERT_EQ(f.lines.size(), 1u);
    EXPECT_FALSE(f.lines[0].malformed);
    EXPECT_EQ(f.lines[0].fields, r.want);
    EXPECT_EQ(f.malformed, 0);
  }
}

TEST(results_csv, writes_fields_a_spreadsheet_reads_as_text_and_reads_them_back) {
  struct row {
    std::string value, field;
  };
  // The apostrophe goes in before the quoting, so "-45 dBm: lab, 2nd floor" gets both, with the
  // apostrophe inside the quotes. The value "'=x" gets a second apostrophe because reading takes
  // one away; "'plain" needs none, as reading leaves it alone.
  const std::vector<row> rows = {
      {"2026_12_15__1840", "2026_12_15__1840"},
      {"not tested", "not tested"},
      {"", ""},
      {"-45 dBm: lab, 2nd floor", "\"'-45 dBm: lab, 2nd floor\""},
      {"=HYPERLINK(\"x\")", "\"'=HYPERLINK(\"\"x\"\")\""},
      {"+1", "'+1"},
      {"@cmd", "'@cmd"},
      {"'=x", "''=x"},
      {"'plain", "'plain"},
      {"a\"b", "\"a\"\"b\""},
      {"line\nbreak", "\"line\nbreak\""},
  };
  // Gathers the values of all rows into one line, so the round trip below also shows that an inner
  // comma, quote or line break does not shift the fields after it.
  twin_line line;
  for (const row& r : rows) {
    SCOPED_TRACE(r.value);
    EXPECT_EQ(twin_field(r.value), r.field);
    line.fields.push_back(r.value);
  }
  const twin_file back = parse_twin(format_twin_line(line));
  ASSERT_EQ(back.lines.size(), 1u);
  EXPECT_EQ(back.lines[0].fields, line.fields);
}

TEST(results_csv, a_broken_line_is_counted_kept_as_it_was_and_never_matched) {
  const std::string text =
      "\"unterminated,255,ID1,1,\r\n"  // runs to the end of the file
      ;
  // The unterminated line must come last, because its open quote takes in whatever follows. The
  // other broken line has text after its closing quote.
  twin_file f = parse_twin("a,1,ID0,1,\r\n\"bad\"x,1,ID1,1,\r\nb,1,ID2,1,\r\n" + text);
  EXPECT_EQ(f.malformed, 2);
  ASSERT_EQ(f.lines.size(), 4u);
  EXPECT_TRUE(f.lines[1].malformed);
  // ID1 stands in both broken lines and still gives -1. ID2 gives 2, so a broken line keeps its
  // place in the numbering.
  EXPECT_EQ(find_twin_line(f, "ID1", false), -1);
  EXPECT_EQ(find_twin_line(f, "ID2", false), 2);
  // Written back, the broken lines are as they were.
  EXPECT_EQ(format_twin(f), "a,1,ID0,1,\r\n\"bad\"x,1,ID1,1,\r\nb,1,ID2,1,\r\n\"unterminated,255,ID1,1,\r\n");
}

TEST(results_csv, a_unit_line_needs_three_fields_and_an_empty_id_is_taken_only_for_writing) {
  const twin_file f = parse_twin("x,1,\r\nd,1,,1,\r\nd,1,ID7,1,\r\n");
  EXPECT_EQ(find_twin_line(f, "ID7", false), 2);
  EXPECT_EQ(find_twin_line(f, "ID8", false), -1);
  EXPECT_EQ(find_twin_line(f, "ID8", true), 1);
  EXPECT_EQ(find_twin_line(f, "", false), 1);
}
