// The self-calibration window's model on the device model, against a simulated beacon
// behind the modem: its start, save, erase and limit commands go through the record's
// request, the queue and the library to the device; the device's confirmations and the
// states the polling reads come back through the device code's links to the window.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/blocks/debug_block.h"
#include "devices/blocks/network_fixture.h"
#include "devices/blocks/system_profile.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "diagnostics/selfcal/selfcal_device_links.h"
#include "diagnostics/selfcal/selfcal_window.h"
#include "tests/diagnostics/selfcal/selfcal_fakes.h"
#include "tools/devsim/device_registers.h"
#include "tools/devsim/sim_device.h"

using namespace vz;
using testsupport::stage_report;

namespace {
constexpr uint8_t kBeacon = 21;
constexpr uint8_t kOtherBeacon = 22;
constexpr uint16_t kSelfcalRegister = 0x1203;
constexpr uint8_t kStationaryBeacon = 22;
}  // namespace

class selfcal_sim : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    saved_answers_ = block_windows_link();
    block_windows_link() = &answers;
    asks.listen(device_events());
    saved_links_ = selfcal_links();
    selfcal_links() = {&devices, &bench};
    view.model = &window;
    beacon = confirmed(kBeacon, kStationaryBeacon);
    other = confirmed(kOtherBeacon, kStationaryBeacon);
    list.set_selected_device(beacon);
  }
  void TearDown() override {
    block_windows_link() = saved_answers_;
    selfcal_links() = saved_links_;
    network_test::TearDown();
  }
  devsim::device_registers& device() { return sim.net.device(kBeacon)->registers(); }
  std::vector<uint8_t> device_state() { return sim.net.device(kBeacon)->get_register(kSelfcalRegister); }
  // The command writes the device saw since a request count.
  std::vector<std::vector<uint8_t>> commands_since(size_t since) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& rq : seen(kSelfcalRegister, since))
      if ((rq.function & ~0x20) == 0x10)
        out.push_back(std::vector<uint8_t>(rq.data.begin(), rq.data.begin() + std::min<size_t>(rq.data.size(), 10)));
    return out;
  }
  // One polling turn's state read, when the polling would read it.
  bool poll_turn() {
    if (beacon->selfcal_read && !device_events().selfcal_poll_wanted.any_of(kBeacon)) return false;
    EXPECT_TRUE(read_selfcal_state(*beacon));
    drain();
    return true;
  }

  testsupport::fake_selfcal_view view;
  selfcal_window window{view};
  selfcal_record_devices devices;
  testsupport::bench_capture bench;
  selfcal_block_windows answers{window};
  selfcal_follows_devices asks{window};
  trobot_vodudoduz_parameters* beacon = nullptr;
  trobot_vodudoduz_parameters* other = nullptr;

 private:
  block_windows* saved_answers_ = nullptr;
  selfcal_link_set saved_links_;
};

TEST_F(selfcal_sim, a_calibration_runs_on_the_device_to_the_end_and_is_saved) {
  ASSERT_TRUE(poll_turn());  // the state is read once at first
  EXPECT_FALSE(poll_turn());
  window.open_window(0);
  EXPECT_EQ(view.caption, "Ultrasound amplifier self-calibration: N21");
  view.threshold_value = 300;
  view.mask = 0x0B;
  const size_t before = sim.net.request_count();
  window.start_click();
  drain();
  EXPECT_EQ(commands_since(before), (std::vector<std::vector<uint8_t>>{{1, 0x2C, 0x01, 0x0B, 0, 0, 0, 0, 0, 0}}));
  EXPECT_TRUE(window.accepted);  // the device confirmed the start

  // The polling now reads the state on every turn; the device calibrates a combination
  // per read until all 31 are done.
  int turns = 0;
  while (poll_turn() && turns < 40) ++turns;
  EXPECT_EQ(turns, 31);
  EXPECT_FALSE(device().selfcal_running());
  EXPECT_EQ(view.progress_text, "Finished");
  EXPECT_TRUE(window.finished);
  for (int i = 0; i < 31; ++i) {
    const int32_t limit = devsim::device_registers::selfcal_found_limit(300, size_t(i)) * 50;
    EXPECT_EQ(view.labels[size_t(i)], (combination_caption{combination_text(i) + ":" + std::to_string(limit), true}))
        << i;
  }
  EXPECT_EQ(beacon->selfcal_state, window.selfcal_state);  // the record keeps the same state

  const size_t save_at = sim.net.request_count();
  window.save_click();
  drain();
  EXPECT_EQ(commands_since(save_at), (std::vector<std::vector<uint8_t>>{{3, 0x2C, 0x01, 0x0B, 0, 0, 0, 0, 0, 0}}));
  const std::vector<uint8_t> state = device_state();
  EXPECT_EQ(device().selfcal_saved(), std::vector<uint8_t>(state.begin() + 1, state.begin() + 32));
  EXPECT_EQ(boxes, std::vector<std::string>{"Self calibration saved"});
  EXPECT_TRUE(window.saved);
}

TEST_F(selfcal_sim, an_erase_puts_the_defaults_back_and_the_state_is_read_again) {
  window.open_window(0);
  window.start_click();
  drain();
  while (poll_turn()) {
  }
  ASSERT_TRUE(window.finished);
  const size_t before = sim.net.request_count();
  window.erase_click();
  drain();
  ASSERT_EQ(commands_since(before).size(), 1u);
  EXPECT_EQ(commands_since(before)[0][0], 4);
  EXPECT_FALSE(beacon->selfcal_read);  // the confirmation asks the polling for the state
  ASSERT_TRUE(poll_turn());
  EXPECT_FALSE(poll_turn());
  for (int i = 0; i < 31; ++i)
    EXPECT_EQ(view.labels[size_t(i)], (combination_caption{combination_text(i) + ":4000", false})) << i;
}

TEST_F(selfcal_sim, limit_edits_reach_the_device_and_the_amplifier_limit_row_follows_them) {
  struct edit_case {
    int32_t index;
    int32_t typed;
    uint8_t device_byte;  // what the device holds for the combination afterwards
  };
  const edit_case cases[] = {{0, 1500, 30}, {30, 2049, 40}, {12, 50, 1}, {12, 4000, 80}};
  window.open_window(0);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.index);
    window.limit_label_click(c.index);
    view.editor_value = c.typed;
    const size_t before = sim.net.request_count();
    window.commit_limit_edit();
    drain();
    const auto sent = commands_since(before);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0][0], 5);
    EXPECT_EQ(sent[0][1], c.index);
    EXPECT_EQ(sent[0][2] | sent[0][3] << 8, c.typed);
    EXPECT_EQ(device_state()[size_t(1 + c.index)], c.device_byte);
    EXPECT_EQ(window.selfcal_state[size_t(1 + c.index)], c.device_byte);
  }

  // Each confirmed edit has the state read again, so that the record holds what the
  // device holds; the row follows the limit stored for the sensors the beacon uses now.
  ASSERT_TRUE(poll_turn());
  EXPECT_FALSE(poll_turn());
  EXPECT_EQ(beacon->selfcal_state[1], 30);
  beacon->us_sensor = {};
  beacon->us_sensor[1] = beacon->us_sensor[6] = 1;  // RX1 alone, in the normal and the submap set
  window.follow_timer_tick();
  ASSERT_NE(beacon->rows.amplifier_limitation_calibrated, nullptr);
  EXPECT_EQ(beacon->rows.amplifier_limitation_calibrated->limit, 1500);
  beacon->us_sensor = {};
  for (size_t n = 1; n <= 10; ++n) beacon->us_sensor[n] = 1;  // all five
  window.follow_timer_tick();
  EXPECT_EQ(beacon->rows.amplifier_limitation_calibrated->limit, 2000);
}

TEST_F(selfcal_sim, another_devices_state_does_not_reach_the_window) {
  window.open_window(0);
  std::vector<uint8_t> foreign(34, 10);
  sim.net.device(kOtherBeacon)->set_register(kSelfcalRegister, foreign);
  ASSERT_TRUE(read_selfcal_state(*other));
  drain();
  EXPECT_EQ(other->selfcal_state[1], 10);
  EXPECT_NE(window.selfcal_state[1], 10);
  EXPECT_EQ(view.labels[0].text, "RX1:0");  // the selected beacon's never-read state
}

TEST_F(selfcal_sim, old_firmware_takes_no_command_and_the_start_times_out) {
  beacon->firmware_major = 5, beacon->firmware_minor = 37;
  window.open_window(0);
  const size_t before = sim.net.request_count();
  window.start_click();
  window.save_click();
  window.erase_click();
  drain();
  EXPECT_TRUE(commands_since(before).empty());
  EXPECT_TRUE(window.running);
  EXPECT_FALSE(window.accepted);
  for (int tick = 0; tick < 4; ++tick) window.progress_timer_tick();
  EXPECT_FALSE(window.running);
}

TEST_F(selfcal_sim, a_bench_run_starts_at_once_and_reports_a_saved_calibration_on_close) {
  window.open_window(1);
  drain();
  while (poll_turn()) {
  }
  drain();  // the save the finish sent
  EXPECT_FALSE(view.visible);
  EXPECT_EQ(bench.reports, (std::vector<stage_report>{{0, true, true}}));
  EXPECT_FALSE(device().selfcal_saved().empty());
  EXPECT_TRUE(boxes.empty());
}

TEST_F(selfcal_sim, selecting_a_device_shows_its_stored_state) {
  window.open_window(0);
  other->selfcal_state[1] = 12;
  list.set_selected_device(other);
  EXPECT_EQ(view.caption, "Ultrasound amplifier self-calibration: N22");
  EXPECT_EQ(view.labels[0], (combination_caption{"RX1:600", true}));
}
