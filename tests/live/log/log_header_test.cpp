// The stream log's header in its four variants, and the record lines after it.
#include <gtest/gtest.h>

#include <fstream>

#include "live/log/csv_log_fixture.h"

using namespace vz;
using namespace livetest;
using strings = std::vector<std::string>;

namespace {

// Logs records through a stream log on disk, closes it, reads the file back as lines and compares
// the header with the blocks of text below. The expected header is put together with join from
// those blocks, so a test differs from the next in which block stands for the map and which for
// the description. Both header switches are on after set-up, so a test turns off what it wants
// left out, and does so before the log writes its first line. The closing of the log comes before
// the read.
const strings kStructure = {";      Structure of the log file:",
                            ";       1. Map file settings",
                            ";       2. Description of the log records structure",
                            ";       3. Sequence of the log records (CSV)",
                            ";",
                            ";",
                            ";     1. Map file settings",
                            "",
                            ""};
const strings kMapEnd = {"", ";     End of map file settings ", ";", ";"};
const strings kClosing = {";  ",
                          ";  ",
                          ";       End of description of the log records structure",
                          ";",
                          ";",
                          ";       3. Sequence of the log records (CSV)"};
const std::string kNoMap = "; Save map disabled in the dahboard menu \"Settings/CSV log settings\"";
const std::string kNoDescription = "; Description disabled in the dahboard menu \"Settings/CSV log settings\"";

strings join(std::initializer_list<strings> parts) {
  strings out;
  for (const strings& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

class log_header_test : public csv_log_test {
 protected:
  void SetUp() override {
    csv_log_test::SetUp();
    host.map_file = dir.file("hall.map");
    // The stream is a temporary: it is flushed and closed at the end of this statement, so the map
    // is complete on disk before a log reads it. Binary mode keeps each "\r\n" as written on any
    // platform.
    std::ofstream(host.map_file, std::ios::binary) << "[Map]\r\nname=hall\r\n" << std::string(300, 'x') << "\r\n";
  }
  // The file of a stream log holding one record line.
  strings file_with_one_line() {
    log_at(0.0, 7);
    // The record tagged 8 is there to be the newest one. The tests expect 7 alone in the file
    // after write_out(0), which is what makes the count of record lines exactly one.
    log_at(1.0, 8);
    unit->stream_cache.write_out(0);
    unit->stream_log.close();
    strings l = lines_of(unit->stream_log.full_path());
    // A line end after the last record can read back as an empty last string. Dropping it makes
    // l.back() the record line, and the tests that count back from l.end() depend on that.
    if (!l.empty() && l.back().empty()) l.pop_back();
    return l;
  }
  // The map file holds 300 "x" in a row, yet the header is expected to carry 255 of them: a longer
  // map line is cut there, and the remaining 45 do not come back as a line of their own.
  const strings map_lines = {"[Map]", "name=hall", std::string(255, 'x')};
};

// The description's opening lines and its first chapter, as they stand.
strings description_start() {
  return {
      ";  Each event is recorded to the log as one CSV line, and different events correspond to different formats "
      "of the line",
      ";  At the same time, starting of the line is equal for all types of the line.",
      ";  Here is the example of several lines from the csv log file: ",
      ";    T2021_11_04__173001_581,user,41,17,14,4.675,2.714,0.250,2,975,100",
      ";    T2021_11_04__173001_581,user,41,17,15,4.665,2.708,0.250,2,975,114",
      ";    T2021_11_04__173001_581,user,41,17,26,4.073,1.987,0.250,2,3462,128",
      ";    T2021_11_04__173001_581,user,41,17,27,4.075,1.987,0.250,2,3462,141",
      ";    T2021_11_04__173001_581,user,41,17,28,3.588,1.979,0.250,2,3496,155",
      ";    T2021_11_04__173001_581,user,41,17,29,3.592,1.978,0.250,2,3496,169",
      ";",
      ";  Common part of the line includes first 3 fields:",
      ";  \"T2021_11_04__173001_581\" - timestamp for data from this line: 2021.11.04, 17:30:01.581;",
      ";  \"user\" - user name (reserved for future). In future versions vodudoduz will support logging in users; ",
      ";  \"41\" - ID of the line type. Different line types have different formats in following fields. ",
      ";  ",
      ";  There are some common special codes in data fields:",
      ";  \"na\" - not applicable. No relevant data for this field. For example if mobile beacon was not successfully "
      "located, fields for X,Y,Z coordinates will contain \"na\".",
      ";  ",
      ";  Next chapters contain descriptions of different types of the lines.  ",
      ";  ",
      ";  2.1.1.\tLine type ID 01 - link to map file",
      ";    This line is recorded when map file is saved automatically or by \"Save map\" button pressed by user.",
      ";    Fields of the line:",
      ";    N\tField description",
      ";    0\tTimestamp (common field)",
      ";    1\tUser name (common field)",
      ";    2\t01 - Line type ID (link to map file)",
      ";    3\tName of the map file saved at that moment",
      ";  ",
  };
}

}  // namespace

TEST_F(log_header_test, neither_switch_gives_a_file_that_starts_with_its_first_line) {
  gparams().csv_log_map_in_header = false;
  gparams().csv_log_description_in_header = false;
  const strings l = file_with_one_line();
  ASSERT_EQ(l.size(), 1u);
  // The comparison starts at ",user," so that the time stamp in front of it is left out.
  EXPECT_EQ(l[0].substr(l[0].find(",user,")), ",user,61,7,0");
}

TEST_F(log_header_test, the_map_alone_stands_in_for_the_description_with_one_line) {
  gparams().csv_log_description_in_header = false;
  const strings l = file_with_one_line();
  const strings header = join({kStructure, map_lines, kMapEnd, {kNoDescription}, kClosing});
  ASSERT_EQ(l.size(), header.size() + 1);
  EXPECT_EQ(strings(l.begin(), l.end() - 1), header);
  EXPECT_EQ(unit->stream_log.line_count(), 0u);  // header lines are not counted
}

TEST_F(log_header_test, the_description_alone_stands_in_for_the_map_with_one_line) {
  gparams().csv_log_map_in_header = false;
  const strings l = file_with_one_line();
  const strings before = join({kStructure, {kNoMap}, kMapEnd,
                               {";       2. Description of the log records structure", ";", ";"},
                               description_start()});
  // Strictly greater leaves room for the record line after the closing block, and keeps the
  // iterators counted from both ends below inside the vector.
  ASSERT_GT(l.size(), before.size() + kClosing.size());
  EXPECT_EQ(strings(l.begin(), l.begin() + std::ptrdiff_t(before.size())), before);
  // The last seven lines are the six of kClosing and the one record, so this range ends just
  // before the record.
  EXPECT_EQ(strings(l.end() - 7, l.end() - 1), kClosing);
  EXPECT_NE(l.back().find(",user,61,7,"), std::string::npos);
}

TEST_F(log_header_test, both_switches_give_map_and_description_with_every_chapter_in_order) {
  const strings l = file_with_one_line();
  const strings before = join({kStructure, map_lines, kMapEnd,
                               {";       2. Description of the log records structure", ";", ";"},
                               description_start()});
  ASSERT_GT(l.size(), before.size());
  EXPECT_EQ(strings(l.begin(), l.begin() + std::ptrdiff_t(before.size())), before);
  EXPECT_EQ(strings(l.end() - 7, l.end() - 1), kClosing);
  size_t at = 0;
  for (const char* number : {"2.1.1.", "2.1.2.", "2.1.2.1.", "2.1.2.2.", "2.1.2.3.", "2.1.2.4.", "2.1.2.5.",
                             "2.1.2.6.", "2.1.2.6a.", "2.1.2.7.", "2.1.3.", "2.1.4.", "2.1.4.1.", "2.1.4.2.", "2.1.5.",
                             "2.1.6.", "2.1.7.", "2.1.8."}) {
    const std::string title = std::string(";  ") + number + "\t";
    auto it = std::find_if(l.begin() + std::ptrdiff_t(at), l.end(),
                           [&](const std::string& s) { return s.rfind(title, 0) == 0; });
    ASSERT_NE(it, l.end()) << number;
    // The next search starts from this title, so a chapter that stands before its predecessor is
    // not found and the test fails.
    at = size_t(it - l.begin());
  }
  // The diagnostics' help continues the header's comment on every line.
  for (const std::string& s : strings(l.begin(), l.end() - 1)) EXPECT_TRUE(s.empty() || s[0] == ';' || s[0] == '[' ||
                                                                       s[0] == 'n' || s[0] == 'x')
      << s;
}

TEST_F(log_header_test, a_missing_map_file_writes_no_header) {
  host.map_file = dir.file("none.map");
  const strings l = file_with_one_line();
  EXPECT_EQ(l.size(), 1u);
}

TEST_F(log_header_test, a_new_file_names_the_map_last_linked_into_the_previous_one) {
  const std::string other = dir.file("other.map");
  std::ofstream(other, std::ios::binary) << "[Other]\r\n";
  gparams().csv_log_description_in_header = false;
  unit->stream_log.open({});
  // Changed between open and new_file, while host.map_file still names hall.map, so the two
  // candidates for the second header differ.
  host.linked = other;
  unit->stream_log.new_file({});
  log_at(0.0, 1);
  log_at(1.0, 2);
  unit->stream_cache.write_out(0);
  unit->stream_log.close();
  const strings l = lines_of(unit->stream_log.full_path());
  // Index 9 is the first line after the structure block, where "[Map]" would stand if the header
  // had taken hall.map.
  EXPECT_EQ(l[kStructure.size()], "[Other]");
  EXPECT_EQ(std::count(l.begin(), l.end(), kStructure[0]), 1);
}
