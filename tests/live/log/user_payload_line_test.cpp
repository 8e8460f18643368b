// A user payload record goes to the CSV log as line 43: the sender's address, then the
// record's bytes, never more than the area holds.
#include <gtest/gtest.h>

#include "live/live_links.h"
#include "tests/live/log/captured_log.h"
#include "live/log/log_lines.h"
#include "live/log/loggers.h"

using namespace vz;

namespace {

using testsupport::captured_log;

TEST(user_payload_line, a_record_is_written_as_line_43_within_its_area) {
  captured_log log;
  live_log_cache* saved = live_links().log;
  live_links().log = &log;
  const uint8_t area[6] = {9, 4, 0x01, 0x30, 200, 7};
  log_user_payload(46000.5, 9, area, 6, 2, 4);
  log_user_payload(46000.5, 9, area, 6, 2, 50);  // longer than the area: cut at its end
  log_user_payload(46000.5, 9, area, 6, 6, 1);   // starts past the area: nothing
  live_links().log = saved;
  ASSERT_EQ(log.records.size(), 2u);
  for (const log_record& r : log.records) {
    log_item it;
    ASSERT_TRUE(build_log_item(r, log_line_context{}, it));
    const std::string line = it.csv_line();
    EXPECT_EQ(line.substr(line.find(",43,")), ",43,9,1,48,200,7") << line;
  }
}

}  // namespace
