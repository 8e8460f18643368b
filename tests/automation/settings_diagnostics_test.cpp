// The diagnostics words a script reads the program's health with: the clock check against the
// modem's real-time stamps, the drawing counters, the reset button of the selected device and
// the time-reset timings window's last items. The parts they reach outside the automation
// area (the map window, the parameter panel, the timing window) stand in as hooks the test
// plugs; the local clock is the test's.
#include <gtest/gtest.h>

#include <cmath>

#include "automation/commands/command_hooks.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "devices/records/device_identity_texts.h"
#include "devices/records/robots_list.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_processor.h"
#include "live/stream/time_sync.h"
#include "live/trackers/device_health.h"
#include "tests/automation/radio_commands_fixture.h"
#include "wire/bytes.h"

namespace vz {
namespace {

// 2026-12-15 12:00 local, in days.
double g_days = 46371.5;

class settings_diagnostics : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    saved_hooks = device_command_hooks();
    saved_clocks = live_clocks();
    live_clocks().now_days = [] { return g_days; };
    time_sync().reset();
    clock_drift().reset();
    saved_mode = get_interface_mode();
    global_params& g = gparams();
    g.us_time_sync_max_ms = 50;
    g.us_time_sync_window_s = 10;
    g.time_sync_period_sec = 10;
  }
  void TearDown() override {
    set_interface_mode_value(saved_mode);
    time_sync().reset();
    clock_drift().reset();
    live_clocks() = saved_clocks;
    device_command_hooks() = saved_hooks;
    radio_commands_test::TearDown();
  }
  // Ten real-time positions one second apart, the modem's clock `offset` ms ahead of the PC
  // and gaining 1 ms a second (1000 ppm); the local clock stands at the last.
  void ten_positions(int64_t offset) {
    const int64_t pc0 = pc_clock_ms();
    for (int i = 0; i < 10; ++i) {
      g_days += 1.0 / 86400.0;
      time_sync().time_sync_sample(pc0 + (i + 1) * 1000 + offset + i, pc0 + (i + 1) * 1000);
    }
  }

  command_hooks saved_hooks;
  live_clock_hooks saved_clocks;
  int32_t saved_mode = 0;
};

TEST_F(settings_diagnostics, clockcheck_passes_only_a_fresh_offset_within_the_limit) {
  EXPECT_EQ(run_answer("clockcheck"),
            "FAIL clockcheck: no real-time position packet in the last 5 s (nothing to measure) status=\"no real-time "
            "sample yet\" blend_ms=none max_ms=50");

  const int64_t pc0 = pc_clock_ms();
  ten_positions(20);
  // The last sample: modem pc0 + 10000 + 29, PC pc0 + 10000; the offset the largest difference
  // of the window (5 s at a window setting of 10).
  const std::string facts = "clockcheck: last_ts=" + std::to_string(pc0 + 10029) + " pc_arrival=" +
                            std::to_string(pc0 + 10000) +
                            " raw_ms=29 offset_ms=29 rate_ppm=1000 rate_seg_n=10 rate_seg_span_ms=9000 syncs=0 "
                            "status=\"valid: offset +29 ms (window 5.0 s)\" blend_ms=none max_ms=50 window_s=10 "
                            "sync_period_s=10";
  EXPECT_EQ(run_answer("clockcheck"), "PASS " + facts);

  gparams().us_time_sync_max_ms = 28;
  const std::string over = run_answer("clockcheck");
  EXPECT_EQ(over.rfind("FAIL clockcheck: last_ts=", 0), 0u) << over;
  EXPECT_NE(over.find(" offset_ms=29 "), std::string::npos) << over;
  gparams().us_time_sync_max_ms = 50;

  // Five seconds and more without a sample: nothing to measure, whatever the last offset was.
  g_days += 6.0 / 86400.0;
  EXPECT_EQ(run_answer("clockcheck"),
            "FAIL clockcheck: no real-time position packet in the last 5 s (nothing to measure) status=\"stale: last "
            "sample 6.0 s ago\" blend_ms=none max_ms=50");
}

TEST_F(settings_diagnostics, clockcheck_fails_a_modem_clock_behind_the_pc_beyond_the_limit) {
  // The magnitude counts: a modem 80 ms behind is as far off as one 80 ms ahead.
  ten_positions(-89);
  const std::string answer = run_answer("clockcheck");
  EXPECT_EQ(answer.rfind("FAIL clockcheck: last_ts=", 0), 0u) << answer;
  EXPECT_NE(answer.find(" offset_ms=-80 "), std::string::npos) << answer;
}

TEST_F(settings_diagnostics, drawstats_reports_the_stream_counters_and_the_map_frames) {
  fusion_map_counters& c = fusion_counters();
  const fusion_map_counters saved = c;
  c.live = 120, c.invalid = 7, c.restored = 3, c.no_device = 2;
  const std::string t_ms = std::to_string(std::llround(g_days * 86400000.0));
  EXPECT_EQ(run_answer("drawstats"),
            "OK drawstats: t_ms=" + t_ms + " pos=120 nopos=7 filled=3 nodev=2 tr=0 trpaint=0")
      << "without a map window its frames are 0";
  device_command_hooks().map_frames = [] { return map_frame_counts{45, 40}; };
  EXPECT_EQ(run_answer("drawstats"),
            "OK drawstats: t_ms=" + t_ms + " pos=120 nopos=7 filled=3 nodev=2 tr=45 trpaint=40");
  c = saved;
}

TEST_F(settings_diagnostics, resetbtn_presses_the_panel_button_only_for_a_selected_device) {
  int presses = 0;
  device_command_hooks().press_reset_button = [&] { ++presses; };
  robots_list()->set_selected_device(nullptr);
  EXPECT_EQ(run_answer("resetbtn"), "ERROR resetbtn: nothing selected");
  EXPECT_EQ(presses, 0);

  trobot_vodudoduz_parameters* beacon = identified(3, 56);
  robots_list()->set_selected_device(beacon);
  EXPECT_EQ(run_answer("resetbtn"), "OK resetbtn: Reset pressed for " + device_display_name(beacon));
  EXPECT_EQ(presses, 1);

  // No parameter panel: nothing is pressed, and the answer does not say it was.
  device_command_hooks().press_reset_button = nullptr;
  EXPECT_EQ(run_answer("resetbtn"), "ERROR resetbtn: the parameter panel is not there");
}

// A modem NIA timing item as the modem packs it: the fields in the order printed, ten input
// packets (end in 100 us, length in 10 us), the rovik, the submap, three spare bytes.
std::vector<uint8_t> nia_item() {
  std::vector<uint8_t> b(98, 0);
  const uint32_t head[] = {62500, 21000, 2500};
  for (size_t i = 0; i < 3; ++i) tessaro::store_le<uint32_t>(b.data() + 4 * i, head[i]);
  b[12] = 4;
  const uint32_t rest[] = {40000, 41000, 9000, 1800, 700, 45000, 50000, 1200, 60000, 62500};
  for (size_t i = 0; i < 10; ++i) tessaro::store_le<uint32_t>(b.data() + 13 + 4 * i, rest[i]);
  tessaro::store_le<uint16_t>(b.data() + 53, 215);  // in0: ends 21.5 ms, 700 us long
  tessaro::store_le<uint16_t>(b.data() + 55, 70);
  tessaro::store_le<uint16_t>(b.data() + 57, 300);  // in1: no length, not printed
  tessaro::store_le<uint16_t>(b.data() + 61, 999);  // in2
  tessaro::store_le<uint16_t>(b.data() + 63, 5);
  b[93] = 17;
  b[94] = 2;
  return b;
}

std::vector<uint8_t> beacon_item() {
  std::vector<uint8_t> b(65, 0);
  const std::pair<size_t, uint32_t> fields[] = {{0, 62500},  {4, 2000},   {8, 9100},   {12, 30000}, {16, 30600},
                                                {20, 40000}, {24, 41000}, {45, 52000}, {49, 0},     {53, 55000},
                                                {57, 60000}, {61, 1200}};
  for (const auto& [at, v] : fields) tessaro::store_le<uint32_t>(b.data() + at, v);
  return b;
}

const char kNiaReport[] =
    "OK trtimings: modem NIA item age=1.5s tr_interval=62500 rx_first_slot=21000 rx_slot_len=2500 rx_num=4 "
    "pos_tx=40000..41000 tof=9000 calc=1800 rxReplyPktEval=700 free_slot=45000..50000 tr_pkt_size=1200 "
    "slot_before_tr=60000 full_cycle=62500 rovik=17 submap=2 in0=end21500us/len700us in2=end99900us/len50us";

TEST_F(settings_diagnostics, trtimings_opens_the_window_and_says_why_no_modem_item_is_there) {
  int opened = 0, closed = 0;
  tr_timing_items items;
  command_hooks& h = device_command_hooks();
  h.open_tr_timings = [&] { ++opened; };
  h.close_tr_timings = [&] { ++closed; };
  h.last_tr_timing_items = [&] { return items; };
  tvodudoduz_parameter_enum& mode = *d0->rows.protocol_on_uart_usb_output;
  mode.set_value(0);
  mode.modified = false;

  struct row {
    const char* name;
    int32_t interface_mode;
    int32_t serial_mode;
    bool modem_item, beacon_item;
    std::string answer;
  };
  const std::string note0 = " [modem serial mode index=0 modified=False]";
  const row rows[] = {
      {"user mode", 0, 0, false, false,
       "ERROR trtimings: window opened, but the interface mode is not admin (0) - process_log_record_nia_timings drops "
       "the modem NIA timing item outside the admin mode; send \"admin on\" first" + note0},
      {"admin, serial mode 0", 2, 0, false, false,
       "ERROR trtimings: window opened, admin mode on, but the modem serial output mode is 0, not 6 "
       "(Korvane+timings) - the modem emits the NIA timing item only in mode 6; send \"trtimings on\" first" + note0},
      {"admin, serial mode 6", 2, 6, false, false,
       "OK trtimings: window opened, admin mode on, modem serial mode 6 - no modem NIA timing item received yet, ask "
       "again in 2-3 s [modem serial mode index=6 modified=False]"},
      // An item that came is reported whatever the modes are now.
      {"modem item in user mode", 0, 0, true, false, kNiaReport + note0},
      {"both items", 2, 0, true, true,
       kNiaReport + std::string(" | beacon item age=0.2s tr_interval=62500 tr_2ms=2000 tof=9100 reply=30000..30600 "
                                "pos_rx=40000..41000 streaming=52000..0 free=55000..60000 tr_pkt=1200") +
           note0},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    set_interface_mode_value(r.interface_mode);
    mode.set_value(r.serial_mode);
    items = {};
    if (r.modem_item) items.modem = nia_item(), items.modem_age_s = 1.46;
    if (r.beacon_item) items.beacon = beacon_item(), items.beacon_age_s = 0.2;
    const int before = opened;
    EXPECT_EQ(run_answer("trtimings"), r.answer);
    EXPECT_EQ(opened, before + 1) << "the window opens whatever the answer";
  }
  EXPECT_EQ(closed, 0);
  EXPECT_EQ(run_answer("trtimings close"), "OK trtimings: window closed");
  EXPECT_EQ(closed, 1);
}

TEST_F(settings_diagnostics, trtimings_on_queues_the_serial_mode_its_report_then_shows) {
  device_command_hooks().open_tr_timings = [] {};
  set_interface_mode_value(2);
  EXPECT_EQ(run_answer("trtimings on"),
            "OK trtimings: modem serial output mode -> Korvane+timings (6) - write queued; then \"trtimings\" to read");
  EXPECT_EQ(run_answer("trtimings"),
            "OK trtimings: window opened, admin mode on, modem serial mode 6 - no modem NIA timing item received yet, "
            "ask again in 2-3 s [modem serial mode index=6 modified=True]");
}

}  // namespace
}  // namespace vz
