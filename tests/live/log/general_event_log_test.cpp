// The modem's general events in a pack: the time diagnostics reach the log as their
// switches say; a deferral event updates the router read-back whatever its switch says.
#include <gtest/gtest.h>

#include "live/live_fixture.h"
#include "live/log/log_lines.h"
#include "live/log/tr_diag.h"

using namespace vz;
using namespace livetest;

namespace {

class general_event_log : public live_test {
 protected:
  // The lines the logged records make (records that make none are left out).
  std::vector<std::string> lines() const {
    std::vector<std::string> out;
    for (const log_record& r : log.records) {
      log_item it;
      if (build_log_item(r, log_line_context{}, it)) out.push_back(it.fields[3] + "," + it.fields[4]);
    }
    return out;
  }
  const std::vector<uint8_t> timing = {6, 1, 0, 2, 0, 3, 0, 4, 0, 5, 0, 0, 0, 6, 7, 0};
  const std::vector<uint8_t> deferral = {7, 2, 9, 0, 0, 0, 0, 0, 255, 3, 0xF4, 0x01, 40, 3, 1, 0};
};

}  // namespace

TEST_F(general_event_log, time_diagnostics_follow_their_switches) {
  struct row {
    bool timing_on, defer_on;
    std::vector<std::string> lines;
  };
  for (const row& r : {row{true, true, {"6,wait_us=1", "7,cause=0x02"}}, row{false, true, {"7,cause=0x02"}},
                       row{true, false, {"6,wait_us=1"}}, row{false, false, {}}}) {
    log.records.clear();
    tr_defer_readback_clear();
    gparams().log_modem_time_diag = r.timing_on;
    gparams().log_modem_tr_defer = r.defer_on;
    log_general_event(46000.5, timing.data(), int(timing.size()));
    log_general_event(46000.5, deferral.data(), int(deferral.size()));
    EXPECT_EQ(lines(), r.lines) << r.timing_on << r.defer_on;
    const tr_defer_readback rb = tr_defer_readback_get();
    EXPECT_TRUE(rb.present);
    EXPECT_EQ(rb.event_time, 46000.5);
    EXPECT_EQ(rb.ext_rq_us_delay_ms, 500);
    EXPECT_EQ(rb.exchange_timeout_ms_500k, 40);
    EXPECT_EQ(rb.lost_retry_max, 3);
    EXPECT_EQ(rb.wake_burst_tr_keep, 1);
  }
}

TEST_F(general_event_log, short_or_foreign_payloads_log_nothing_and_leave_the_read_back) {
  log_general_event(46000.5, timing.data(), 15);
  log_general_event(46000.5, deferral.data(), 15);
  const uint8_t nine[10] = {9, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  log_general_event(46000.5, nine, 10);
  const uint8_t four[8] = {4, 1, 2, 3, 4, 5, 6, 7};
  log_general_event(46000.5, four, 8);  // constructed for its action, never written
  EXPECT_TRUE(lines().empty());
  EXPECT_FALSE(tr_defer_readback_get().present);
}
