/*
 * Feeds log lines to the playback loader and checks what comes out of them: samples, the sorted
 * timeline, device records, map objects and the upload list. Some tests hand single lines to
 * read_log_line, which only adds samples; the others write a log to disk and load it, which also
 * picks the position source and builds the timeline. The control, map and progress objects
 * inherited from the fixture record what a load does to the window. Hooks and links set here are
 * global, so they reach beyond the player of one test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>

#include "base/util/data_folders.h"
#include "base/util/message_dlg.h"
#include "live/playback/playback_fixture.h"

namespace playtest {
namespace {

using vz::tlog_item;

// Stands for 1636047001581 ms. Lines that share it have equal times, which the ordering tests rely
// on.
constexpr const char* kStamp = "T2021_11_04__173001_581";

class log_loader_test : public playback_test {};

// Compares field by field, so a failure names the field that differs.
void expect_same_sample(const tlog_item& a, const tlog_item& b) {
  EXPECT_EQ(a.address, b.address);
  EXPECT_EQ(a.time, b.time);
  EXPECT_EQ(a.time_shift, b.time_shift);
  EXPECT_EQ(a.x, b.x);
  EXPECT_EQ(a.y, b.y);
  EXPECT_EQ(a.z, b.z);
  EXPECT_EQ(a.flags, b.flags);
  EXPECT_EQ(a.sequence, b.sequence);
}

TEST_F(log_loader_test, a_line_without_the_user_column_reads_as_the_full_line) {
  test_player& p = make_player();
  p.read_log_line("T2021_11_04__173001_581,user,41,17,14,4.675,2.714,0.250,2,975,100");
  p.read_log_line("T2021_11_04__173001_581,41,17,14,4.675,2.714,0.250,2,975,100");
  ASSERT_EQ(p.samples().count(), 2);
  tlog_item full = p.samples()[0], bare = p.samples()[1];
  EXPECT_EQ(full.address, 14);
  EXPECT_EQ(bare.sequence, 2u);
  // Both lines have address 14, so the second sample gets sequence 2. That difference comes from
  // reading them into one player and not from the missing column, so it is levelled before the
  // comparison.
  bare.sequence = 1;
  expect_same_sample(full, bare);
  EXPECT_EQ(full.time_shift, 100);
  EXPECT_FLOAT_EQ(float(full.x), 4.675f);
  // The text is read as a float and then widened, which gives a slightly different double from
  // 4.675 itself. An exact comparison has to start from the float too.
  EXPECT_EQ(full.x, double(4.675f));  // through single precision
  // 2021-11-04 17:30:01.581 as written, no zone conversion.
  EXPECT_EQ(full.time, 1636047001581);
}

// Every rejected row differs from the accepted first one in a single respect or is cut short, so a
// failure points at one rule. A bad line is dropped whole and never leaves a half-filled sample.
TEST_F(log_loader_test, lines_whose_stamp_or_columns_do_not_hold_are_skipped) {
  const struct {
    const char* line;
    bool kept;
  } cases[] = {
      {"T2021_11_04__173001_581,user,41,17,14,4.675,2.714,0.250,2,975,100", true},
      {"t2021_11_04__173001_581,user,41,17,14,4.675,2.714,0.250,2,975,100", false},   // lower-case t
      {"T2021_11_04__173001_,user,41,17,14,4.675,2.714,0.250,2,975,100", false},      // 20 characters
      {"T2021_13_04__173001_581,user,41,17,14,4.675,2.714,0.250,2,975,100", false},   // month 13
      {"T2021_02_29__173001_581,user,41,17,14,4.675,2.714,0.250,2,975,100", false},   // no such day
      {"T2021_11_04__173001_1000,user,41,17,14,4.675,2.714,0.250,2,975,100", false},  // ms above 999
      {"T2021_11_04__173001_581,user,41,17,14,4.675,2.714,0.250,2,975", false},       // no time-shift column
      {"T2021_11_04__173001_581,user,41,17,14,x,2.714,0.250,2,975,100", false},       // x no number
      {"T2021_11_04__173001_581,user,41,132,14,4.675,2.714,0.250,2,975,100", false},  // raw distances
      {"T2021_11_04__173001_581,user,0,17,14,4.675,2.714,0.250,2,975,100", false},    // type 0
      {"T2021_11_04__173001_581,user", false},
      {"", false},
  };
  for (const auto& c : cases) {
    // A fresh player for each line keeps the count at 0 or 1, whatever the earlier rows added.
    test_player p(&controls);
    p.read_log_line(c.line);
    EXPECT_EQ(p.samples().count(), c.kept ? 1 : 0) << c.line;
  }
}

TEST_F(log_loader_test, the_22_character_stamp_with_two_digit_ms_still_reads) {
  // The milliseconds run to the end of the column: "58" is 58 ms.
  test_player& p = make_player();
  p.read_log_line("T2021_11_04__173001_058,user,41,17,14,1,2,0,2,975,100");
  ASSERT_EQ(p.samples().count(), 1);
  EXPECT_EQ(p.samples()[0].time % 1000, 58);
}

// "na" is accepted in the coordinate columns, unlike other text that is no number. The line still
// makes a sample, so it keeps its place in time, and flags 1 marks it as having no position.
TEST_F(log_loader_test, an_unavailable_position_is_kept_at_the_origin_with_its_flags) {
  test_player& p = make_player();
  p.read_log_line("T2021_11_04__173001_581,user,41,17,14,na,na,na,1,975,100");
  ASSERT_EQ(p.samples().count(), 1);
  EXPECT_EQ(p.samples()[0].flags, 1u);
  EXPECT_EQ(p.samples()[0].x, 0.0);
}

// Samples of equal time come out last line first. Address 14 has the first and the last line, so
// it stands at both ends of the timeline, with its second sample in front.
TEST_F(log_loader_test, equal_times_end_in_reverse_file_order_and_sequences_restart_per_load) {
  std::vector<std::string> lines;
  for (int a = 14; a < 20; ++a) lines.push_back(rovik_line(kStamp, a, 1, 2));
  lines.push_back(rovik_line(kStamp, 14, 1, 2));
  test_player& p = load(lines);
  ASSERT_EQ(p.timeline().count(), 7);
  const std::vector<int> want{14, 19, 18, 17, 16, 15, 14};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(p.timeline()[i].address, want[size_t(i)]) << i;
  // Address 14: sequence 2 for its second line, which now stands first.
  EXPECT_EQ(p.timeline()[0].sequence, 2u);
  EXPECT_EQ(p.timeline()[6].sequence, 1u);
  ASSERT_TRUE(p.load_log(write_log(lines, "again.csv")));
  EXPECT_EQ(p.timeline()[6].sequence, 1u);
  // Six different addresses, 14 to 19, in seven lines: the repeated address and the second load
  // add no device twice.
  EXPECT_EQ(p.devices().size(), 6u);
}

// The shuffle mixes both the times and the addresses within a time, so the test fails if the sort
// loses track of file order among equal times. 200 times with 4 addresses make the 800 samples.
TEST_F(log_loader_test, the_sort_keeps_reverse_file_order_of_equal_times_in_a_shuffled_log) {
  // Four samples per time, times shuffled: each group must end in reverse of its order in
  // the file.
  std::vector<std::pair<int64_t, int>> order;
  for (int t = 0; t < 200; ++t)
    for (int a = 1; a <= 4; ++a) order.push_back({t * 100, a});
  // The fixed seed makes the generator give the same numbers in every run, so a failure can be
  // repeated.
  std::mt19937 rng(7);
  std::shuffle(order.begin(), order.end(), rng);
  std::vector<std::string> lines;
  // The map is ordered by time, so walking it later visits the groups in the order of the
  // timeline.
  std::map<int64_t, std::vector<int>> file_order;
  for (const auto& [t, a] : order) {
    lines.push_back(rovik_line(stamp_at(t), a, 1, 1));
    file_order[t].push_back(a);
  }
  test_player& p = load(lines);
  ASSERT_EQ(p.timeline().count(), 800);
  int32_t i = 0;
  for (auto& [t, addresses] : file_order) {
    std::reverse(addresses.begin(), addresses.end());
    for (int a : addresses) {
      EXPECT_EQ(p.timeline()[i].address, a) << "time " << t;
      ++i;
    }
  }
}

TEST_F(log_loader_test, own_fix_and_inertial_lines_make_samples_and_the_log_decides_the_source) {
  test_player& p = make_player();
  const std::vector<std::string> lines{
      // Address 26 sends fixes of its own: its modem positions are not played.
      rovik_line(kStamp, 26, 5, 5),
      "T2021_11_04__173001_600,user,41,138,26,0,1.5,2.5,0.3,0,1,0,0,0,0,0,0",
      "T2021_11_04__173001_700,user,41,138,26,1636047001650,1.6,2.6,0.3,0,5,0,0,0,0,0,0",
      rovik_line(kStamp, 26, 5, 5),
      // Address 27 has only modem positions.
      rovik_line(kStamp, 27, 7, 7),
      "T2021_11_04__173001_800,user,41,133,28,3.0,4.0,0.5,1,2,3,4,0,0,0,0,0,0,0,0,0",
  };
  // The whole log has to be loaded: address 26 has a modem position before its first own fix, and
  // that one must go as well, which cannot be known while reading the line.
  ASSERT_TRUE(p.load_log(write_log(lines)));
  std::vector<tlog_item> by_address[256];
  for (const tlog_item& s : p.samples().items()) by_address[s.address].push_back(s);
  ASSERT_EQ(by_address[26].size(), 2u);
  // A device time of 0 takes the line's time; flags 1 mark a usable fix.
  EXPECT_EQ(by_address[26][0].time, 1636047001600);
  // The two flags run opposite ways: 1 in the log line marks a usable fix, while the sample says 0
  // for usable and 1 for none.
  EXPECT_EQ(by_address[26][0].flags, 0u);
  EXPECT_FLOAT_EQ(float(by_address[26][0].x), 1.5f);
  EXPECT_EQ(by_address[26][0].sequence, 1u);
  // The two modem positions that were dropped take no numbers, so the own fixes count 1 and 2.
  EXPECT_EQ(by_address[26][1].sequence, 2u);
  // Fix flags 5 (bit 2 set): no usable position.
  EXPECT_EQ(by_address[26][1].time, 1636047001650);
  // The line was written at .700, but its device time, .650, is not 0 and therefore wins.
  EXPECT_EQ(by_address[26][1].flags, 1u);
  ASSERT_EQ(by_address[27].size(), 1u);
  ASSERT_EQ(by_address[28].size(), 1u);
  EXPECT_EQ(by_address[28][0].flags, 2u);
}

// Cancelling is no failure: the load returns true and keeps what it has read. 40 percent of 2000
// lines is 800, and the margin of 20 allows for a cancel that is not noticed at the exact line.
// The progress window must close once in this case too.
TEST_F(log_loader_test, cancelling_at_40_percent_keeps_about_40_percent_and_builds_the_timeline) {
  std::vector<std::string> lines;
  for (int i = 0; i < 2000; ++i) lines.push_back(rovik_line(stamp_at(i * 100), 14, 1, 1));
  progress.cancel_at = 40;
  test_player& p = make_player();
  ASSERT_TRUE(p.load_log(write_log(lines)));
  EXPECT_NEAR(p.samples().count(), 800, 20);
  EXPECT_EQ(p.timeline().count(), p.samples().count());
  EXPECT_EQ(progress.closes, 1);
}

TEST_F(log_loader_test, a_missing_file_is_reported_and_loads_nothing) {
  std::string shown;
  // Takes the place of the message box and keeps its text, so the test needs no one to press a
  // button.
  vz::message_box_hook() = [&](const std::string& text, int, int) {
    shown = text;
    return vz::res_ok;
  };
  vz::dialogs_enabled_source() = [] { return true; };
  test_player& p = make_player();
  EXPECT_FALSE(p.load_log(dir.file("none.csv")));
  EXPECT_EQ(shown, "File not found: " + dir.file("none.csv"));
  EXPECT_FALSE(p.load_log(""));
  shown.clear();
  // The same missing file fails again, but kLoadSilent must keep the message away, so shown stays
  // empty.
  EXPECT_FALSE(p.load_log_for_search(dir.file("none.csv"), vz::kLoadSilent));
  EXPECT_TRUE(shown.empty());
  // The hook holds a reference to the local variable shown, so it must be removed before the test
  // returns. The dialog switch is put back with it for the tests that follow.
  vz::message_box_hook() = {};
  vz::dialogs_enabled_source() = {};
}

TEST_F(log_loader_test, files_a_log_names_are_taken_by_base_name_inside_their_folders) {
  const std::string plans = vz::floorplans_folder();
  const std::string maps = vz::maps_folder();
  // Real files are needed because a name counts only if the file exists in its own folder. Each
  // file goes into one folder only, which is why "hall.map" is not found among the floor plans.
  std::ofstream(plans + "plan.png") << "x";
  std::ofstream(maps + "hall.map") << "x";
  const struct {
    std::string named, folder, want;
  } cases[] = {
      {"C:\\data\\plan.png", plans, plans + "plan.png"},
      {"/etc/../plan.png", plans, plans + "plan.png"},
      {"../../plan.png", plans, plans + "plan.png"},
      {"plan.png", plans, plans + "plan.png"},
      {"/etc/passwd", plans, ""},
      {"..", plans, ""},
      {"dir/", plans, ""},
      {"hall.map", plans, ""},
  };
  // Only the part after the last slash or backslash is used and looked up in the given folder, so
  // the directories a log names do not matter. An empty result means that no such file is there,
  // or that the name has no base part, as with ".." and "dir/".
  for (const auto& c : cases) EXPECT_EQ(vz::file_inside_folder(c.named, c.folder), c.want) << c.named;

  // Through a load: the floor-plan line and the map line of a log opened in the window.
  controls.to_open = write_log({
      "T2021_11_04__173001_581,user,1,/somewhere/else/hall.map",
      "T2021_11_04__173001_581,user,2,1,  /tmp/x/plan.png ,0.5,0.5,1.0",
      "T2021_11_04__173001_581,user,2,1,/etc/shadow,0.5,0.5,1.0",
      rovik_line(kStamp, 14, 1, 2),
  });
  test_player& p = make_player();
  p.open_log();
  // Two floor-plan lines were in the log, but one names a file that is not in the folder and adds
  // nothing. The other is found although spaces surround its name.
  EXPECT_EQ(map.floor_plans, std::vector<std::string>{plans + "plan.png"});
  EXPECT_EQ(map.maps, std::vector<std::string>{maps + "hall.map"});
  EXPECT_TRUE(controls.save_enabled);
  EXPECT_EQ(controls.position, controls.max);
  EXPECT_EQ(controls.file_name, "log.csv");
}

TEST_F(log_loader_test, device_log_rows_and_stationary_beacons) {
  test_player& p = make_player();
  // 300 values are more than a record holds. The count stops at 255 instead of wrapping, which
  // would give 300 - 256 = 44, and the values that fit stay as they were.
  std::string wide = "T2021_11_04__173001_581,user,54,7";
  for (int i = 0; i < 300; ++i) wide += "," + std::to_string(i);
  const std::string path = write_log({
      "T2021_11_04__173001_581,user,54,3,1,2,258",
      wide,
      "T2021_11_04__173001_581,user,41,18,5,1.0,2.0,3.0,0",
      "T2021_11_04__173001_581,user,41,18,255,1.0,2.0,3.0,0",
  });
  ASSERT_TRUE(p.load_device_log_records(path));
  ASSERT_EQ(p.device_log_records().size(), 2u);
  const auto& first = p.device_log_records()[0];
  EXPECT_EQ(first.code, 3);
  EXPECT_EQ(first.count, 3);
  // Only the low byte of a value is kept: 258 - 256 = 2.
  EXPECT_EQ(first.data[2], 2);  // 258 in 8 bits
  const auto& second = p.device_log_records()[1];
  EXPECT_EQ(second.data[255], 255);
  EXPECT_EQ(second.count, 255);
  // The beacon of a device the list holds goes on the map, taken for a stationary beacon.
  EXPECT_EQ(map.beacons, std::vector<int32_t>{5});
  EXPECT_TRUE(vz::robots_list()->device(5)->active);
  EXPECT_EQ(vz::robots_list()->device(5)->type_code, 30);
  // Neither the device log rows nor the beacon lines make playback samples. The beacon line with
  // address 255 is also passed over, so the map got beacon 5 alone.
  EXPECT_EQ(p.samples().count(), 0);
}

namespace {

// Writes each call down as text, so one comparison covers the calls, their order and their bytes.
// The time is cut to its last five digits: 1636047001581 becomes 1581.
struct recorded_log_view : vz::playback_log_view {
  std::vector<std::string> calls;
  void clear_records() override { calls.push_back("clear"); }
  void add_log_line(int64_t time_ms, uint8_t sub_type, const uint8_t* bytes, int32_t count) override {
    std::string call = std::to_string(time_ms % 100000) + " " + std::to_string(sub_type) + ":";
    for (int32_t i = 0; i < count; ++i) call += " " + std::to_string(bytes[i]);
    calls.push_back(call);
  }
  void fill_grid() override { calls.push_back("fill"); }
};

}  // namespace

// A log loaded for playing refills the mobile beacon log view with its engine lines; a
// load for a search leaves the view as it is.
TEST_F(log_loader_test, a_played_log_fills_the_log_view_and_a_search_leaves_it) {
  recorded_log_view view;
  // The loader finds the view through this global link and not through the player, so it has to be
  // set before the load.
  vz::playback_links().log_view = &view;
  test_player& p = make_player();
  const std::string path = write_log({
      "T2021_11_04__173001_581,user,54,3,1,2,258",
      "T2021_11_04__173001_600,user,41,18,5,1.0,2.0,3.0,0",
      "T2021_11_04__173002_000,user,54,2",
  });
  ASSERT_TRUE(p.load_log(path));
  // The view is cleared before the first line and filled after the last. A row without values
  // still gives a line, with nothing after the colon, and the beacon line gives none.
  EXPECT_EQ(view.calls, (std::vector<std::string>{"clear", "1581 3: 1 2 2", "2000 2:", "fill"}));
  view.calls.clear();
  ASSERT_TRUE(p.load_log_for_search(path, vz::kLoadSilent));
  EXPECT_TRUE(view.calls.empty());
}

// The first line decides the address, 14, so the line of 15 is left out. Times are counted from
// the first entry, and metres become whole millimetres: 1.25 gives 1250 and -1 gives -1000.
TEST_F(log_loader_test, the_quiet_load_builds_the_upload_list_of_the_first_address) {
  test_player& p = make_player();
  const std::string path = write_log({
      rovik_line(stamp_at(0), 14, 1.25, 2),
      rovik_line(stamp_at(100), 15, 1, 2),
      rovik_line(stamp_at(250), 14, -1, 2.5),
      "T2021_11_04__173001_581,user,41,17,14,1,2,0,2,975,0",  // no time shift: not taken
  });
  ASSERT_TRUE(p.load_log_for_search(path, vz::kLoadBuildUploadList | vz::kLoadSilent));
  ASSERT_EQ(p.upload_list().size(), 2u);
  // The unary plus hands EXPECT_EQ a plain value, where the bare field would be bound by
  // reference.
  EXPECT_EQ(+p.upload_list()[0].time, 0);
  EXPECT_EQ(+p.upload_list()[0].x, 1250);
  EXPECT_EQ(+p.upload_list()[1].time, 250);
  EXPECT_EQ(+p.upload_list()[1].x, -1000);
  EXPECT_EQ(+p.upload_list()[1].time_shift, 100);
  EXPECT_EQ(p.timeline().count(), 0);  // the quiet load leaves the timeline alone
}

}  // namespace
}  // namespace playtest
