// The load of a map file onto the devices as a model: which beacons are written, woken,
// waited for or taken from the file alone, when the submaps come, how an appended map is
// numbered and placed, the progress counters, and the loading window's lists of a file.
#include "map/files/map_load.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>

#include "map/data/map_project_file.h"
#include "map/data/submap_model.h"
#include "map/files/load_map_items.h"
#include "support/temp_folder.h"
#include "tests/map/files/fake_map_load.h"

namespace vz {
namespace {

using testsupport::fake_links;
using testsupport::fake_load_devices;
using testsupport::fake_unit;
using testsupport::fake_wizard;

// A modem, beacons 5 and 6 (6 asleep in the file when asked), two submaps.
std::string site(bool modem, bool six_asleep) {
  // Tests depend on details of this text: the two beacon positions give the extent x 0..4, y 0..2
  // used for placement, and some tests search for exact lines, including the space after the
  // equals sign and the CR LF, to insert further keys.
  std::string t = "[devices]\r\n";
  if (modem) t += "modem1= 1\r\n";
  t += "beacon5= 1\r\nbeacon6= 1\r\n";
  if (modem) t += "[modem 1]\r\nFW_Device_type= 48\r\n";
  t += "[beacon 5]\r\nFW_Device_type= 30\r\nPosition_X= 0\r\nPosition_Y= 0\r\n";
  t += "[beacon 6]\r\nFW_Device_type= 30\r\nPosition_X= 4\r\nPosition_Y= 2\r\n";
  // Has to be added while [beacon 6] is the open section; after the next heading the key would
  // belong to the submaps.
  if (six_asleep) t += "Device_is_sleeping= 1\r\n";
  t += "[submaps]\r\nsubmap0= 1\r\nsubmap1= 1\r\n[submap 0]\r\nbeacon5= 1\r\nbeacon6= 1\r\n[submap 1]\r\nbeacon6= 1\r\n";
  return t;
}

// The load, the submap list and the loading window's items are shared by all tests in the process.
// The fixture therefore hooks its own fakes in before each test and puts the shared state back
// afterwards.
class map_load_test : public ::testing::Test {
 protected:
  void SetUp() override {
    main_submaps().clear(true);
    map_load().set_devices(&devices);
    map_load().set_links(&links);
    map_load().set_wizard(&wizard);
    // Type 48 makes device 0 a modem. Units 5 and 6 keep the default type 30, which is also their
    // type in the file, so they pass the type check.
    devices.units[0] = {true, false, false, 48};
    devices.units[5] = {};
    devices.units[6] = {};
  }
  void TearDown() override {
    // A load may still be waiting for a beacon when a test ends; closing it here keeps it out of
    // the next test.
    map_load().close_pending_load();
    // The fakes are members of the fixture and die with it, so the shared load must not keep
    // pointers to them.
    map_load().set_devices(nullptr);
    map_load().set_links(nullptr);
    map_load().set_wizard(nullptr);
    // The summary test copies its own choice into the shared items with this flag set. Left on, it
    // would filter beacons and submaps in later loads.
    load_map_items().selection_applies = false;
    main_submaps().clear(true);
  }
  // Each call overwrites the same file. Binary mode keeps the CR LF as written, and the temporary
  // stream closes at the end of its statement, so the text is on disk before the path is returned.
  std::string file(const std::string& text) {
    const std::string path = folder.path() + "/site.ini";
    std::ofstream(path, std::ios::binary) << text;
    return path;
  }
  std::vector<int32_t> submap_numbers() {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < main_submaps().count(); ++i) out.push_back(main_submaps().at(i)->id());
    return out;
  }
  bool logged(const std::string& line) {
    return std::find(devices.log.begin(), devices.log.end(), line) != devices.log.end();
  }

  testsupport::temp_folder folder;
  fake_load_devices devices;
  fake_links links;
  fake_wizard wizard;
};

TEST_F(map_load_test, reachable_beacons_are_written_and_the_submaps_follow) {
  // Of the three flags, the second appends to the present map and the third applies the loading
  // window's choice.
  ASSERT_TRUE(map_load().load_map_and_upload(file(site(true, false)), false, false, false));
  EXPECT_FALSE(map_load().pending());
  // The number is a mask with one bit for each block: 24 = 16 + 8 is two blocks and 15 = 8 + 4 + 2
  // + 1 is four. These are the counts that go into expected_total below, 12 with the two submaps.
  EXPECT_TRUE(logged("write 0 24")) << "router and control blocks of the modem";
  EXPECT_TRUE(logged("write 5 15")) << "ultrasound, routed, radio and control";
  EXPECT_TRUE(logged("write 6 15"));
  // The submaps have to be marked for writing after the units' own writes, so this must be the
  // last line of the log.
  EXPECT_EQ(devices.log.back(), "submap writes");
  EXPECT_EQ(submap_numbers(), (std::vector<int32_t>{0, 1}));
  // Two submaps, two modem blocks, four blocks for each beacon.
  EXPECT_EQ(map_load().expected_total, 2 + 2 + 4 + 4);
}

TEST_F(map_load_test, beacons_that_cannot_be_written_now_wait_or_are_taken_from_the_file) {
  struct state_case {
    const char* name;
    fake_unit six;
    bool no_wake, asleep_in_file;
    bool pending;
    std::vector<std::string> six_log;  // what happened to beacon 6
  };
  // The load leaves a beacon pending only if it may still answer. An identifying unit logs nothing
  // because it is neither woken nor written. With waking off, or with the file itself saying
  // asleep, the identity is taken from the file and the load finishes at once.
  const state_case cases[] = {
      {"awake", {}, false, false, false, {"write 6 15"}},
      {"inactive: woken and waited for", {false, false, false, 30}, false, false, true, {"wake 6", "unread 6"}},
      {"asleep: woken and waited for", {true, true, false, 30}, false, false, true, {"wake 6", "unread 6"}},
      {"still identifying: waited for, not woken", {true, false, true, 30}, false, false, true, {}},
      {"asleep without waking: from the file", {true, true, false, 30}, true, false, false, {"identity 6", "read 6"}},
      {"asleep in the file: sent to sleep, nothing written", {}, false, true, false, {"identity 6 asleep", "sleep 6"}},
  };
  for (const state_case& c : cases) {
    SCOPED_TRACE(c.name);
    // Replaces the whole unit, since applying an identity in an earlier case may have changed its
    // state.
    devices.units[6] = c.six;
    devices.log.clear();
    links.wake_off = c.no_wake;
    links.journal_lines.clear();
    // Without this, two submaps left by an earlier case would satisfy the count below.
    main_submaps().clear(true);
    ASSERT_TRUE(map_load().load_map_and_upload(file(site(true, c.asleep_in_file)), false, false, false));
    EXPECT_EQ(map_load().pending(), c.pending);
    std::vector<std::string> six;
    // Picks the lines about address 6, whether it ends the line ("wake 6") or stands inside it
    // ("write 6 15"). The length check keeps the subtraction from wrapping on a very short line.
    for (const std::string& l : devices.log)
      if (l.size() > 2 && l.compare(l.size() - 2, 2, " 6") == 0) six.push_back(l);
      else if (l.find(" 6 ") != std::string::npos) six.push_back(l);
    EXPECT_EQ(six, c.six_log);
    // Submaps come at once unless a beacon is waited for.
    EXPECT_EQ(main_submaps().count(), c.pending ? 0 : 2);
    // The wizard keeps the list from an earlier case when nothing waits, so the list is only held
    // to {6} in pending cases and is otherwise compared with itself.
    EXPECT_EQ(wizard.waking, c.pending ? std::vector<uint8_t>{6} : wizard.waking);
    EXPECT_EQ(links.journal_lines.size(), c.no_wake ? 1u : 0u);
    // Drops a load still waiting for beacon 6 before the next case starts its own.
    map_load().close_pending_load();
  }
}

TEST_F(map_load_test, a_waited_for_beacon_is_retried_skipped_or_refused_for_its_type) {
  devices.units[6] = {false, false, false, 30};
  ASSERT_TRUE(map_load().load_map_and_upload(file(site(true, false)), false, false, false));
  ASSERT_TRUE(map_load().pending());

  // The load has already asked for a wake, but the fake only logs that, so beacon 6 is still
  // inactive and the retry must keep waiting.
  map_load().retry_pending_beacons();  // still gone
  EXPECT_TRUE(map_load().pending());
  EXPECT_EQ(wizard.waking, std::vector<uint8_t>{6});

  // The unit answers again, but 31 is not the file's 30. The retry reports this, writes nothing
  // and goes on waiting, so the right unit can still be connected.
  devices.units[6] = {true, false, false, 31};  // back, but another kind of unit
  map_load().retry_pending_beacons();
  EXPECT_TRUE(map_load().pending());
  EXPECT_EQ(links.notices, std::vector<std::string>{"Device is not same type as in map file: n6"});
  EXPECT_FALSE(logged("write 6 15"));

  // With the type matching, one retry does all that was held back: it writes beacon 6, brings in
  // the submaps and tells the wizard that waking is over.
  devices.units[6].type = 30;
  map_load().retry_pending_beacons();
  EXPECT_TRUE(logged("write 6 15"));
  EXPECT_FALSE(map_load().pending());
  EXPECT_EQ(main_submaps().count(), 2) << "the submaps once nothing waits";
  EXPECT_EQ(wizard.finished, 1);

  // The operator skips a beacon that never answers: the load finishes without it.
  devices.units[6] = {false, false, false, 30};
  // Empties the list so that the count of 2 further down can only come from the second load.
  main_submaps().clear(true);
  ASSERT_TRUE(map_load().load_map_and_upload(file(site(true, false)), false, false, false));
  wizard.skipped = {6};
  map_load().retry_pending_beacons();
  EXPECT_FALSE(map_load().pending());
  EXPECT_EQ(main_submaps().count(), 2);
  EXPECT_TRUE(map_load().not_loaded().empty()) << "a skipped beacon is the operator's choice";
}

TEST_F(map_load_test, a_file_without_a_modem_loads_the_beacon_on_the_port_only) {
  devices.units[0] = {true, false, false, 30};
  // A marker for what was there before: loading a single beacon must neither remove this submap
  // nor add the file's own.
  tsubmap* kept = main_submaps().add_submap(7, false);
  (void)kept;
  // False does not mean failure here, as the beacon is written all the same. The empty error list
  // is what sets this apart from the refusal below.
  EXPECT_FALSE(map_load().load_map_and_upload(file(site(false, false)), false, false, false));
  EXPECT_TRUE(logged("write 0 15")) << "beacon 6's section onto device 0";
  EXPECT_FALSE(logged("write 5 15"));
  EXPECT_EQ(submap_numbers(), std::vector<int32_t>{7});
  EXPECT_TRUE(links.errors.empty());

  // The same file with a modem on the port is refused before any unit is touched, hence the empty
  // log.
  devices.units[0] = {true, false, false, 48};
  devices.log.clear();
  EXPECT_FALSE(map_load().load_map_and_upload(file(site(false, false)), false, false, false));
  EXPECT_EQ(links.errors, std::vector<std::string>{"Beacon must be connected to USB"});
  EXPECT_TRUE(devices.log.empty());
}

TEST_F(map_load_test, an_appended_map_is_numbered_after_and_placed_beside_the_present_one) {
  // The present map uses numbers 0 to 3 and the fake reports 3 as the highest, so the file's
  // submaps 0 and 1 must arrive as 4 and 5.
  for (int i = 0; i < 4; ++i) main_submaps().add_submap(i, false);
  devices.max_submap = 3;
  devices.extent = true;
  struct placement {
    const char* name;
    // Order is x min, x max, y min, y max. The first map is 10 wide and 20 high, so the file goes
    // right of x = 10 with a gap of 0.4, a tenth of its width 4. The second is 35 wide and 5 high,
    // so the file goes above y = 6 with a gap of 0.2, a tenth of its height 2, and lines up with
    // the left edge at -5.
    double existing[4];
    float x_shift, y_shift;
  };
  // The file spans x 0..4 and y 0..2.
  const placement cases[] = {
      {"tall map: to the right", {0, 10, 0, 20}, 10 + 0.4f, 0},
      {"wide map: above", {-5, 30, 1, 6}, -5, 6 + 0.2f},
  };
  for (const placement& c : cases) {
    SCOPED_TRACE(c.name);
    std::copy(std::begin(c.existing), std::end(c.existing), devices.ex);
    ASSERT_TRUE(map_load().load_map_and_upload(file(site(true, false)), false, true, false));
    EXPECT_FLOAT_EQ(map_saver().x_shift, c.x_shift);
    EXPECT_FLOAT_EQ(map_saver().y_shift, c.y_shift);
    EXPECT_EQ(submap_numbers(), (std::vector<int32_t>{0, 1, 2, 3, 4, 5}));
    ASSERT_FALSE(map_saver().all_positions.empty());
    // Beacon 6 comes last in the file at x = 4, so its stored position is 14.4 in the first case
    // and -1 in the second.
    EXPECT_FLOAT_EQ(map_saver().all_positions.back().x, 4 + c.x_shift);
    // Takes the appended submaps out again so that the next case also starts from 0 to 3, matching
    // the fixed highest number of 3.
    main_submaps().remove_submap(main_submaps().find_submap(5));
    main_submaps().remove_submap(main_submaps().find_submap(4));
  }
}

TEST_F(map_load_test, progress_counts_each_write_once_and_texts_alternate) {
  map_load().expected_total = 5;
  map_load().finished_count = 0;
  // Six steps against a total of 5: the count must stop at the total, so progress cannot pass 100
  // percent.
  for (int i = 0; i < 6; ++i) map_load().load_progress_step("general settings for beacon 007");
  EXPECT_EQ(map_load().finished_count, 5);
  EXPECT_EQ(map_load().finished_text, "general settings for beacon 007");

  // Static, because the replacement below has to convert to a plain function pointer and so cannot
  // capture locals.
  static int draws[] = {70, 20};
  static int* draw = draws;
  // A static initialiser runs only once; this puts the pointer back to the first draw if the test
  // is repeated in one process.
  draw = draws;
  // Restored below because the load object is shared. If it stayed replaced, a later text would
  // read past the two draws.
  int (*const saved)() = map_load().random_percent;
  map_load().random_percent = [] { return *draw++; };
  // Marks the shown text as expired. "a" must then be taken without using a draw, which leaves 70
  // for "b" and 20 for "c".
  map_load().current_text_until = 0;
  map_load().load_progress_text("a");  // nothing shown: always taken
  map_load().load_progress_text("b");  // shown: 70 keeps "a"
  EXPECT_EQ(map_load().current_text, "a");
  map_load().load_progress_text("c");  // 20 replaces it
  EXPECT_EQ(map_load().current_text, "c");
  map_load().random_percent = saved;

  map_load().expected_total = 0;
  map_load().load_progress_step("x");
  map_load().load_progress_text("y");
  EXPECT_EQ(map_load().current_text, "c") << "no load, no progress";

  // A beacon's address is padded to three digits, while the modem's text leaves its address out.
  EXPECT_EQ(message_for_device("radio settings", 7, false), "radio settings for beacon 007");
  EXPECT_EQ(message_for_device("modem settings", 1, true), "modem settings for modem");
}

TEST_F(map_load_test, a_settings_restore_writes_awake_units_and_stops_at_a_sleeping_one) {
  std::string text = site(true, false);
  // 20 is the length of the line found, counting CR LF. It is put back with the profile after it,
  // so the new key lands in the modem's section.
  text.replace(text.find("FW_Device_type= 48\r\n"), 20, "FW_Device_type= 48\r\nRadio_profile= 7\r\n");
  const std::string path = file(text);
  struct restore_case {
    const char* name;
    uint8_t device0_type;
    fake_unit six;
    bool result;
    std::vector<std::string> writes;
  };
  // Mask 73 = 64 + 8 + 1, three blocks for a beacon where a load writes four, and unmarked in each
  // case. An identifying beacon is passed over and the restore still succeeds. A sleeping one
  // makes it return false, yet the writes already made to 0 and 5 stand.
  const restore_case cases[] = {
      {"all awake", 48, {}, true, {"write 0 24 unmarked", "write 5 73 unmarked", "write 6 73 unmarked"}},
      {"6 still identifying: left alone", 48, {true, false, true, 30}, true,
       {"write 0 24 unmarked", "write 5 73 unmarked"}},
      {"6 asleep: the restore stops", 48, {true, true, false, 30}, false, {"write 0 24 unmarked", "write 5 73 unmarked"}},
      {"a beacon on the port", 30, {}, false, {}},
  };
  for (const restore_case& c : cases) {
    SCOPED_TRACE(c.name);
    devices.units[0].type = c.device0_type;
    devices.units[6] = c.six;
    devices.log.clear();
    // Reset to -1 so the checks below show whether this restore set them. Both become the file's 7
    // whenever device 0 is a modem, even if the restore then stops at beacon 6.
    map_load().radio_profile_previous = map_load().radio_profile_target = -1;
    EXPECT_EQ(map_load().restore_settings_from_map(path), c.result);
    std::vector<std::string> writes;
    for (const std::string& l : devices.log)
      if (l.rfind("write ", 0) == 0) writes.push_back(l);
    EXPECT_EQ(writes, c.writes);
    EXPECT_EQ(map_load().radio_profile_target, c.device0_type == 48 ? 7 : -1);
    EXPECT_EQ(map_load().radio_profile_previous, map_load().radio_profile_target);
  }
  EXPECT_FALSE(map_load().restore_settings_from_map(folder.path() + "/none.ini"));
  EXPECT_EQ(main_submaps().count(), 0) << "a restore takes no submaps";
}

TEST_F(map_load_test, a_reload_after_an_erase_waits_for_the_erase_and_the_submap_reads) {
  const std::string path = file(site(true, false));
  read_map_summary(path, load_map_items(), false);  // the loading window listed the file
  map_load().arm_reload(path, 0);
  // The argument tells whether submaps are still being read. Here nothing is being read, so only
  // the outstanding erase holds the reload back.
  EXPECT_FALSE(map_load().perform_requested_reload(false)) << "the erase has not gone";
  EXPECT_TRUE(map_load().writing()) << "the loading window keeps following";
  // Lifts the first condition only; the next call is still refused because of the submap reads,
  // and a refused call must leave the request armed.
  map_load().reload_erase_done();
  EXPECT_FALSE(map_load().perform_requested_reload(true)) << "submaps still to be read";
  EXPECT_EQ(main_submaps().count(), 0);
  // Both conditions hold, so the file is loaded and the request is used up, which is why the last
  // call returns false.
  EXPECT_TRUE(map_load().perform_requested_reload(false));
  EXPECT_EQ(main_submaps().count(), 2);
  EXPECT_TRUE(logged("write 5 15"));
  EXPECT_FALSE(map_load().reload_requested);
  EXPECT_FALSE(map_load().perform_requested_reload(false)) << "once";
}

TEST_F(map_load_test, the_summary_lists_the_file_and_the_choice_holds_only_when_applied) {
  std::string text = site(true, false);
  text += "[map 3]\r\nRadio_channr= 5\r\n";
  // Submap 1 now names map 9, which has no section of its own. The summary must still list that
  // map, after map 3 and with channel 0.
  text.replace(text.find("[submap 1]\r\n"), 12, "[submap 1]\r\nMap_ID= 9\r\n");
  tload_map_items items;
  read_map_summary(file(text), items, true);
  ASSERT_EQ(items.beacons.size(), 2u);
  ASSERT_EQ(items.submaps.size(), 2u);
  // The member list has four fixed places; unused ones are 0.
  EXPECT_EQ(items.submaps[0].members, (std::array<uint8_t, 4>{5, 6, 0, 0}));
  EXPECT_EQ(items.submaps[1].map_id, 9);
  ASSERT_EQ(items.maps.size(), 2u);
  EXPECT_EQ(items.maps[0].number, 3);
  EXPECT_EQ(items.maps[0].channel, 5);
  EXPECT_EQ(items.maps[1].number, 9);
  EXPECT_EQ(items.maps[1].channel, 0);

  // Unticking alone changes no answer until selection_applies is set, so an ordinary load is not
  // affected by what the window last showed.
  items.beacons[1].selected = false;
  items.submaps[0].selected = false;
  EXPECT_TRUE(items.beacon_selected(6)) << "not applied: everything counts";
  items.selection_applies = true;
  EXPECT_FALSE(items.beacon_selected(6));
  EXPECT_TRUE(items.beacon_selected(5));
  EXPECT_FALSE(items.beacon_selected(77)) << "not in the file";
  EXPECT_FALSE(items.submap_selected(0));
  EXPECT_TRUE(items.submap_selected(1));

  // A load from the loading window takes the choice: submap 1 only, beacon 6 left alone.
  load_map_items() = items;
  // Beacons and submaps are chosen independently: submap 1 is loaded although its one member,
  // beacon 6, is unticked and not written.
  ASSERT_TRUE(map_load().load_map_and_upload(file(text), false, false, true));
  EXPECT_EQ(submap_numbers(), std::vector<int32_t>{1});
  EXPECT_FALSE(logged("write 6 15"));
  EXPECT_TRUE(logged("write 5 15"));
}

}  // namespace
}  // namespace vz
