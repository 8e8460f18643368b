// The sniffer's log on hand-made frames: what each frame's row says, where gap rows go,
// how the row limit trims, the rate and backlog read-outs, distance-read ages and the CSV.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "diagnostics/sniffer/sniffer_log.h"

using namespace vz;

namespace {

radio_sniffer frame(uint32_t stamp_ms, std::vector<uint8_t> bytes) {
  radio_sniffer r{};
  r.pl_0 = stamp_ms;
  std::memcpy(r.packet, bytes.data(), std::min(bytes.size(), sizeof r.packet));
  return r;
}

// length, to, flags, from, code, then the rest
radio_sniffer simple(uint32_t stamp_ms, uint8_t to, uint8_t flags, uint8_t from, uint8_t code, uint8_t length = 6) {
  return frame(stamp_ms, {length, to, flags, from, code, 0xAB});
}

std::string read_all(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

}  // namespace

TEST(sniffer_kind, flag_first_then_code_then_hex) {
  struct row {
    uint8_t flags, code, length;
    int32_t kind;
    const char* text;
  };
  const row cases[] = {
      {0x10, 0x53, 9, 1, "Anybody home"},  // the search flag wins over any code
      {0x00, 0x03, 6, 2, "Read_03"},
      {0x00, 0x10, 6, 3, "Write_10"},
      {0x00, 0x52, 6, 5, "Read distance"},
      {0x00, 0x53, 6, 6, "Read distance"},  // a short 0x53 only asks
      {0x00, 0x53, 7, 6, "Read distance reply"},
      {0x00, 0x58, 6, 9, "Locations"},
      {0x00, 0x5F, 6, 13, "Locations"},
      {0x00, 0x75, 6, 20, "Internal payload"},
      {0xEF, 0x2B, 6, 0, "2B"},  // every flag but the search one: still the code
      {0x00, 0x0A, 6, 0, "0A"},
  };
  for (const row& c : cases) {
    SCOPED_TRACE(int(c.code));
    EXPECT_EQ(sniffer_packet_kind(c.flags, c.code), c.kind);
    EXPECT_EQ(sniffer_packet_kind_name(c.kind, c.code, c.length), c.text);
  }
}

TEST(sniffer_log, rows_are_newest_first_with_a_gap_row_above_the_previous_frame) {
  tsniffer_log log;
  log.add_packet(simple(1500, 0, 0, 12, 0x03), 100);
  ASSERT_EQ(log.rows().size(), 2u);  // the first frame gets no gap row
  EXPECT_EQ(log.rows()[0], (sniffer_row{"Time", "From", "To", "Packet", "Details", "Data"}));
  EXPECT_EQ(log.rows()[1], (sniffer_row{"1.500", "012", "broad", "Read_03", "", "06 00 00 0C 03 AB "}));

  log.add_packet(simple(1750, 7, 0, 3, 0x10), 100);
  ASSERT_EQ(log.rows().size(), 4u);
  EXPECT_EQ(log.rows()[1][0], "1.750");
  EXPECT_EQ(log.rows()[1][2], "007");
  EXPECT_EQ(log.rows()[2], (sniffer_row{"0.250", "", "", "", "", ""}));
  EXPECT_EQ(log.rows()[3][0], "1.500");

  // A stamp that repeats or goes back: no gap row, but it becomes the previous stamp.
  log.add_packet(simple(1750, 1, 0, 3, 0x10), 100);
  log.add_packet(simple(1000, 1, 0, 3, 0x10), 100);
  EXPECT_EQ(log.rows().size(), 6u);
  log.add_packet(simple(1100, 1, 0, 3, 0x10), 100);
  EXPECT_EQ(log.rows()[2][0], "0.100");

  // After Clear the next frame is a first frame again.
  log.clear();
  log.add_packet(simple(5000, 1, 0, 3, 0x10), 100);
  EXPECT_EQ(log.rows().size(), 2u);
}

TEST(sniffer_log, the_row_limit_keeps_the_newest_rows) {
  tsniffer_log log;
  log.set_max_rows(2);
  for (uint32_t i = 1; i <= 5; ++i) log.add_packet(simple(i * 1000, 1, 0, uint8_t(i), 0x03), 0);
  ASSERT_EQ(log.rows().size(), 3u);  // header, the newest frame and its gap row
  EXPECT_EQ(log.rows()[1][1], "005");
  EXPECT_EQ(log.rows()[2][0], "1.000");

  log.set_max_rows(100);
  for (uint32_t i = 6; i <= 20; ++i) log.add_packet(simple(i * 1000, 1, 0, uint8_t(i), 0x03), 0);
  ASSERT_EQ(log.rows().size(), 33u);
  log.set_max_rows(5);  // lowering it drops the oldest rows at once
  ASSERT_EQ(log.rows().size(), 6u);
  EXPECT_EQ(log.rows()[1][1], "020");
  EXPECT_EQ(log.rows()[5][1], "018");
  log.set_max_rows(1);  // held to the smallest allowed
  EXPECT_EQ(log.max_rows(), 2);
}

TEST(sniffer_log, the_dump_shows_the_frame_length_and_stops_at_255_characters) {
  tsniffer_log log;
  std::vector<uint8_t> bytes(256, 0xEE);
  bytes[0] = 255;
  log.add_packet(frame(1, bytes), 0);
  EXPECT_EQ(log.rows()[1][5].size(), 255u);
  EXPECT_EQ(log.rows()[1][5].substr(0, 6), "FF EE ");

  log.add_packet(frame(1, {0, 0, 0, 0, 0x03}), 0);  // a zero length shows no bytes
  EXPECT_EQ(log.rows()[1][5], "");
}

TEST(sniffer_log, frozen_frames_are_dropped_and_the_rate_follows_arrivals) {
  tsniffer_log log;
  auto in = log.add_packet(simple(1, 1, 0, 1, 3), 1000.0);
  EXPECT_EQ(in.rate, 1);  // the first frame refreshes the rate
  EXPECT_EQ(in.backlog, 1);
  EXPECT_FALSE(log.add_packet(simple(2, 1, 0, 1, 3), 1000.4).rate);
  EXPECT_FALSE(log.add_packet(simple(3, 1, 0, 1, 3), 1001.0).rate);  // exactly one second: not yet
  EXPECT_EQ(log.add_packet(simple(4, 1, 0, 1, 3), 1001.1).rate, 3);

  log.toggle_freeze();
  const size_t rows = log.rows().size();
  in = log.add_packet(simple(5, 1, 0, 1, 3), 1010.0);
  EXPECT_FALSE(in.stored);
  EXPECT_FALSE(in.rate);
  EXPECT_EQ(log.rows().size(), rows);
  log.toggle_freeze();
  EXPECT_EQ(log.add_packet(simple(6, 1, 0, 1, 3), 1010.0).rate, 1);  // the frozen one was not counted
}

TEST(sniffer_log, the_ring_wraps_and_the_backlog_stays_small) {
  tsniffer_log log;
  for (uint32_t i = 1; i <= 600; ++i) {
    const auto in = log.add_packet(simple(i, 1, 0, 1, 3), 0);
    ASSERT_EQ(in.backlog, 1) << i;
  }
  EXPECT_EQ(log.rows()[1][0], "0.600");
}

TEST(sniffer_log, only_distance_replies_date_their_source) {
  tsniffer_log log;
  log.add_packet(simple(1, 1, 0, 9, 0x53, 9), 100.0);    // reply from 9
  log.add_packet(simple(2, 1, 0, 4, 0x53, 9), 102.0);    // reply from 4
  log.add_packet(simple(3, 1, 0x10, 5, 0x53, 9), 103.0); // a search frame, not a reply
  log.add_packet(simple(4, 1, 0, 6, 0x52, 9), 103.0);    // the request
  log.add_packet(simple(5, 1, 0, 7, 0x53, 6), 103.0);    // a short 0x53 is still kind 6
  EXPECT_EQ(log.distance_ages(110.4), (std::vector<std::string>{"004: 8", "007: 7", "009: 10"}));
  log.clear();  // the ages outlive Clear
  EXPECT_EQ(log.distance_ages(110.6).size(), 3u);
}

TEST(sniffer_log, csv_has_no_header_and_gap_rows_keep_their_empty_cells) {
  tsniffer_log log;
  log.add_packet(simple(1000, 0, 0, 2, 0x5A), 0);
  log.add_packet(simple(3500, 8, 0, 2, 0x2B), 0);
  EXPECT_EQ(log.csv_text(),
            "3.500, 002, 008, 2B, , 06 08 00 02 2B AB \n"
            "2.500, , , , , \n"
            "1.000, 002, broad, Oscill request, , 06 00 00 02 5A AB \n");

  std::vector<uint8_t> long_frame(256, 0x11);
  long_frame[0] = 200;
  log.add_packet(frame(4000, long_frame), 0);
  const std::string text = log.csv_text();
  EXPECT_EQ(text.find('\n'), 255u);  // each line is cut at 255 characters
}

TEST(sniffer_log, saving_numbers_the_files_and_a_failed_save_counts_nothing) {
  const auto dir = std::filesystem::temp_directory_path() / ("sniffer_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const std::string folder = dir.string() + "/";
  tsniffer_log log;
  log.add_packet(simple(1000, 0, 0, 2, 0x03), 0);
  std::string error;
  EXPECT_EQ(log.save_csv(folder, "2026_12_15", error), folder + "sniffer_2026_12_15_000.csv");
  EXPECT_EQ(read_all(folder + "sniffer_2026_12_15_000.csv"), log.csv_text());
  EXPECT_EQ(log.save_csv(folder, "2026_12_15", error), folder + "sniffer_2026_12_15_001.csv");
  EXPECT_EQ(log.save_counter(), 2u);

  EXPECT_FALSE(log.save_csv(folder + "missing/", "2026_12_15", error));
  EXPECT_NE(error.find("missing"), std::string::npos);
  EXPECT_EQ(log.save_counter(), 2u);
  std::filesystem::remove_all(dir);
}
