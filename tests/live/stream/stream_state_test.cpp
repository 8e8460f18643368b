// The modem stream state from the RHU's telemetry, the hears time and what pauses it.
#include <gtest/gtest.h>

#include "live/live_fixture.h"
#include "live/stream/stream_state.h"

using namespace vz;
using namespace livetest;

namespace {

struct fake_inputs : stream_state_inputs {
  bool oscilloscope_hold() override { return hold; }
  bool fw_update_busy() override { return busy; }
  bool fw_port_hold_active() override { return false; }
  int32_t fw_flash_indicator_state() override { return 0; }
  bool fw_held_port_is_rovik_or_modem() override { return false; }
  double idle_mark() override { return idle; }
  bool hold = false, busy = false;
  double idle = 0;
};

class stream_state_test : public live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    status.inputs = &inputs;
  }
  rhu_telemetry telemetry(uint8_t hears) {
    rhu_telemetry r{};
    r.radio_rx_per_s = hears;
    return r;
  }
  fake_inputs inputs;
  modem_stream_status status;
};

}  // namespace

TEST_F(stream_state_test, states_from_the_telemetry_and_what_holds_the_stream) {
  using h = modem_stream_hearing;
  struct row {
    const char* name;
    int source;
    bool telemetry;      // telemetry arrived 20 s ago (first hear as old)
    bool hears_recent;   // a relayed record 1 s ago
    bool hold, busy;
    double idle_ms_ago;  // 0 = no idle mark
    h state;
  } rows[] = {
      {"nothing", 1, false, false, false, false, 0, h::silent},
      {"hears", 1, true, true, false, false, 0, h::hears},
      {"no awake beacon", 1, true, false, false, false, 0, h::idle},
      {"beacon just awake", 1, true, false, false, false, 1000, h::listening},
      {"beacon long awake", 1, true, false, false, false, 10000, h::hears_nothing},
      {"oscilloscope", 1, true, false, true, false, 10000, h::paused},
      {"firmware, hears nothing", 1, true, false, false, true, 10000, h::firmware},
      {"firmware, silent", 1, false, false, false, true, 0, h::firmware},
      {"firmware, hears", 1, true, true, false, true, 0, h::hears},
      {"source 0, hears flag", 0, true, false, true, true, 0, h::hears},
      {"source 0, no flag", 0, false, false, true, true, 0, h::silent},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    status = modem_stream_status{};
    status.inputs = &inputs;
    gparams().rhu_hears_source = r.source;
    inputs.hold = r.hold;
    inputs.busy = r.busy;
    const double start = stepped_clock::days();
    if (r.telemetry) status.take_rhu_telemetry(telemetry(r.source == 0 ? 3 : 0));
    advance_ms(20000);
    if (r.telemetry) status.telemetry_time = stepped_clock::days();  // heard again just now
    if (r.hears_recent) {
      advance_ms(-1000);
      status.note_rhu_hears();
      advance_ms(1000);
    }
    inputs.idle = r.idle_ms_ago > 0 ? stepped_clock::days() - r.idle_ms_ago / 86400000.0 : 0;
    EXPECT_EQ(status.modem_stream_state(), r.state);
    stepped_clock::days() = start;
  }
}

TEST_F(stream_state_test, the_first_hear_restarts_after_a_silence_longer_than_the_window) {
  status.take_rhu_telemetry(telemetry(0));
  const double first = status.first_hear_time;
  advance_ms(5000);
  status.take_rhu_telemetry(telemetry(0));
  EXPECT_DOUBLE_EQ(status.first_hear_time, first);
  advance_ms(20001);  // window: twice rhu_silence_ms with rhu_hears_steady
  status.take_rhu_telemetry(telemetry(0));
  EXPECT_GT(status.first_hear_time, first);
}

TEST_F(stream_state_test, the_tr_cycle_comes_from_own_fixes_while_fresh_else_from_the_frames) {
  EXPECT_EQ(tr_cycle_text(), "");
  // Frames 40 ms apart in the time sync.
  int64_t a = pc_clock_ms();
  for (int i = 0; i < 5; ++i, a += 40) time_sync().time_sync_sample(a, a);
  EXPECT_EQ(tr_cycle_text(), "TR cycle 40 ms");
  // Own fixes 50 ms apart: their grid wins while fresh.
  for (int i = 0; i < 6; ++i) {
    std::vector<uint8_t> p(47, 0);
    p[0] = 0xFF, p[1] = 'G', p[2] = 0x8A;
    p[5] = 3;
    const int64_t stamp = 10000 + 50 * i;
    std::memcpy(p.data() + 6, &stamp, 8);
    fix_rates().own_fix_account(p.data(), int(p.size()));
  }
  EXPECT_EQ(tr_cycle_text(), "TR cycle 50 ms");
  advance_ms(2001);
  EXPECT_EQ(tr_cycle_text(), "TR cycle 40 ms");  // the sync is valid for 5 s
  advance_ms(3000);
  EXPECT_EQ(tr_cycle_text(), "");
}
