// The BER/PER test's arithmetic and its CSV file: the counters read from a 36-byte state
// block, the rates ("n/a" with nothing received), the save that comes once more packets
// than the interval arrived, the daily file with its header, and a file that cannot be
// written, told rather than lost.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/perr_berr/perr_berr.h"
#include "support/temp_folder.h"
#include "tests/bench/perr_berr/counters_block.h"

using namespace vz;

namespace {

// A state block with the four counters in their places and noise in the bytes between.
std::vector<uint8_t> state_block(uint32_t error_packets, uint32_t skipped, uint32_t bits, uint32_t error_bits) {
  return testsupport::counters_block(error_packets, skipped, bits, error_bits, 0xEE);
}

std::vector<std::string> lines_of(const std::string& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

class fake_devices : public perr_berr_devices {
 public:
  bool list_exists() override { return list; }
  bool device0_active() override { return true; }
  bool device0_modem() override { return modem; }
  bool device0_tarnex() override { return tarnex; }
  int32_t packet_size_row() override { return row; }
  bool packet_size_write_pending() override { return pending; }
  void write_packet_size(int32_t size) override { written.push_back(size); }
  void write_router_block() override { ++router_writes; }
  void clear_counters() override { ++clears; }
  double now() override { return clock; }
  std::string program_file(const std::string& name) override { return folder + name; }

  bool list = true, modem = true, tarnex = false, pending = false;
  int32_t row = 100;
  std::vector<int32_t> written;
  int router_writes = 0, clears = 0;
  double clock = 46371 + (14 * 3600 + 5 * 60 + 9) / 86400.0;  // 2026-12-15 14:05:09
  std::string folder;
};

}  // namespace

TEST(perr_berr, the_counters_come_from_their_places_in_the_state_block) {
  const auto b = state_block(7, 3, 80800, 12);
  const perr_berr_counters c = perr_berr_counters_of(b.data());
  EXPECT_EQ(c.error_packets, 7u);
  EXPECT_EQ(c.skipped_packets, 3u);
  EXPECT_EQ(c.bits, 80800u);
  EXPECT_EQ(c.error_bits, 12u);
}

TEST(perr_berr, rates_relate_errors_to_what_was_received) {
  struct rate_case {
    const char* name;
    uint32_t e, s, bits, f;
    int32_t size;
    uint32_t packets;
    const char* ber;
    const char* per;
  };
  const rate_case cases[] = {
      {"nothing received", 0, 0, 0, 0, 100, 0, "n/a", "n/a"},
      {"bits but not a whole packet", 0, 2, 799, 1, 100, 0, "0.125", "n/a"},
      {"a hundred packets", 1, 0, 80000, 8, 100, 100, "0.010", "1.000"},
      {"skipped packets count as lost and as sent", 1, 4, 80800, 0, 100, 101, "0.000", "4.762"},
      {"one-byte packets", 0, 0, 80, 0, 1, 10, "0.000", "0.000"},
      // Both sums beyond 32 bits: no wrap to a tiny rate.
      {"counters near their ends", 0xFFFFFFF0u, 0xFFFFFFF0u, 0xFFFFFFF8u, 0, 1, 0x1FFFFFFFu, "0.000", "177.778"},
  };
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.name);
    const perr_berr_figures f = perr_berr_figures_of({c.e, c.s, c.bits, c.f}, c.size);
    EXPECT_EQ(f.packets, c.packets);
    EXPECT_EQ(perr_berr_rate_text(f.ber, 3), c.ber);
    EXPECT_EQ(perr_berr_rate_text(f.per, 3), c.per);
  }
}

TEST(perr_berr, a_save_comes_once_more_packets_than_the_interval_arrived) {
  struct due_case {
    int32_t interval;
    uint32_t packets;
    bool due;
  };
  const due_case cases[] = {{100, 100, false}, {100, 101, true}, {1000, 1000, false},
                            {1000, 1001, true}, {0, 5000, false}, {100000, 100001, true}};
  for (const due_case& c : cases)
    EXPECT_EQ(perr_berr_save_due(c.interval, c.packets), c.due) << c.interval << " " << c.packets;
}

class perr_berr_saving : public ::testing::Test {
 protected:
  void SetUp() override { devices.folder = folder.path() + "/"; }
  std::string today_file() const { return folder.file("2026_12_15_perr_berr.csv"); }
  bool add(uint32_t e, uint32_t s, uint32_t bits, uint32_t f) {
    const auto b = state_block(e, s, bits, f);
    return test.add_counters(b.data());
  }

  testsupport::temp_folder folder;
  fake_devices devices;
  tperr_berr_test test{devices};
};

// At packet size 100 and the default interval, 80000 bits are 100 packets and wait; 80800
// are 101: the unit's counters are cleared and one line follows the header.
TEST_F(perr_berr_saving, the_packet_past_the_interval_clears_the_unit_and_writes_one_line) {
  EXPECT_FALSE(add(0, 0, 80000, 0));
  EXPECT_EQ(devices.clears, 0);
  EXPECT_FALSE(std::ifstream(today_file()).good());

  EXPECT_TRUE(add(2, 1, 80800, 16));
  EXPECT_EQ(devices.clears, 1);
  EXPECT_EQ(test.save_failure, "");
  EXPECT_EQ(lines_of(today_file()),
            (std::vector<std::string>{kPerrBerrHeader, "14:05:09, 100, 101, 2, 1, 80800, 16, 0.020, 2.941"}));

  // The next save appends to the day's file without a second header.
  devices.clock += 10.0 / 86400;
  EXPECT_TRUE(add(0, 0, 80800, 0));
  const std::vector<std::string> lines = lines_of(today_file());
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[2], "14:05:19, 100, 101, 0, 0, 80800, 0, 0.000, 0.000");
}

TEST_F(perr_berr_saving, a_new_day_starts_a_file_of_its_own_with_the_header) {
  ASSERT_TRUE(add(0, 0, 80800, 0));
  devices.clock += 1;
  ASSERT_TRUE(add(0, 0, 80800, 0));
  EXPECT_EQ(lines_of(today_file()).size(), 2u);
  EXPECT_EQ(lines_of(folder.file("2026_12_16_perr_berr.csv")),
            (std::vector<std::string>{kPerrBerrHeader, "14:05:09, 100, 101, 0, 0, 80800, 0, 0.000, 0.000"}));
}

// A file that cannot be written is told with its reason; the counters are cleared all the
// same (the unit's next packets start a fresh count) and the next save tries again.
TEST_F(perr_berr_saving, a_file_that_cannot_be_written_is_told) {
  devices.folder = folder.path() + "/missing/";
  ASSERT_TRUE(add(0, 0, 80800, 0));
  EXPECT_NE(test.save_failure.find("cannot open " + folder.path() + "/missing/2026_12_15_perr_berr.csv"),
            std::string::npos)
      << test.save_failure;
  devices.folder = folder.path() + "/";
  ASSERT_TRUE(add(0, 0, 80800, 0));
  EXPECT_EQ(test.save_failure, "");
  EXPECT_EQ(lines_of(today_file()).size(), 2u);
}

TEST_F(perr_berr_saving, an_interval_of_zero_saves_and_clears_nothing) {
  test.save_interval = 0;
  EXPECT_FALSE(add(0, 0, 8000000, 0));
  EXPECT_EQ(devices.clears, 0);
  EXPECT_EQ(test.figures.packets, 10000u);
}

// The unit's side: nothing goes to a tarnex or without a device list; a modem gets its
// router block every second unless the row waits for a write, and the packet size
// follows the row.
TEST_F(perr_berr_saving, the_packet_size_and_the_timer_act_on_the_unit_as_it_allows) {
  test.packet_size_changed(64);
  EXPECT_EQ(devices.written, std::vector<int32_t>{64});
  devices.row = 64;
  EXPECT_EQ(test.timer_tick(), std::nullopt);
  EXPECT_EQ(devices.router_writes, 1);
  devices.row = 50;  // the unit's row moved: the edit follows
  EXPECT_EQ(test.timer_tick(), std::optional<int32_t>(50));
  EXPECT_EQ(test.packet_size, 50);
  devices.pending = true;
  EXPECT_EQ(test.timer_tick(), std::nullopt);
  EXPECT_EQ(devices.router_writes, 2);
  devices.pending = false;
  devices.modem = false;
  test.timer_tick();
  EXPECT_EQ(devices.router_writes, 2);

  for (bool tarnex : {true, false}) {
    devices.tarnex = tarnex;
    devices.list = !tarnex ? false : true;
    const int clears = devices.clears;
    test.clear();
    test.packet_size_changed(10);
    EXPECT_EQ(devices.clears, clears);
    EXPECT_EQ(devices.written.size(), 1u);
    // The counters still show.
    ASSERT_FALSE(add(1, 0, 800, 0));
    EXPECT_EQ(test.figures.packets, 10u);
  }
}
