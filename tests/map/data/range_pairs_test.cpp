// The distance table's pair settings: the ranges file read line by line (bad lines refused
// with their numbers, nothing half-applied), the file rewritten after every change, the pair
// lists sent to the devices, the devices' own tables applied to their rows, and the
// listeners told of packs, rows and file problems in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include "map/data/frozen_ranges.h"
#include "map/data/pair_distance_filters.h"
#include "map/data/range_matrix.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

class awake_devices : public range_matrix_devices {
 public:
  range_device_info device_info(uint8_t a, bool) override {
    return {.found = true, .active = true, .is_rovik = rovik.count(a) > 0};
  }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d; }
  double now_days() override { return 100; }
  std::set<uint8_t> rovik;
};

class sent_lists : public range_pair_lists {
 public:
  void send_pair_list(uint8_t address, const range_adjust_table& list) override { sent[address] = list; }
  std::map<uint8_t, range_adjust_table> sent;
};

class heard_events : public range_matrix_listener {
 public:
  void rows_rebuilt() override { log += "rebuilt;"; }
  void pair_distance(const range_pair_distance& p) override {
    log += "pair " + std::to_string(p.tx) + ">" + std::to_string(p.rx) + ";";
  }
  void mobile_distance(uint8_t rovik, uint8_t other, float) override {
    log += "mobile " + std::to_string(rovik) + "/" + std::to_string(other) + ";";
  }
  void pack_start() override { log += "start;"; }
  void pack_end() override { log += "end;"; }
  void ranges_file_problem(const std::string& text) override { problems.push_back(text); }
  std::string log;
  std::vector<std::string> problems;
};

range_adjust_table table_of(std::initializer_list<std::pair<uint8_t, uint8_t>> entries) {
  range_adjust_table t{};
  size_t e = 0;
  for (const auto& [partner, flags] : entries) t[e * 2] = partner, t[e * 2 + 1] = flags, ++e;
  return t;
}

class range_pairs_test : public ::testing::Test {
 protected:
  void SetUp() override {
    m.set_devices(&dev);
    m.set_pair_lists(&lists);
    m.subscribe(&heard);
    m.set_ranges_file(folder.file("ranges.txt"));
    m.sync_devices({{12}, {34}, {56}});
    heard.log.clear();
  }
  int row(uint8_t a) { return m.find_row(a, 0); }
  std::string file() { return testsupport::read_file(folder.file("ranges.txt")); }
  void write_file(const std::string& text) { std::ofstream(folder.file("ranges.txt"), std::ios::binary) << text; }

  testsupport::temp_folder folder;
  awake_devices dev;
  sent_lists lists;
  heard_events heard;
  range_matrix m;
};

TEST(ranges_text, lines_become_pairs_or_are_refused_by_number) {
  const ranges_file_content c = parse_ranges_text(
      "12,34,1,1\n"     // 1: not used, frozen
      "12,34,0,0\r\n"   // 2: used, not frozen
      "12,,1,1\n"       // 3: empty second field
      "\n"              // 4: blank, passed over
      "56, 78 ,1\n"     // 5: no fourth field: not frozen
      "300,1,0,0\n"     // 6: no address
      "9,8,x,0\n"       // 7: no flag
      "9,8,0,0,0\n"     // 8: a fifth field
      "7,6,2,5\n");     // 9: a flag other than 1 reads as 0
  ASSERT_EQ(c.records.size(), 4u);
  struct {
    uint8_t first, second;
    bool use, frozen;
  } want[] = {{12, 34, false, true}, {12, 34, true, false}, {56, 78, false, false}, {7, 6, true, false}};
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(c.records[i].first, want[i].first) << i;
    EXPECT_EQ(c.records[i].second, want[i].second) << i;
    EXPECT_EQ(c.records[i].use, want[i].use) << i;
    EXPECT_EQ(c.records[i].frozen, want[i].frozen) << i;
  }
  std::vector<int> refused;
  for (const ranges_file_problem& p : c.refused) refused.push_back(p.line);
  EXPECT_EQ(refused, (std::vector<int>{3, 6, 7, 8}));
  EXPECT_TRUE(parse_ranges_text(std::string(300, '1')).records.empty());
  // A pair whose two ends are one device and sub-key is never written.
  EXPECT_EQ(format_ranges_text({{.first = 5, .second = 5}, {.first = 5, .second = 5, .second_sub = 1},
                                {.first = 1, .second = 2, .use = false, .frozen = true}}),
            "5,5,0,0\n1,2,1,1\n");
}

TEST(ranges_text, any_text_is_read_without_throwing) {
  // Lines built of the characters a damaged file holds: digits, signs, commas, blanks,
  // line ends and stray bytes; every line is taken or refused, none lost without a word.
  std::mt19937 random(37);
  const std::string alphabet = "0123456789,,,--+ \t\r\n\nx\xff";
  for (int run = 0; run < 2000; ++run) {
    std::string text(random() % 120, ' ');
    for (char& c : text) c = alphabet[random() % alphabet.size()];
    ranges_file_content c;
    ASSERT_NO_THROW(c = parse_ranges_text(text)) << run;
    size_t lines = 0;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
      if (line.find_first_not_of(" \t\r") != std::string::npos) ++lines;
    EXPECT_EQ(c.records.size() + c.refused.size(), lines) << run;
  }
}

TEST_F(range_pairs_test, the_file_follows_every_change_and_comes_back_at_start) {
  // Toggling use twice writes the list each time and ends where it began.
  tdistance_popup_class popup(m);
  ASSERT_TRUE(popup.select(row(12), row(34)));
  popup.toggle_use();
  EXPECT_EQ(file(), "12,34,1,0\n");
  popup.toggle_use();
  EXPECT_EQ(file(), "12,34,0,0\n");
  popup.select(row(34), row(56));
  popup.freeze_pair();
  EXPECT_EQ(file(), "12,34,0,0\n34,56,0,1\n56,34,0,1\n");

  // A rebuild keeps what the settings say; another table reads the file at its start.
  m.sync_devices({{12}, {20}, {34}, {56}});
  EXPECT_TRUE(m.pair_state(row(56), row(34)).frozen);
  range_matrix next;
  next.set_ranges_file(folder.file("ranges.txt"));
  next.sync_devices({{34}, {56}});
  EXPECT_TRUE(next.read_ranges_file().refused.empty());
  EXPECT_EQ(next.pair_settings().size(), 3u);
  EXPECT_TRUE(next.pair_state(next.find_row(34, 0), next.find_row(56, 0)).frozen);

  // The map erase: nothing kept, an empty file.
  m.reset_pair_settings();
  EXPECT_EQ(file(), "");
  EXPECT_FALSE(m.pair_state(row(56), row(34)).frozen);
}

TEST_F(range_pairs_test, a_bad_file_is_refused_line_by_line_and_an_unreadable_one_changes_nothing) {
  write_file("12,34,1,0\nnonsense\n34,56,0,1\n");
  const ranges_file_content c = m.read_ranges_file();
  EXPECT_EQ(m.pair_settings().size(), 2u);
  EXPECT_FALSE(m.pair_state(row(12), row(34)).use);
  EXPECT_TRUE(m.pair_state(row(34), row(56)).frozen);
  ASSERT_EQ(heard.problems.size(), 1u);
  EXPECT_EQ(heard.problems[0], "ranges file line 2 refused: an address or the use flag is missing");

  // A path that is no file: the settings stay whole.
  heard.problems.clear();
  std::filesystem::remove(folder.file("ranges.txt"));
  std::filesystem::create_directory(folder.file("ranges.txt"));
  m.read_ranges_file();
  EXPECT_EQ(m.pair_settings().size(), 2u);
  EXPECT_EQ(heard.problems.size(), 1u);

  // A file that cannot be written: the flags are still set, the problem is told.
  heard.problems.clear();
  m.set_ranges_file(folder.file("missing/ranges.txt"));
  m.pair_at(row(56), row(12))->use = false;
  m.commit_pair(row(56), row(12), false);
  EXPECT_FALSE(m.pair_state(row(56), row(12)).use);
  EXPECT_EQ(m.pair_settings().size(), 3u);
  EXPECT_EQ(heard.problems.size(), 1u);

  // No file at all: no pair was set.
  m.set_ranges_file(folder.file("none.txt"));
  m.read_ranges_file();
  EXPECT_TRUE(m.pair_settings().empty());
  EXPECT_TRUE(m.pair_state(row(12), row(34)).use);
}

TEST_F(range_pairs_test, both_devices_get_their_pair_lists) {
  m.pair_at(row(12), row(34))->use = false;
  m.pair_at(row(34), row(12))->frozen = true;
  m.commit_pair(row(12), row(34), false);
  ASSERT_EQ(lists.sent.size(), 2u);
  // Three rows: three entries, row 12 itself included, then 29 empty ones.
  const range_adjust_table& l = lists.sent[12];
  EXPECT_EQ(l[0], 12);
  EXPECT_EQ(l[2], 34);
  EXPECT_EQ(l[3], kPairNotUsed | kPairFrozen);
  EXPECT_EQ(l[4], 56);
  EXPECT_EQ(l[5], 0);
  EXPECT_TRUE(std::all_of(l.begin() + 6, l.end(), [](uint8_t b) { return b == 0; }));
  EXPECT_EQ(lists.sent[34][1], 0);  // (34, 12) is used and (12, 34) not frozen
}

TEST_F(range_pairs_test, device_tables_apply_to_their_rows) {
  struct {
    const char* name;
    range_adjust_table partner;  // what 34 reported, or none
    bool stored;
    bool frozen;
  } cases[] = {
      {"partner's table agrees", table_of({{12, kPairFrozen}}), true, true},
      {"partner's table says not frozen", table_of({{12, 0}}), true, false},
      {"partner's table lists no 12", table_of({{56, 0}}), true, true},
      {"partner reported nothing", {}, false, true},
  };
  for (const auto& c : cases) {
    range_matrix t;
    t.sync_devices({{0}, {12}, {34}});
    if (c.stored) t.set_device_pairs(34, c.partner);
    // Device 0's entry first, then the padding: the padding does not undo it.
    t.set_device_pairs(12, table_of({{0, kPairNotUsed}, {34, kPairFrozen | kPairNotUsed}}));
    const int r12 = t.find_row(12, 0);
    EXPECT_EQ(t.pair_state(r12, t.find_row(34, 0)).frozen, c.frozen) << c.name;
    EXPECT_FALSE(t.pair_state(r12, t.find_row(34, 0)).use) << c.name;
    EXPECT_FALSE(t.pair_state(r12, t.find_row(0, 0)).use) << c.name;
  }
  // A device that joins later takes the table it reported; 255 is no device.
  m.set_device_pairs(78, table_of({{12, kPairNotUsed}}));
  m.set_device_pairs(255, table_of({{12, kPairNotUsed}}));
  m.sync_devices({{12}, {34}, {56}, {78}});
  EXPECT_FALSE(m.pair_state(row(78), row(12)).use);
  EXPECT_TRUE(m.pair_state(row(12), row(78)).use);
}

TEST_F(range_pairs_test, listeners_hear_packs_and_rebuilds_in_order) {
  dev.rovik = {56};
  m.store_coordinates_pack({{.rx = 12, .tx = 34, .distance_mm = 1000}, {.rx = 56, .tx = 12, .distance_mm = 2000},
                            {.rx = 12, .tx = 12, .distance_mm = 5}},
                           false, 0);
  EXPECT_EQ(heard.log, "start;pair 34>12;mobile 56/12;pair 12>56;end;");
  heard.log.clear();
  m.set_device_present(12, 1, true);
  EXPECT_EQ(heard.log, "rebuilt;");
}

TEST(pair_distance_filters, moving_average_per_ordered_pair) {
  pair_distance_filters f;
  EXPECT_EQ(f.add(1000, 1, 2, 1), 1000);  // a window of 1 passes every sample
  EXPECT_EQ(f.add(3000, 1, 2, 1), 3000);
  EXPECT_EQ(f.add(1000, 1, 2, 4), 1000);  // a new window starts full of the sample
  EXPECT_EQ(f.add(5000, 1, 2, 4), 2000);
  EXPECT_EQ(f.add(5000, 1, 2, 4), 3000);
  EXPECT_EQ(f.add(900, 2, 1, 4), 900);    // the other direction is a filter of its own
  EXPECT_EQ(f.count(), 2u);
  EXPECT_EQ(f.last(1), 3000);
  EXPECT_EQ(f.last(2), 900);
  EXPECT_EQ(f.last(3), 0);
  EXPECT_EQ(f.add(7, 4, 5, 0), 7);  // a window below 1 is taken as 1
  EXPECT_EQ(f.add(9, 4, 5, -5), 9);
}

}  // namespace
