// The map's undo list: its file survives a restart line for line, undo and redo bring back
// snapshot files and waypoint paths, recording after an undo drops the states after it,
// and a damaged or oversized file loads what it can.
#include "map/data/map_state_history.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>
#include <memory>
#include <sstream>

using namespace vz;

namespace {

// Stands in for the file side of the history: it loads nothing, notes each path and flag it is
// asked to switch to, and answers with loads_ok, so a test can make a load fail at will.
struct fake_files : map_state_files {
  int snapshots = 0;
  bool loads_ok = true;
  std::vector<std::pair<std::string, bool>> switched;  // path, upload
  // The counter is raised before use, so the first snapshot is map_state_1.ini. It lives in the
  // fixture's member, so restart() does not set it back.
  std::string save_state_snapshot() override { return "map_state_" + std::to_string(++snapshots) + ".ini"; }
  bool switch_to_map_state(const std::string& path, bool upload) override {
    switched.emplace_back(path, upload);
    return loads_ok;
  }
};

// What the history reads (path) is kept apart from what it hands back (restored), so an undo in a
// test never changes the path that the next snapshot would record.
struct fake_view : map_state_view {
  std::vector<tmove_program_item> path;
  std::vector<std::vector<tmove_program_item>> restored;
  std::vector<std::string> messages;
  int repaints = 0;
  std::vector<tmove_program_item> waypoint_path() override { return path; }
  void set_waypoint_path(const std::vector<tmove_program_item>& p) override { restored.push_back(p); }
  void post_message(const std::string& t, double) override { messages.push_back(t); }
  void repaint() override { ++repaints; }
};

// The braces give the fields not set here defined values; x alone tells the points of a test
// apart.
tmove_program_item point(int x) {
  tmove_program_item p{};
  p.x = x;
  return p;
}

// getline takes off only the \n, so a line stored with \r\n can keep its \r as last character.
// Comparisons with map_state_line() have to allow for that.
std::vector<std::string> file_lines(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> out;
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

class map_state_history_test : public ::testing::Test {
 protected:
  void SetUp() override { restart(); }
  // A fresh history on the same folder, as after a restart of the program.
  void restart() {
    // The assignment destroys the previous history before start() reads the folder. The fakes are
    // not replaced, so their counters and recorded calls run on across a restart.
    history = std::make_unique<tsave_map_log>();
    history->set_files(&files);
    history->set_view(&view);
    history->start(dir.path().toStdString());
  }
  void write_file(const std::string& text) {
    // The old history goes first, so nothing it does while being destroyed can touch the new text.
    history.reset();
    // The stream is a temporary that is flushed and closed at the end of this statement, before
    // restart() reads the file. Binary mode keeps the \r\n and cut-off endings exactly as the test
    // wrote them.
    std::ofstream(dir.path().toStdString() + "/history.csv", std::ios::binary) << text;
    restart();
  }
  QTemporaryDir dir;
  fake_files files;
  fake_view view;
  // Declared last and so destroyed first: it was given pointers to files and view, which must
  // outlive it, as must the folder.
  std::unique_ptr<tsave_map_log> history;
};

TEST(map_state_line_test, lines_read_back_as_the_history_has_always_split_them) {
  // For a row with taken false the remaining values are only fillers; the loop does not compare
  // them.
  struct row {
    const char* line;
    bool taken;
    uint32_t number;
    int32_t kind, flag;
    const char* user;
    const char* name;
  };
  const row rows[] = {
      {"7,2024_05_17__153045_123,user,0,1,map_state_2024_05_17__153045_123.ini", true, 7, 0, 1, "user",
       "map_state_2024_05_17__153045_123.ini"},
      {"7,2024_05_17__153045_123,user,0,1", false, 0, 0, 0, "", ""},
      // A space outside quotes separates fields: the name is cut there.
      {"8,2024_05_17__153045_123,op,2,0,C:/maps/my map.ini", true, 8, 2, 0, "op", "C:/maps/my"},
      {"9,2024_05_17__153045_123,\"an op\",2,0,\"my map.ini\"", true, 9, 2, 0, "an op", "my map.ini"},
      // A trailing comma is an empty sixth field: a freeze.
      {"10,2024_05_17__153045_123,op,1,0,", true, 10, 1, 0, "op", ""},
      {"", false, 0, 0, 0, "", ""},
  };
  for (const row& r : rows) {
    map_state_entry e;
    ASSERT_EQ(parse_map_state_line(r.line, e), r.taken) << r.line;
    if (!r.taken) continue;
    EXPECT_EQ(e.number, r.number) << r.line;
    EXPECT_EQ(e.kind, r.kind) << r.line;
    EXPECT_EQ(e.flag, r.flag) << r.line;
    EXPECT_EQ(e.user, r.user) << r.line;
    EXPECT_EQ(e.name, r.name) << r.line;
  }
}

TEST(map_state_line_test, the_time_field_is_read_by_position_and_a_short_one_is_no_time) {
  map_state_entry e;
  ASSERT_TRUE(parse_map_state_line("7,2024_05_17__153045_123,user,0,1,x", e));
  // Writing the entry out again must give the same text, which shows that the milliseconds survive
  // the conversion to a number and back.
  EXPECT_EQ(map_state_line(e), "7,2024_05_17__153045_123,user,0,1,x");
  // Without the _123 the line is still taken. The same entry is reused, so its time from the line
  // before must be overwritten with 0, not left standing.
  ASSERT_TRUE(parse_map_state_line("7,2024_05_17__153045,user,0,1,x", e));
  EXPECT_EQ(e.time, 0);
}

TEST(map_state_line_test, a_comma_or_line_break_in_a_text_field_cannot_forge_fields_or_lines) {
  map_state_entry e;
  e.number = 3;
  e.time = 45429.5;
  // Holds a comma, a line break and a complete line numbered 4, which would load as an entry of
  // its own if written unchanged.
  e.user = "a,b\r\n4,2024_05_17__153045_123,x,0,0,forged";
  e.kind = kStateMapLoaded;
  e.name = "maps/a,b.ini";
  const std::string line = map_state_line(e);
  EXPECT_EQ(line.find('\n'), std::string::npos);
  map_state_entry back;
  ASSERT_TRUE(parse_map_state_line(line, back));
  EXPECT_EQ(back.number, 3u);
  EXPECT_EQ(back.kind, kStateMapLoaded);
  // The comma comes back as an underscore: such a name is altered for good, not restored on
  // reading.
  EXPECT_EQ(back.name, "maps/a_b.ini");
}

TEST_F(map_state_history_test, the_file_survives_a_restart_and_numbering_goes_on) {
  EXPECT_TRUE(history->entries().empty());
  EXPECT_TRUE(QFileInfo::exists(dir.path() + "/history.csv"));  // made empty at the start
  ASSERT_TRUE(history->save_state_snapshot(true));
  history->record_freeze();
  history->record_map_load("maps/map_a.ini");
  history->record_path_snapshot();
  EXPECT_EQ(history->entries().front().number, 1u);
  const std::vector<std::string> before = file_lines(history->path());
  ASSERT_EQ(before.size(), 4u);

  restart();
  ASSERT_EQ(history->entries().size(), 4u);
  // Positions count from 0, so the last of four entries is 3, while its number is 4.
  EXPECT_EQ(history->position(), 3u);
  const int32_t kinds[] = {kStateSnapshot, kStateFrozen, kStateMapLoaded, kStateWaypoints};
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(history->entries()[i].kind, kinds[i]);
  EXPECT_EQ(history->entries()[0].flag, 1);
  EXPECT_EQ(history->entries()[0].name, "map_state_1.ini");
  EXPECT_EQ(history->entries()[2].name, "maps/map_a.ini");
  // Each loaded entry, formatted again, must equal its line in the file; the substr drops the one
  // line-end character that file_lines() leaves.
  for (size_t i = 0; i < 4; ++i) EXPECT_EQ(map_state_line(history->entries()[i]), before[i].substr(0, before[i].size() - 1));

  history->record_freeze();
  EXPECT_EQ(history->entries().back().number, 5u);
  EXPECT_EQ(file_lines(history->path()).size(), 5u);
}

TEST_F(map_state_history_test, undo_and_redo_load_the_snapshot_files_with_their_flags) {
  history->save_state_snapshot(true);
  history->save_state_snapshot(false);
  history->save_state_snapshot(true);
  const std::string folder = dir.path().toStdString();

  ASSERT_TRUE(history->can_undo());
  EXPECT_FALSE(history->can_redo());
  history->undo();  // the flag is the entry left behind
  history->undo();
  EXPECT_EQ(history->position(), 0u);
  EXPECT_FALSE(history->can_undo());
  using switched = std::vector<std::pair<std::string, bool>>;
  // The flags are true, false, true. Stepping from state 3 to 2 loads file 2 with state 3's true;
  // stepping from 2 to 1 loads file 1 with state 2's false.
  EXPECT_EQ(files.switched, (switched{{folder + "/map_state_2.ini", true}, {folder + "/map_state_1.ini", false}}));
  EXPECT_EQ(view.messages, (std::vector<std::string>{"Switch to recorded state 2", "Switch to recorded state 1"}));

  history->redo();
  EXPECT_EQ(history->position(), 1u);
  // Going forward, the flag is that of the entry arrived at: state 2's false, not the true of
  // state 1 being left.
  EXPECT_EQ(files.switched.back(), (std::pair<std::string, bool>{folder + "/map_state_2.ini", false}));

  files.loads_ok = false;
  // Called at position 1 with a later entry present, revert() steps forward to 2. The position
  // moves even though the load fails; only the message tells.
  history->revert();
  EXPECT_EQ(history->position(), 2u);
  EXPECT_EQ(view.messages.back(), "Switch to recorded state 3 failed");
  // Two undos, one redo and the failed revert: one repaint for each step.
  EXPECT_EQ(view.repaints, 4);
}

TEST_F(map_state_history_test, recording_after_two_undos_drops_the_later_states_from_the_file) {
  for (int i = 0; i < 4; ++i) history->save_state_snapshot(false);
  history->undo();
  history->undo();
  history->save_state_snapshot(false);
  const std::vector<std::string> lines = file_lines(history->path());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0].substr(0, 2), "1,");
  EXPECT_EQ(lines[1].substr(0, 2), "2,");
  // The two undos leave position 1, so states 3 and 4 are dropped, yet the new one is number 5:
  // dropped numbers are not given out again.
  EXPECT_EQ(lines[2].substr(0, 2), "5,");
  EXPECT_FALSE(history->can_redo());
  restart();
  EXPECT_EQ(history->entries().size(), 3u);
}

TEST_F(map_state_history_test, freezes_and_loads_are_no_undo_steps_but_can_be_undone_onto) {
  history->save_state_snapshot(false);
  history->record_map_load("a.ini");
  EXPECT_FALSE(history->can_undo());  // from a load
  history->record_freeze();
  EXPECT_FALSE(history->can_undo());  // from a freeze
  history->save_state_snapshot(false);
  history->undo();  // onto the freeze: only the message
  // The entries are snapshot, load, freeze, snapshot. The undo goes from position 3 to 2, which is
  // the freeze with number 3.
  EXPECT_EQ(history->position(), 2u);
  EXPECT_TRUE(files.switched.empty());
  EXPECT_EQ(view.messages, (std::vector<std::string>{"Switch to recorded state 3"}));
}

TEST_F(map_state_history_test, waypoint_snapshots_come_back_until_a_restart) {
  view.path = {point(1)};
  history->record_path_snapshot();
  view.path = {point(1), point(2)};
  history->record_path_snapshot();
  // For a waypoint entry the name is the running number of the path snapshot within this run,
  // separate from the entry's own number.
  EXPECT_EQ(history->entries().back().name, "2");
  history->undo();
  ASSERT_EQ(view.restored.size(), 1u);
  ASSERT_EQ(view.restored[0].size(), 1u);
  EXPECT_EQ(view.restored[0][0].x, 1);
  history->redo();
  ASSERT_EQ(view.restored.size(), 2u);
  EXPECT_EQ(view.restored[1].size(), 2u);

  restart();  // the snapshots themselves are gone; stepping onto their entries changes nothing
  history->undo();
  // The view outlives the restart, so the count of 2 comes from before it, and this undo has added
  // nothing.
  EXPECT_EQ(view.restored.size(), 2u);
  EXPECT_EQ(view.messages.back(), "Switch to recorded state 1");
  // Numbering of the snapshots starts again with the run.
  history->record_path_snapshot();
  EXPECT_EQ(history->entries().back().name, "1");
  // Entry 2 was dropped by recording after the undo, but numbering still goes on from it.
  EXPECT_EQ(history->entries().back().number, 3u);
}

TEST_F(map_state_history_test, a_due_waypoint_snapshot_is_recorded_once_its_time_has_passed_or_before_an_undo) {
  history->path_snapshot_due = 10;
  EXPECT_FALSE(history->settle_path_snapshot(9.5, false));
  EXPECT_TRUE(history->settle_path_snapshot(10.5, false));
  EXPECT_FALSE(history->settle_path_snapshot(11, false));  // recorded once
  history->path_snapshot_due = 20;
  // The second argument forces the recording: time 0 is well before the due time of 20.
  EXPECT_TRUE(history->settle_path_snapshot(0, true));
  EXPECT_EQ(history->entries().size(), 2u);
  // Recording clears the due time to 0, which is why the call at 11 above found nothing to record.
  EXPECT_EQ(history->path_snapshot_due, 0);
}

TEST_F(map_state_history_test, a_long_file_loads_its_first_10001_lines_and_short_lines_are_skipped) {
  std::ostringstream text;
  text << "1,2024_05_17__153045_123,op,0,0\r\n";  // five fields: skipped
  // Numbers fall after the first taken line, so the highest is not the last.
  for (int i = 0; i < 20000; ++i)
    text << (i == 0 ? 50000 : 20000 - i) << ",2024_05_17__153045_123,op,0,0,s" << i << ".ini\r\n";
  write_file(text.str());
  // The five-field line takes no place in this count.
  EXPECT_EQ(history->entries().size(), 10001u);
  EXPECT_EQ(history->position(), 10000u);
  // The 50000 stands on the first line taken, while the last one loaded has 20000 - 10000 = 10000.
  // Numbering from the last entry would give out numbers already in the list.
  EXPECT_EQ(history->last_number(), 50000u);
  history->record_freeze();
  EXPECT_EQ(history->entries().back().number, 50001u);
}

TEST_F(map_state_history_test, an_entry_recorded_after_a_cut_off_last_line_is_read_back_after_a_restart) {
  // The last line lost its line end (and the rest of its fields) when its write stopped.
  write_file("1,2024_05_17__153045_123,op,0,0,a.ini\r\n2,2024_05_17__153046_000,op,0,0,b.i");
  // The cut line still has six fields, so it is taken, with its name as far as it got.
  ASSERT_EQ(history->entries().size(), 2u);
  history->record_freeze();
  history->record_map_load("maps/c.ini");
  restart();
  // Had the freeze been appended straight after "b.i", the two would have merged into one line and
  // fewer than four entries would come back.
  ASSERT_EQ(history->entries().size(), 4u);
  EXPECT_EQ(history->entries()[1].name, "b.i");
  EXPECT_EQ(history->entries()[2].number, 3u);
  EXPECT_EQ(history->entries()[2].kind, kStateFrozen);
  EXPECT_EQ(history->entries()[3].name, "maps/c.ini");
}

TEST_F(map_state_history_test, a_missing_file_gives_an_empty_list_whose_first_entry_is_number_one) {
  history.reset();
  QFile::remove(dir.path() + "/history.csv");
  restart();
  EXPECT_TRUE(history->entries().empty());
  EXPECT_FALSE(history->can_undo());
  EXPECT_FALSE(history->can_redo());
  history->undo();
  history->revert();
  // Undo and revert on an empty list do nothing, not even post a message.
  EXPECT_TRUE(view.messages.empty());
  history->record_freeze();
  EXPECT_EQ(history->entries().front().number, 1u);
  EXPECT_EQ(file_lines(history->path()).size(), 1u);
}

TEST(map_changed_flags_test, setting_either_flag_leaves_both_readers_false) {
  for (bool flag : {true, false}) {
    // True is the telling case, since false would read back as false from a plainly stored flag
    // too.
    set_map_changed(flag);
    set_view_changed(flag);
    EXPECT_FALSE(map_changed());
    EXPECT_FALSE(map_model_changed());
  }
}

}  // namespace
