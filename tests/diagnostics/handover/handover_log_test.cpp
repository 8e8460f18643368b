// Handover records from hand-made bytes: decoding (short records refused), the grid's
// layout, the hard handover episodes and the CSV export.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#include "diagnostics/handover/handover_links.h"
#include "diagnostics/handover/rovik_handover_log.h"
#include "handover_bytes.h"
#include "robots/payload/user_payload.h"

using namespace vz;
namespace col = vz::handover_col;

namespace {

// Checks the path of a handover record from raw bytes to grid rows, hard handover table and CSV
// file. Bytes from handover_bytes are decoded by record_of and given to the log, which puts the
// newest record directly under the header and looks up submap names through this fake, where just
// 7 and 9 are known. The log keeps state between records (last time stamp, rows, finished
// episodes, save counter), so the order of the add calls in a test decides what it sees.
struct fake_submaps : handover_submaps {
  std::map<int32_t, std::string> known{{7, "19-25"}, {9, "31-37-45"}};
  std::optional<std::string> frequencies_text(int32_t n) override {
    auto it = known.find(n);
    return it == known.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
};

// A function that returns a value cannot use ASSERT, so a refused record is reported as a failure
// and the test goes on with a blank one.
rovik_info_record record_of(const std::vector<uint8_t>& bytes) {
  std::optional<rovik_info_record> r = decode_rovik_info(bytes.data(), int32_t(bytes.size()));
  EXPECT_TRUE(r);
  return r.value_or(rovik_info_record{});
}

}  // namespace

TEST(handover_decode, every_field_is_read_little_endian_from_its_offset) {
  // The two bytes of 0x1234 differ, so a swapped order would show as 0x3412; 65535 shows that
  // levels are read as unsigned.
  const auto bytes = handover_bytes(7, 0x01020304, {0, 1, 2, 3, 4}, {100, 0x1234, 3, 4, 65535},
                                    {handover_entry{7, 42, 1234, 0x0102, 3}, handover_entry{9, 5, 0, 7, 0}}, 500, 600);
  const rovik_info_record r = record_of(bytes);
  EXPECT_EQ(r.cur_submap, 7);
  EXPECT_EQ(r.time, 0x01020304u);
  EXPECT_EQ(r.channels[1].freq_code, 1);
  EXPECT_FLOAT_EQ(r.channels[1].level, float(0x1234));
  EXPECT_FLOAT_EQ(r.channels[4].level, 65535.0f);
  EXPECT_EQ(r.submaps[0].number, 7);
  EXPECT_EQ(r.submaps[0].quality, 42);
  EXPECT_EQ(r.submaps[0].dh_map, 1234);
  EXPECT_EQ(r.submaps[0].dh_meas, 0x0102);
  EXPECT_EQ(r.submaps[0].flags, 3);
  EXPECT_EQ(r.submaps[1].number, 9);
  EXPECT_FALSE(r.submaps[2].used());
  EXPECT_EQ(r.reserved, 0xAB);
  EXPECT_EQ(r.dh_map, 500);
  EXPECT_EQ(r.dh_meas, 600);
}

TEST(handover_decode, records_shorter_than_46_bytes_are_refused_without_reading_past_them) {
  for (int32_t length : {0, 1, 20, 45}) {
    // Exactly length bytes on the heap, so a read past them shows under the sanitizers.
    auto bytes = std::make_unique<uint8_t[]>(size_t(std::max(length, 1)));
    EXPECT_FALSE(decode_rovik_info(bytes.get(), length)) << length;
  }
  EXPECT_FALSE(decode_rovik_info(nullptr, 46));
  // The 46 bytes are a minimum, not an exact length: 14 trailing bytes do no harm.
  std::vector<uint8_t> longer = handover_bytes(3, 10);
  longer.resize(60, 0xEE);
  EXPECT_TRUE(decode_rovik_info(longer.data(), 60));
}

class handover_grid : public ::testing::Test {
 protected:
  fake_submaps submaps;
  // Declared after submaps because members are built in order and the log is constructed from it.
  trovik_handover_log log{submaps};
  // Code 9 has no frequency, so these records leave all channel cells empty and a test can look at
  // submaps and times alone.
  void add(uint8_t cur, uint32_t time, std::array<handover_entry, 3> entries = {}) {
    log.add_record(record_of(handover_bytes(cur, time, {9, 9, 9, 9, 9}, {}, entries)));
  }
  const handover_row& row(size_t r) { return log.rows().at(r); }
};

TEST_F(handover_grid, a_record_fills_time_channels_levels_and_its_submap_entries) {
  // This record gives the next one a time to count from: 3500 − 1000 makes the 2.500 in the dt
  // column.
  add(255, 1000);
  log.add_record(record_of(handover_bytes(
      7, 3500, {0, 5, 4, 200, 8}, {1500, 9, 777, 1, 65535},
      {handover_entry{7, 42, 1234, 0, 0}, handover_entry{9, 5, 20, 30, 1}, handover_entry{}}, 111, 222)));
  ASSERT_EQ(log.rows().size(), 5u);  // header, two rows each
  EXPECT_EQ(row(0), trovik_handover_log::header());
  const handover_row& r1 = row(1);
  const handover_row& r2 = row(2);
  EXPECT_EQ(r1[col::time], "3.500");
  EXPECT_EQ(r1[col::dt], "2.500");
  EXPECT_EQ(r1[col::cur_submap], "007");
  // Codes 0 and 4 are 19 and 45 kHz, code 8 is 34 kHz; 5 (no frequency) and 200 leave
  // the channel empty.
  EXPECT_EQ(r1[col::f1], "19");
  EXPECT_EQ(r2[col::f1], "1500");
  EXPECT_EQ(r1[col::f1 + 1], "");
  EXPECT_EQ(r2[col::f1 + 1], "");
  EXPECT_EQ(r1[col::f1 + 2], "45");
  EXPECT_EQ(r2[col::f1 + 2], "777");
  EXPECT_EQ(r1[col::f1 + 3], "");
  EXPECT_EQ(r2[col::f1 + 3], "");
  EXPECT_EQ(r1[col::f1 + 4], "34");
  EXPECT_EQ(r2[col::f1 + 4], "65535");
  // The first entry's heights replace the current position's on row 1.
  EXPECT_EQ(r1[col::sm_freq], "19-25");
  EXPECT_EQ(r1[col::sm], "007");
  // Heights are shown in thousandths of the raw value with two decimals, so 1234 becomes 1.23 and
  // 20 becomes 0.02; a zero shows as X.
  EXPECT_EQ(r1[col::dh_map], "1.23");
  EXPECT_EQ(r1[col::dh_meas], "X");
  EXPECT_EQ(r1[col::pos], "");
  EXPECT_EQ(r1[col::q], "42");
  EXPECT_EQ(r2[col::sm_freq], "31-37-45");
  EXPECT_EQ(r2[col::sm], "009");
  EXPECT_EQ(r2[col::pos], "X");
  EXPECT_EQ(r2[col::sz], "");
  EXPECT_EQ(r2[col::q], "");  // a flagged entry shows no quality
  EXPECT_EQ(r2[col::dh_map], "0.02");
  EXPECT_EQ(row(3)[col::cur_submap], "255");
  EXPECT_EQ(row(3)[col::dt], "");  // no earlier record
}

TEST_F(handover_grid, heights_without_entries_come_from_the_current_position_and_zero_shows_x) {
  log.add_record(record_of(handover_bytes(255, 10, {9, 9, 9, 9, 9}, {}, {}, 1234, 0)));
  ASSERT_EQ(log.rows().size(), 3u);  // two rows even without entries
  EXPECT_EQ(row(1)[col::dh_map], "1.23");
  EXPECT_EQ(row(1)[col::dh_meas], "X");
  EXPECT_EQ(row(1)[col::sm], "");
}

TEST_F(handover_grid, a_time_stamp_not_later_than_the_last_leaves_dt_empty) {
  add(1, 5000);
  // The earlier stamp gives no difference but still becomes the new reference: 4250 is counted
  // from 4000, not from 5000.
  add(1, 4000);
  EXPECT_EQ(row(1)[col::dt], "");
  add(1, 4250);
  EXPECT_EQ(row(1)[col::dt], "0.250");
}

TEST_F(handover_grid, used_entries_after_an_unused_one_stay_on_this_records_rows) {
  add(1, 10, {handover_entry{7}, handover_entry{7}, handover_entry{7}});  // three rows
  // The single used entry sits in the third slot yet lands on the record's first row, because
  // unused slots take no row. The record still gets its two rows, which makes 1 + 3 + 2 = 6.
  add(1, 20, {handover_entry{}, handover_entry{}, handover_entry{9, 3}});
  ASSERT_EQ(log.rows().size(), 6u);
  EXPECT_EQ(row(1)[col::sm], "009");
  EXPECT_EQ(row(3)[col::sm], "007");  // the earlier record's first row is untouched
}

TEST_F(handover_grid, an_entry_the_map_does_not_hold_ends_the_row_and_skips_the_episode_check) {
  add(255, 10);
  // Submap 66 is unknown to the fake, so filling stops there and 9 is not written although it is
  // known. The record before had no submap, so without the unknown entry this one would have
  // closed an episode; the hard handover table keeps just its header.
  add(7, 20, {handover_entry{7, 1}, handover_entry{66, 2}, handover_entry{9, 3}});
  EXPECT_EQ(row(1)[col::sm], "007");
  EXPECT_EQ(row(2)[col::sm], "");
  EXPECT_EQ(row(3)[col::sm], "");
  EXPECT_EQ(log.hard_handover_rows().size(), 1u);
}

TEST_F(handover_grid, regaining_a_submap_copies_the_episode_into_the_hard_handover_table) {
  // 255 means no current submap: the beacon has submap 7, then loses it for two records. Losing it
  // copies nothing; the copy is made when a record with a submap follows.
  for (auto [cur, t] : {std::pair<uint8_t, uint32_t>{7, 1000}, {255, 2000}, {255, 3000}})
    add(cur, t);
  EXPECT_EQ(log.hard_handover_rows().size(), 1u);
  add(7, 4000);
  // Its own two rows, the four of the records without a submap, the first row of the
  // earlier record with one, then three empty rows.
  const auto& hh = log.hard_handover_rows();
  ASSERT_EQ(hh.size(), 1u + 7 + 3);
  for (size_t r = 1; r <= 7; ++r) EXPECT_EQ(hh[r], row(r)) << r;
  for (size_t r = 8; r <= 10; ++r) EXPECT_EQ(hh[r], handover_row{}) << r;
  EXPECT_EQ(hh[7][col::time], "1.000");
}

TEST_F(handover_grid, the_fourth_episode_drops_the_first_from_the_bottom) {
  uint32_t t = 1000;
  std::vector<size_t> lengths;
  for (int episode = 0; episode < 4; ++episode) {
    // From the second round on, this record follows one that also had a submap, so it closes no
    // episode and merely marks where the next copy ends. Each round loses the submap for one
    // record more than the last, giving every copy its own length and showing which one was
    // dropped.
    add(7, t += 1000);
    for (int lost = 0; lost <= episode; ++lost) add(255, t += 1000);
    add(7, t += 1000);
    lengths.push_back(log.hard_handover_rows().size());
  }
  // Episodes of 1+2, 2+2, 3+2, 4+2 records... each copied with its three blank rows: the
  // first copy holds 2 (own) + 2 (lost) + 1 + 3 = 8 rows, then 10, 12; the fourth adds 14
  // and drops the first's 8.
  EXPECT_EQ(lengths, (std::vector<size_t>{1 + 8, 1 + 8 + 10, 1 + 8 + 10 + 12, 1 + 10 + 12 + 14}));
  EXPECT_EQ(log.hard_handover_rows().back(), handover_row{});
}

TEST_F(handover_grid, the_row_limit_freeze_and_clear) {
  // The limit does not count the header. Three rows plus the next record's two make five, so the
  // oldest two go and the first row of the earlier record is left at row 3.
  log.set_max_rows(3);
  add(7, 10, {handover_entry{7}, handover_entry{9}, handover_entry{7}});
  add(7, 20);
  EXPECT_EQ(log.rows().size(), 4u);
  EXPECT_EQ(row(1)[col::time], "0.020");
  EXPECT_EQ(row(3)[col::time], "0.010");

  log.toggle_freeze();
  // A record that comes while the log is frozen is not added, so the row of 0.020 stays on top.
  add(7, 30);
  EXPECT_EQ(row(1)[col::time], "0.020");
  log.toggle_freeze();

  log.set_max_rows(1);  // below the least allowed: two rows stay
  EXPECT_EQ(log.rows().size(), 3u);
  log.clear();
  EXPECT_EQ(log.rows().size(), 1u);
  add(7, 40);
  EXPECT_EQ(row(1)[col::dt], "");  // no last time stamp after clearing
}

TEST_F(handover_grid, csv_holds_the_rows_without_header_and_a_failed_write_keeps_the_counter) {
  add(7, 1500, {handover_entry{7, 4}});
  const std::string text = log.csv_text();
  // A comma and a space follow each cell, empty ones too: 1.500, no time step, 007 and five empty
  // cells make the 24 characters.
  EXPECT_EQ(text.substr(0, 24), "1.500, , 007, , , , , , ");
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2);

  // The process id keeps test runs going on at the same time out of each other's directory.
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("handover_csv_" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  std::string error;
  // The subdirectory was never created, so the file cannot be opened. The counter must stay at 0,
  // or the next good save would skip number 000.
  EXPECT_FALSE(log.save_csv((dir / "missing/").string(), "2026_01_02", error));
  EXPECT_FALSE(error.empty());
  EXPECT_EQ(log.save_counter(), 0u);
  const auto path = log.save_csv(dir.string() + "/", "2026_01_02", error);
  ASSERT_TRUE(path);
  EXPECT_EQ(*path, dir.string() + "/handover_2026_01_02_000.csv");
  std::ifstream in(*path);
  std::stringstream got;
  got << in.rdbuf();
  EXPECT_EQ(got.str(), text);
  EXPECT_EQ(log.save_counter(), 1u);
  std::filesystem::remove_all(dir);
}
