// A pair's distance measured now against devsim: refusals before anything starts, the
// receiving beacon's dump carrying the distance answered later as the command's verdict, a
// silent receiver asked again for 5 s and then given up; and the distance table's dump.
#include <gtest/gtest.h>

#include <filesystem>

#include "automation/commands/command_families.h"
#include "map/data/range_matrix.h"
#include "tests/automation/radio_commands_fixture.h"

namespace vz {
namespace {


// Fixture for measuring the distance between beacons 3 and 4. A test loads the receiver's
// simulated registers, starts the command with run(), moves it forward with run_for() and reads
// the outcome with verdict().
class pair_distance : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    // A measurement left running would make the next pairdist refuse, so the state is reset here
    // and again in TearDown.
    pairdist_reset();
    // The type codes are found by predicate, so the tests depend on no particular number.
    beacon_type = testsupport::type_where([](uint32_t c) { return device_type_is_beacon(c) != 0; });
    rovik_type = testsupport::type_where([](uint32_t c) { return device_type_is_rovik(c) != 0; });
    identified(3, beacon_type);
    identified(4, beacon_type);
  }
  void TearDown() override {
    pairdist_reset();
    radio_commands_test::TearDown();
  }
  // The receiving beacon's dump: eight sample pages and the information page, which carries
  // the distance (millimetres, u16 at 8; 0 when it heard nothing).
  void receiver_hears(uint8_t rx, uint16_t millimetres) {
    auto& regs = sim.net.device(rx)->registers();
    for (uint16_t p = 0; p < 9; ++p) {
      std::vector<uint8_t> page(34, 0);
      // Low byte first: 5120 is 0x1400, so page[8] gets 0x00 and page[9] gets 0x14.
      if (p == 8) page[8] = uint8_t(millimetres), page[9] = uint8_t(millimetres >> 8);
      // The shift binds tighter than the OR, so the page number lands above the low four bits:
      // page 0 is at 0x0304, page 1 at 0x0314, page 8 at 0x0384.
      regs.set_dump_page(uint16_t(0x0304 | p << 4), page);
    }
  }
  // One tick a second for `seconds`, the queue run after each.
  void run_for(int seconds) {
    for (int i = 0; i < seconds; ++i) {
      // The tick comes before the clock moves, so run_for(3) ticks at 0, 1 and 2 s from the start,
      // and what a tick queues is drained before the next one.
      tick();
      drain();
      clock.advance(1);
    }
  }
  std::string verdict() {
    const auto lines = answer();
    // back() on an empty vector is undefined, so a missing answer becomes an empty string and
    // fails the comparison instead.
    return lines.empty() ? std::string() : lines.back();
  }

  uint8_t beacon_type = 0, rovik_type = 0;
};

TEST_F(pair_distance, refusals_start_no_measurement) {
  identified(6, rovik_type);
  trobot_vodudoduz_parameters* asleep = identified(7, beacon_type);
  asleep->sleeping = true;
  identified(8, 48);
  struct refusal {
    const char* line;
    std::string answer;
  };
  // Device 5 is not registered, yet "5 5" is refused for equal addresses: that check comes before
  // the device list lookup.
  const refusal cases[] = {
      {"pairdist 5", "ERROR pairdist: usage: pairdist <tx_addr> <rx_addr>"},
      {"pairdist 5 5", "ERROR pairdist: tx and rx must be two DIFFERENT beacons"},
      {"pairdist 0 4", "ERROR pairdist: bad addresses \"0 4\" (need 1..254)"},
      {"pairdist 3 x", "ERROR pairdist: bad addresses \"3 x\" (need 1..254)"},
      {"pairdist 3 99", "ERROR pairdist: device 99 not in the device list (run \"status\")"},
      {"pairdist 6 4", "ERROR pairdist: device 6 is a mobile beacon (rovik) - pairdist measures STATIONARY beacons"},
      {"pairdist 3 7", "ERROR pairdist: device 7 is asleep - wake it first (\"wake\"), a sleeping beacon cannot sound"},
      {"pairdist 3 8", "ERROR pairdist: device 8 is not a stationary beacon (type=48)"},
  };
  for (const refusal& c : cases) EXPECT_EQ(run_answer(c.line), c.answer) << c.line;
  // Checked once after the loop, so a start by any of the cases fails it.
  EXPECT_FALSE(journal_has("PAIRDIST start"));
}

TEST_F(pair_distance, the_verdict_follows_when_the_receiver_heard_the_transmitter) {
  receiver_hears(4, 5120);
  // With the old file gone, one found after run() could only come from this command.
  std::filesystem::remove(result_file_path());
  run("pairdist 3 4");
  EXPECT_FALSE(std::filesystem::exists(result_file_path())) << "no answer before the measurement";
  EXPECT_EQ(run_answer("pairdist 3 4"),
            "ERROR pairdist: measurement 3->4 is still running - retry in a few seconds");
  // The refused repeat must not disturb the first measurement, whose verdict still arrives here
  // after one request.
  run_for(3);
  EXPECT_EQ(verdict(), "OK pairdist: 3->4 = 5.120 m (measured now)");
  EXPECT_TRUE(journal_has("PAIRDIST result: 3->4 = 5.120 m after 1 request(s)"));
}

TEST_F(pair_distance, a_receiver_that_hears_nothing_is_asked_for_5_s_then_given_up) {
  receiver_hears(4, 0);
  std::filesystem::remove(result_file_path());
  run("pairdist 3 4");
  // Ticks at 0 to 7 s outlast the 5 s of asking.
  run_for(8);
  EXPECT_EQ(verdict(), "PAIRDIST FAILED: no ultrasound signal measured between 3 and 4");
  bool no_signal = false;
  for (const auto& l : journal_lines())
    no_signal = no_signal || (l.rfind("PAIRDIST no signal: 3->4 after ", 0) == 0 && l.find(" request(s) in ") != std::string::npos);
  EXPECT_TRUE(no_signal);
  EXPECT_FALSE(journal_has("PAIRDIST no signal: 3->4 after 1 request(s)")) << "asked again while 5 s last";
}

TEST_F(pair_distance, distdump_of_an_empty_table) {
  main_range_matrix().clear();
  run("distdump");
  const auto lines = answer();
  // Stops the test before lines[5] could be read out of bounds.
  ASSERT_GE(lines.size(), 6u);
  EXPECT_EQ(lines[0], "DISTDUMP");
  EXPECT_EQ(lines[2], "modbus ring (MB_RQ_READ_LAST_US_RANGES), last processed -1.0 s ago:");
  EXPECT_EQ(lines[3], "  (nothing arrived - the ring is empty or was never processed)");
  // Only the start is compared, since the rest of the line carries a setting's value.
  EXPECT_EQ(lines[4].rfind("stream packet 0x0004 (us_table_from_stream=", 0), 0u);
  EXPECT_EQ(lines[5], "  (nothing arrived - no packet or the feed is off)");
}

}  // namespace
}  // namespace vz
