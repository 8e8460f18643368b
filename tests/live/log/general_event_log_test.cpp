// The modem's general events in a pack: the time diagnostics reach the log as their
// switches say; a deferral event updates the router read-back whatever its switch says;
// the other events act on the map window's lists.
#include <gtest/gtest.h>

#include "devices/records/robots_list.h"
#include "live/live_fixture.h"
#include "live/log/log_lines.h"
#include "live/log/tr_diag.h"
#include "support/qt_core_app.h"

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

// The modem's general events act on the map window's lists; without a device list they
// do nothing, and none of them writes a line to the file.
TEST_F(general_event_log, general_events_post_their_messages) {
  struct event_case {
    std::vector<uint8_t> payload;
    message_list list;
    std::string text;
    uint32_t colour;
  };
  const event_case cases[] = {
      {{2, 40, 0, 7, 3, 0, 0, 0}, message_list::info, "Super-map loading to n7: 40%.  Status=3", 0xFF0000},
      {{2, 100, 1, 7, 0, 0, 0, 0}, message_list::info, "Super-map successfully loaded to n7", 0xFF0000},
      {{3, 0, 0, 0, 0, 0, 0, 0}, message_list::left, "Map changed. Calibration was cleared.", 0x1158B8},
      {{5, 0, 0, 0, 0, 0, 0, 0}, message_list::left,
       "Another modem detected. Don't use multiple modems on the same radio channel.", 0x0000FF},
  };
  std::vector<uint8_t> p = cases[2].payload;
  p.resize(16);
  log_general_event(1.0, p.data(), 16);
  EXPECT_TRUE(map.messages.empty());  // no device list

  testsupport::qt_core_app();
  trobots_list devices;
  for (const event_case& c : cases) {
    SCOPED_TRACE(c.text);
    map.messages.clear();
    std::vector<uint8_t> payload = c.payload;
    payload.resize(16);
    log_general_event(1.0, payload.data(), 16);
    ASSERT_EQ(map.messages.size(), 1u);
    EXPECT_EQ(map.messages[0].list, c.list);
    EXPECT_EQ(map.messages[0].text, c.text);
    EXPECT_EQ(map.messages[0].colour, c.colour);
  }
  // The map change also tells the calibration window, once.
  EXPECT_EQ(map.calibration_notes, std::vector<std::string>{"Map changed. Calibration was cleared. /10"});
}

// Code 4 repaints the map and gives the main window the mobile beacons' rate from bytes 5
// and 6 (tenths of a hertz); an eight-byte event is enough. Nothing without a device list.
TEST_F(general_event_log, code_four_shows_the_mobile_beacon_rate) {
  const uint8_t four[8] = {4, 1, 2, 3, 4, 0x2C, 0x01, 0};  // 300: 30 Hz
  log_general_event(1.0, four, 8);
  EXPECT_TRUE(readouts.rovik_rates.empty());

  testsupport::qt_core_app();
  trobots_list devices;
  const int repaints = map.repaints;
  log_general_event(1.0, four, 8);
  ASSERT_EQ(readouts.rovik_rates.size(), 1u);
  EXPECT_DOUBLE_EQ(readouts.rovik_rates[0], 30.0);
  EXPECT_EQ(map.repaints, repaints + 1);
  EXPECT_TRUE(map.messages.empty());
}
