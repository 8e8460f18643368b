// A real-time player's point goes to the CSV log as line 44 with its address, the second
// source mark and the position in metres.
#include <gtest/gtest.h>

#include "live/live_links.h"
#include "tests/live/log/captured_log.h"
#include "live/log/log_lines.h"
#include "live/log/loggers.h"

using namespace vz;

namespace {

using testsupport::captured_log;

TEST(rtp_rovik_line, a_player_point_is_written_as_line_44) {
  captured_log log;
  live_log_cache* saved = live_links().log;
  live_links().log = &log;
  log_rtp_rovik(46000.5, 23, 0x400, 1.25, -2.5, 0.1234);
  log_rtp_rovik(46000.5, 24, 0, 0, 0, 0);
  live_links().log = saved;
  ASSERT_EQ(log.records.size(), 2u);
  log_item it;
  ASSERT_TRUE(build_log_item(log.records[0], log_line_context{}, it));
  const std::string line = it.csv_line();
  EXPECT_NE(line.find(",44,23,1,1.250,-2.500,0.123"), std::string::npos) << line;
  ASSERT_TRUE(build_log_item(log.records[1], log_line_context{}, it));
  EXPECT_NE(it.csv_line().find(",44,24,0,0.000,0.000,0.000"), std::string::npos) << it.csv_line();

  log_record short_record = log.records[0];
  short_record.data.resize(8);  // a truncated record writes nothing
  EXPECT_FALSE(build_log_item(short_record, log_line_context{}, it));
}

}  // namespace
