// The program area's editors: the waypoint text read into items, put on the map's waypoint
// editor and rebuilt from it; the program files and the named scripts; the checksum and
// the device-file cut of a compiled script.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "devices/records/robots_list.h"
#include "robots/motion/movement_program.h"
#include "robots/motion/waypoint_language.h"
#include "robots/program/program_files.h"
#include "support/fake_clock.h"
#include "support/temp_folder.h"
#include "tests/robots/program/program_fakes.h"

using namespace vz;
using programtest::program_world;

namespace {

// Binary mode keeps line ends as they are on disk, so the comparisons also cover them. A file that
// cannot be opened reads as an empty string.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The stream is a temporary that closes at the end of the statement, so the text is written out
// before the caller goes on. An existing file is replaced.
void write_file(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

class program_editor : public ::testing::Test {
 protected:
  void SetUp() override {
    // The table outlives a single test, so it is built only while it is still empty.
    if (string_entry_count() == 0) build_string_table();
  }
  // The parsed items reduced to their kind bytes, in program order.
  std::vector<uint8_t> kinds() const {
    std::vector<uint8_t> k;
    for (const auto& it : w.area.program_items()) k.push_back(it.kind);
    return k;
  }
  // Declared before the world, so it is constructed first and destroyed last.
  trobots_list list;  // the program's device list: the map's text is rebuilt only with one
  program_world w;
};

TEST_F(program_editor, waypoint_text_goes_to_the_map_and_comes_back_from_it) {
  // Each row gives the typed text, the item kinds it must parse to and the text rebuilt from the
  // map. Point numbers count all lines, not just the points: in the second row the only waypoint
  // stands third and comes back as W03.
  struct {
    const char* what;
    std::vector<std::string> text;
    std::vector<uint8_t> kinds;
    std::vector<std::string> rebuilt;
  } cases[] = {
      {"points are numbered by position", {"W(100,200,0)", "W(-5,7,3)"}, {6, 6}, {"W01(100,200,0)", "W02(-5,7,3)"}},
      {"moves and pauses keep their text", {"F(50)", "P(2.5,3)", "W(1,2,0)"}, {0, 4, 6}, {"Forward(50)", "P(2.5,3)", "W03(1,2,0)"}},
      {"the step back to the start survives the rebuild", {"W(1,2,0)", "RETURN"}, {6, 5}, {"W01(1,2,0)", "Return"}},
      {"run forever goes last, as one item", {"Run forever", "W(1,2,0)", "F(10)"}, {6, 0, 10},
       {"W01(1,2,0)", "Forward(10)", "Run forever"}},
      {"blank and one-character lines are skipped", {"W(1,2,0)", "", " x ", "F(10)"}, {6, 0}, {"W01(1,2,0)", "Forward(10)"}},
      {"motor moves", {"dp(1000,300,50,-50)"}, {11}, {"dp(1000,300,50,-50)"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The rows share one world, so a box left ticked by an earlier row would otherwise carry over
    // into this one.
    w.window.run_forever = false;
    w.view.waypoints = c.text;
    ASSERT_TRUE(w.area.parse_program(robot_program_area::kReportErrors));
    EXPECT_EQ(kinds(), c.kinds);
    w.area.apply_program_to_map();
    // The map editor gets an entry for every item, pauses and motor moves included, so its indexes
    // match those of the program.
    EXPECT_EQ(w.map.editor.points.size(), c.kinds.size());
    EXPECT_EQ(w.view.waypoints, c.rebuilt);
    EXPECT_TRUE(w.dialogs.errors.empty());
  }
}

TEST_F(program_editor, a_moved_waypoint_on_the_map_changes_only_its_line) {
  w.view.waypoints = {"W(100,200,0)", "F(50)", "W(0,0,0)"};
  ASSERT_TRUE(w.area.parse_program(0));
  w.area.apply_program_to_map();
  // Index 2 is the third line, because F(50) takes up an entry too. Only x changes, so W(0,0,0)
  // must come back as W03(40,0,0).
  w.map.editor.points[2].x = 40;
  w.area.show_program(false);
  EXPECT_EQ(w.view.waypoints, (std::vector<std::string>{"W01(100,200,0)", "Forward(50)", "W03(40,0,0)"}));
}

TEST_F(program_editor, a_line_that_does_not_read_stops_the_parse_and_shows_where) {
  // One line alone: no box.
  w.view.waypoints = {"nonsense"};
  // The view holds one unreadable line, so the parse fails even with errors asked for, yet no
  // error is shown.
  EXPECT_FALSE(w.area.parse_program(robot_program_area::kReportErrors));
  EXPECT_TRUE(w.dialogs.errors.empty());

  w.view.waypoints = {"W(1,2,0)", "F(10)", "Q(1)", "F(20)"};
  EXPECT_FALSE(w.area.parse_program(robot_program_area::kReportErrors));
  ASSERT_EQ(w.dialogs.errors.size(), 1u);
  EXPECT_EQ(w.dialogs.errors[0], "Can not parse line: \r\nQ(1)");
  // Lines count from zero, so the caret on 2 is the third line, Q(1).
  EXPECT_EQ(w.view.caret, 2);
  EXPECT_TRUE(w.view.focused);
  // F(20) would read well, but it stands after the failure and so adds no item.
  EXPECT_EQ(kinds(), (std::vector<uint8_t>{6, 0}));  // what was read before it stays
  // Quiet parses put the caret there too but say nothing.
  EXPECT_FALSE(w.area.parse_program(0));
  EXPECT_EQ(w.dialogs.errors.size(), 1u);
}

TEST_F(program_editor, waypoint_paths_and_scripts_are_written_and_read_back) {
  testsupport::temp_folder dir;
  // Saving writes the text as typed: the point gets no number in the file, as it would after a
  // rebuild from the map.
  w.view.waypoints = {"W(100,200,0)", "Return"};
  w.dialogs.save_answer = dir.file("square");
  w.area.save_program();
  EXPECT_EQ(read_all(dir.file("square.mpr")), "W(100,200,0)\nReturn\n");

  // A name with a point is kept; an existing file needs the operator's yes.
  w.dialogs.save_answer = dir.file("square.mpr");
  w.view.waypoints = {"F(1)"};
  w.area.save_program();
  // One question in total after two saves, so the first one, to a new file, asked nothing.
  ASSERT_EQ(w.dialogs.questions.size(), 1u);
  EXPECT_EQ(w.dialogs.questions[0], "File already exists. Overwrite ?");
  // confirm_answer is still false here, so the old content must survive the refused save.
  EXPECT_EQ(read_all(dir.file("square.mpr")), "W(100,200,0)\nReturn\n");
  w.dialogs.confirm_answer = true;
  w.area.save_program();
  EXPECT_EQ(read_all(dir.file("square.mpr")), "F(1)\n");

  // Loading puts the path on the map and records it in the map's history.
  write_file(dir.file("back.mpr"), "W(5,6,0)\r\nF(10)\r\n");
  // The name has no extension, yet back.mpr is found. Its CR LF line ends must not show up in the
  // loaded lines.
  w.dialogs.open_answer = dir.file("back");
  w.area.load_program();
  EXPECT_EQ(w.view.waypoints, (std::vector<std::string>{"W01(5,6,0)", "Forward(10)"}));
  EXPECT_EQ(w.map.editor.points.size(), 2u);
  // The whole log is compared: one snapshot for the load, and none from the saves before it.
  EXPECT_EQ(w.map.heard, (std::vector<std::string>{"snapshot"}));

  // Scripts are saved as ".m" with their lines.
  w.area.set_advanced_language(true);
  w.view.script = {"// @Name Square", "x = 1"};
  w.dialogs.save_answer = dir.file("sq");
  w.area.save_program();
  EXPECT_EQ(read_all(dir.file("sq.m")), "// @Name Square\nx = 1\n");
}

TEST_F(program_editor, named_scripts_of_the_programs_folder_are_listed) {
  // This is the program's own folder, not a temporary one. Scripts already there would be listed
  // and shift the numbers expected below, so the .m files are removed first.
  const std::string folder = movement_programs_folder();
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().extension() == ".m") std::filesystem::remove(e.path());
  // The four files try the name rule: spaces around the name are dropped, a name on the second
  // line does not count, the slashes and the space after @Name may be missing, and another
  // extension is ignored.
  write_file(folder + "a_square.m", "//  @Name  Square \nx = 1\n");
  write_file(folder + "b_plain.m", "x = 2\n// @Name not on the first line\n");
  write_file(folder + "c_round.m", "@NameRound\n");
  write_file(folder + "d_other.txt", "@Name Ignored\n");

  w.area.set_advanced_language(true);
  EXPECT_TRUE(w.view.advanced);
  EXPECT_EQ(w.window.caption, "Advanced robot script");
  // Numbers go to listed scripts only. b_plain.m has no name on its first line, so c_round.m, the
  // third script on disk, is #02.
  EXPECT_EQ(w.view.script_list,
            (std::vector<std::string>{" Load script from file", " #01: Square", " #02: Round"}));
  // Choosing an entry loads its file; entry 0 asks for a file, and a cancel changes nothing.
  w.area.choose_script(2);
  EXPECT_EQ(w.view.script, (std::vector<std::string>{"@NameRound"}));
  w.area.choose_script(0);
  EXPECT_EQ(w.view.script, (std::vector<std::string>{"@NameRound"}));
  w.dialogs.open_answer = folder + "a_square";
  w.area.choose_script(0);
  // Loading keeps the line's inner and trailing spaces, though the list showed the name trimmed.
  EXPECT_EQ(w.view.script, (std::vector<std::string>{"//  @Name  Square ", "x = 1"}));
  // The folder outlives the test, so the files are taken out again.
  for (const char* f : {"a_square.m", "b_plain.m", "c_round.m", "d_other.txt"}) std::filesystem::remove(folder + f);
}

TEST_F(program_editor, each_robot_keeps_its_own_path_across_bindings) {
  w.area.robot_bound(5);
  w.view.waypoints = {"W(1,2,0)", "F(10)"};
  ASSERT_TRUE(w.area.parse_program(0));
  w.area.apply_program_to_map();
  // Binding another robot must swap both the text and the map; robot 6 has no path yet, so both
  // become empty.
  w.area.robot_bound(6);
  EXPECT_TRUE(w.view.waypoints.empty());
  EXPECT_TRUE(w.map.editor.points.empty());
  w.view.waypoints = {"W(7,8,0)"};
  ASSERT_TRUE(w.area.parse_program(0));
  w.area.apply_program_to_map();

  w.area.robot_bound(5);
  // The text comes back in its rebuilt form, with numbers and full move names, not as it was first
  // typed.
  EXPECT_EQ(w.view.waypoints, (std::vector<std::string>{"W01(1,2,0)", "Forward(10)"}));
  EXPECT_EQ(w.map.editor.points.size(), 2u);
  w.area.robot_bound(6);
  EXPECT_EQ(w.view.waypoints, (std::vector<std::string>{"W01(7,8,0)"}));
  // The programs are kept by address outside this world, so they are emptied to keep these paths
  // out of later tests.
  movement_program_of(5)->clear();
  movement_program_of(6)->clear();
}

TEST_F(program_editor, typed_text_reaches_the_map_once_the_typing_paused) {
  testsupport::fake_clock clock;
  w.view.waypoints = {"W(1,2,0)"};
  w.view.put_caret_on_line(0, false);  // the operator types in the editor
  w.area.waypoint_text_changed();
  // Ticks at 1.5 s and then 2.5 s after the change bracket the typing pause: the first must leave
  // the map alone, the second must apply the text.
  clock.advance(1.5);
  w.area.tick_timer3(true, false);
  EXPECT_TRUE(w.map.editor.points.empty());
  clock.advance(1);
  w.area.tick_timer3(true, false);
  EXPECT_EQ(w.map.editor.points.size(), 1u);
  // Text that does not read leaves the map as it was, and the caret where the operator
  // put it, tick after tick.
  w.view.waypoints = {"W(1,2,0)", "W(3", "F(1)"};
  w.view.put_caret_on_line(2, false);
  w.area.waypoint_text_changed();
  // Each tick comes 3 s after the one before, longer than the pause that was enough above, so the
  // unreadable text is due for reading.
  for (int i = 0; i < 3; ++i) {
    clock.advance(3);
    w.area.tick_timer3(true, false);
  }
  // The one point is the one applied earlier. Although the first line reads well, nothing of a
  // text that fails further down goes to the map.
  EXPECT_EQ(w.map.editor.points.size(), 1u);
  EXPECT_TRUE(w.dialogs.errors.empty());
  EXPECT_EQ(w.view.caret, 2);
}

TEST_F(program_editor, the_demonstration_path_is_put_on_the_map) {
  w.area.load_demo_path(false);
  EXPECT_EQ(w.view.waypoints.size(), 12u);
  EXPECT_EQ(w.map.editor.points.size(), 12u);
  EXPECT_EQ(w.view.waypoints.back(), "W12(-80,474,0)");
  // The other variant replaces the twelve lines instead of adding to them.
  w.area.load_demo_path(true);
  EXPECT_EQ(w.view.waypoints, (std::vector<std::string>{"W01(-83,474,0)", "W02(463,474,0)", "Return"}));
}

TEST_F(program_editor, a_point_at_the_robot_needs_a_fresh_position) {
  w.map.has_position = true;
  w.map.x = 1.5;
  w.map.y = -0.2;
  // A position 4 s old is refused and one 1 s old is taken, so the limit lies between the two.
  w.map.age = 4;
  w.area.set_point_at_robot();
  EXPECT_TRUE(w.view.waypoints.empty());
  w.map.age = 1;
  w.area.set_point_at_robot();
  // The map gives metres and the text holds centimetres: 1.5 becomes 150 and -0.2 becomes -20.
  EXPECT_EQ(w.view.waypoints, (std::vector<std::string>{"W01(150,-20,0)"}));
  EXPECT_EQ(w.map.editor.points.size(), 1u);
}

TEST_F(program_editor, the_caret_on_a_waypoint_line_is_published_in_metres) {
  w.view.waypoints = {"F(10)", "W(150,-20,0)"};
  w.view.put_caret_on_line(1, false);
  w.area.track_caret();
  EXPECT_EQ(w.area.caret_state().line, 1);
  EXPECT_TRUE(w.area.caret_state().waypoint_selected);
  EXPECT_DOUBLE_EQ(w.area.caret_state().x, 1.5);
  EXPECT_DOUBLE_EQ(w.area.caret_state().y, -0.2);
  w.view.put_caret_on_line(2, false);
  w.area.track_caret();
  EXPECT_EQ(w.area.caret_state().line, -1);
  EXPECT_TRUE(w.area.caret_state().past_last_line);
  // The caret has not moved; losing the focus alone must clear past_last_line.
  w.view.focused = false;
  w.area.track_caret();
  EXPECT_FALSE(w.area.caret_state().past_last_line);
}

TEST_F(program_editor, frozen_zones_refuse_path_edits) {
  w.view.waypoints = {"W(1,2,0)", "W(3,4,0)"};
  // The path is put on the map before the freeze, so that there are points for the refused edits
  // to leave in place.
  ASSERT_TRUE(w.area.parse_program(0));
  w.area.apply_program_to_map();
  w.map.frozen = true;
  w.area.clear_path();
  w.area.reverse_path();
  // One message for each refused call, the clearing and the reversing.
  EXPECT_EQ(w.dialogs.errors, (std::vector<std::string>{"Zones and path frozen", "Zones and path frozen"}));
  EXPECT_EQ(w.map.editor.points.size(), 2u);
  w.area.refresh_frozen_look();
  EXPECT_TRUE(w.view.frozen);
}

TEST(program_checksum, covers_what_the_robot_keeps_of_each_item) {
  tmove_program_item a{};
  a.kind = 6;
  a.x = 100;
  a.y = 200;
  const uint16_t base = program_checksum(std::vector<tmove_program_item>{a});
  EXPECT_EQ(program_checksum({}), 0);
  // Each row changes one field in a copy of the item, and counts tells whether the checksum must
  // then differ from base. Adding 0x10000 turns x from 100 into 65636, whose low 16 bits are still
  // 100, so the sum must stay the same.
  struct {
    const char* what;
    std::function<void(tmove_program_item&)> change;
    bool counts;
  } cases[] = {
      {"kind", [](tmove_program_item& i) { i.kind = 0; }, true},
      {"value1", [](tmove_program_item& i) { i.x = 101; }, true},
      {"value3", [](tmove_program_item& i) { i.z = 1; }, true},
      {"byte 26", [](tmove_program_item& i) { i.bytes24[2] = 1; }, true},
      {"value1 beyond 16 bits", [](tmove_program_item& i) { i.x += 0x10000; }, false},
      {"start index", [](tmove_program_item& i) { i.byte16 = 3; }, false},
  };
  for (const auto& c : cases) {
    tmove_program_item b = a;
    c.change(b);
    EXPECT_EQ(program_checksum(std::vector<tmove_program_item>{b}) != base, c.counts) << c.what;
  }
  // Only the first 909 items fit the digest.
  std::vector<tmove_program_item> many(909, a), more(910, a);
  // Item 910 is given another kind, so equal sums show that it is left out, not that it merely
  // adds the same again.
  more.back().kind = 0;
  EXPECT_EQ(program_checksum(many), program_checksum(more));
}

TEST(script_program_file, cuts_the_records_into_items_of_40_bytes) {
  std::vector<uint8_t> records(100);
  // Each byte holds its own index, so the first byte of a part shows where it was cut: 0, 40 and
  // 80.
  for (size_t i = 0; i < records.size(); ++i) records[i] = uint8_t(i);
  const tdevice_file file = script_program_file(records);
  std::vector<filet_item> items;
  std::string error;
  ASSERT_TRUE(file.write_items(items, error)) << error;
  ASSERT_EQ(items.size(), 3u);
  // 100 bytes make two full parts and a rest of 20; the length of the last part tells how much of
  // it is used.
  const uint8_t lengths[] = {40, 40, 20};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(items[i].file_code, 9);
    EXPECT_EQ(items[i].part, i);
    EXPECT_EQ(items[i].parts, 3);
    EXPECT_EQ(items[i].length, lengths[i]);
    EXPECT_EQ(items[i].data[0], uint8_t(i * 40));
    for (uint8_t h : items[i].header) EXPECT_EQ(h, 0);
  }
}

TEST(odometry_preview_points, dead_reckon_the_motor_moves_from_the_origin) {
  const auto motors = [](int32_t ticks, int32_t flag = 0) {
    tmove_program_item i{};
    i.kind = kMoveMotors;
    // The tick count is split: the upper part goes to value2, beside the flag, and the low byte to
    // left_low. For 1000 that is 3 and 232, as 3 * 256 + 232 = 1000.
    value2(i) = (ticks >> 8) | flag;
    left_low(i) = uint8_t(ticks);
    return i;
  };
  const auto turn = [](int32_t degrees) {
    tmove_program_item i{};
    i.kind = kMoveAr;
    value1(i) = degrees;
    return i;
  };
  tmove_program_item point{};
  point.kind = kMovePoint;
  // 1000 ticks at 10 ticks a unit: 100 along x, a quarter turn, 50 along y, a quarter
  // turn, 30 back along x (the flag beside the count is no distance).
  const std::vector<tmove_program_item> program = {point, motors(1000), turn(90), motors(500), turn(90), motors(300, kUsePidFlag)};
  const auto points = odometry_preview_points(program, 10.0f);
  // The first entry is the origin, followed by one for each motor move or turn; the waypoint adds
  // none. A turn repeats the position it happens at. The last move runs at 180 degrees, so 300
  // ticks take x from 100 to 70.
  struct {
    uint8_t kind;
    int32_t x, y;
  } expected[] = {{11, 0, 0}, {11, 100, 0}, {13, 100, 0}, {11, 100, 50}, {13, 100, 50}, {11, 70, 50}};
  ASSERT_EQ(points.size(), std::size(expected));
  for (size_t i = 0; i < points.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(points[i].kind, expected[i].kind);
    EXPECT_EQ(points[i].x, expected[i].x);
    EXPECT_EQ(points[i].y, expected[i].y);
  }
  // With no motor move or turn in the program, even the origin is left out.
  EXPECT_TRUE(odometry_preview_points(std::vector<tmove_program_item>{point}, 10.0f).empty());
}

TEST(program_file_name, adds_the_extension_to_a_name_without_a_point) {
  EXPECT_EQ(program_file_name("/tmp/sq", ".mpr"), "/tmp/sq.mpr");
  EXPECT_EQ(program_file_name("/tmp/sq.txt", ".mpr"), "/tmp/sq.txt");
  // The point in the folder name runs.d does not count; only the part after the last slash
  // decides.
  EXPECT_EQ(program_file_name("/tmp/runs.d/sq", ".m"), "/tmp/runs.d/sq.m");
}

}  // namespace
