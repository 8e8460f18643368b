// The small diagnostic blocks against the simulated network: the debug write registers
// go out all sixteen at once; register, gyroscope and self-calibration answers reach the
// rows, the record and the windows; the gates of the self-calibration commands; and the
// position filter block that only newer lumetor-4 firmware has.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "devices/blocks/block_operations.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/ekf_block.h"
#include "devices/blocks/imu_block.h"
#include "devices/links/device_links.h"
#include "devices/links/live_link.h"
#include "devices/requests/network_requests.h"
#include "devices/requests/signal_dump_requests.h"
#include "devices/sim_request_fixture.h"
#include "support/fake_clock.h"
#include "tessaro.h"
#include "wire/registers.h"

using namespace vz;
using namespace tessaro::protocol;

namespace {

// The register log as the live data keeps it: the address and one register per line.
struct register_log_capture : live_stand_in {
  void debug_regs_log_write(const debug_regs& r, int32_t address) override {
    lines.push_back(std::to_string(address) + " " + std::to_string(r.floats[2]) + " " + std::to_string(r.words[7]));
  }
  std::vector<std::string> lines;
};

struct window_capture : block_windows {
  bool gyroscope_window_shown() override { return gyro_shown; }
  void gyroscope_samples(const int32_t* first, const int32_t*) override { samples.push_back(first[0]); }
  void orientation_angles(double r, double, double) override { angles.push_back(r); }
  void orientation_quaternion(double w, double, double, double) override { quaternions.push_back(w); }
  void autogain_result(const trobot_vodudoduz_parameters&, uint16_t word, bool ok) override {
    autogain.push_back({word, ok});
  }
  void signal_frame(const trobot_vodudoduz_parameters&, signal_kind kind, const uint8_t* samples, size_t length,
                    const ultrasound_rcv_data&) override {
    frames.push_back({kind, samples[0], length});
  }
  struct frame {
    signal_kind kind;
    uint8_t first;
    size_t length;
  };
  std::vector<frame> frames;
  bool gyro_shown = false;
  std::vector<int32_t> samples;
  std::vector<double> angles, quaternions;
  std::vector<std::pair<uint16_t, bool>> autogain;
};

}  // namespace

class diagnostic_blocks : public testsupport::sim_request_test {
 protected:
  void SetUp() override {
    sim_request_test::SetUp();
    modem_version_success();
    saved_ = block_windows_link();
    block_windows_link() = &windows;
    d = add(0, 43, 8, 47);  // device 0: a lumetor mobile beacon on the port
    d->version_known = true;  // its version answer came
    d->set_init_confirmed(true);
  }
  void TearDown() override {
    block_windows_link() = saved_;
    sim_request_test::TearDown();
  }
  std::vector<const devsim::request_info*> writes_to(uint16_t reg, size_t before) {
    writes_.clear();
    for (const auto& rq : sim.net.requests_since(before)) writes_.push_back(rq);
    std::vector<const devsim::request_info*> found;
    for (const auto& rq : writes_)
      if (rq.reg == reg && (rq.function & ~0x20) == 0x10) found.push_back(&rq);
    return found;
  }

  window_capture windows;
  trobot_vodudoduz_parameters* d = nullptr;

 private:
  block_windows* saved_ = nullptr;
  std::vector<devsim::request_info> writes_;
};

TEST_F(diagnostic_blocks, one_changed_write_register_sends_all_sixteen) {
  for (int i = 0; i < 8; ++i) {
    d->rows.write_float_regs[i]->set_value(i + 0.5);
    d->rows.write_int_regs[i]->set_value(100 + i);
  }
  d->rows.write_int_regs[5]->user_edit = true;
  d->rows.write_int_regs[5]->set_value(-7);
  d->rows.write_int_regs[5]->user_edit = false;
  const size_t before = sim.net.request_count();
  write_changed_blocks(*d);
  drain();
  const auto sent = writes_to(kRegDebug, before);
  ASSERT_EQ(sent.size(), 1u);
  const auto& data = sent[0]->data;
  ASSERT_GE(data.size(), 48u);
  for (int i = 0; i < 8; ++i) {
    float f;
    std::memcpy(&f, &data[size_t(4 * i)], 4);
    EXPECT_FLOAT_EQ(f, float(i + 0.5));
    const int16_t w = int16_t(data[size_t(32 + 2 * i)] | data[size_t(33 + 2 * i)] << 8);
    EXPECT_EQ(w, i == 5 ? -7 : 100 + i);
  }
  EXPECT_FALSE(d->rows.write_int_regs[5]->modified);
}

TEST_F(diagnostic_blocks, register_answers_fill_the_rows_and_log_only_for_the_selected_device) {
  register_log_capture log;
  testsupport::plugged<live_link> plug(device_links().live, log);
  struct log_case {
    bool selected, log_on;
    size_t lines;
  };
  for (const log_case c : {log_case{false, true, 0}, log_case{true, false, 0}, log_case{true, true, 1}}) {
    SCOPED_TRACE(std::to_string(c.selected) + " " + std::to_string(c.log_on));
    log.lines.clear();
    d->rows.save_debug_regs_log->set_value(c.log_on ? 1 : 0);
    list.set_selected_device(c.selected ? d : nullptr);
    debug_regs r{};
    r.floats[2] = 2.25f, r.words[7] = 77;
    apply_debug_registers_answer(*d, r);
    EXPECT_DOUBLE_EQ(d->rows.read_float_regs[2]->value(), 2.25);
    EXPECT_EQ(d->rows.read_int_regs[7]->value(), 77);
    ASSERT_EQ(log.lines.size(), c.lines);
    if (c.lines != 0) {
      EXPECT_EQ(log.lines[0], "0 2.250000 77");
    }
  }
}

TEST_F(diagnostic_blocks, the_bootloader_status_word_is_unknown_until_answered) {
  EXPECT_EQ(d->bootloader_status_word, -1);
  ASSERT_TRUE(read_bootloader_status(*d, false));
  drain();
  EXPECT_NE(d->bootloader_status_word, -1);
}

TEST_F(diagnostic_blocks, the_gyroscope_is_read_only_while_its_window_shows) {
  EXPECT_FALSE(read_gyroscope(*d));
  EXPECT_EQ(get_async_queue()->count(), 0);
  windows.gyro_shown = true;
  ASSERT_TRUE(read_gyroscope(*d));
  drain();
  EXPECT_EQ(windows.samples.size(), 1u);
  EXPECT_EQ(windows.angles.size() + windows.quaternions.size(), 1u);
  // An answer whose fourth orientation value is 12345 turns the view by angles.
  gyroscope_data g{};
  g.value12 = 450, g.values14[2] = 12345;
  apply_gyroscope_answer(*d, g);
  ASSERT_FALSE(windows.angles.empty());
  EXPECT_DOUBLE_EQ(windows.angles.back(), 45.0);
}

// Firmware 5.37 takes no self-calibration commands but the automatic gain's; a failed
// gain write keeps the word and still tells the window.
TEST_F(diagnostic_blocks, self_calibration_commands_by_firmware) {
  d->type_code = 42;
  d->firmware_major = 5, d->firmware_minor = 37;
  EXPECT_FALSE(read_selfcal_state(*d));
  EXPECT_FALSE(send_selfcal_command(*d, 3, 100, 1));
  EXPECT_FALSE(send_selfcal_command_5(*d, 1, 200));
  const size_t before = sim.net.request_count();
  ASSERT_TRUE(send_autogain_value(*d, 1234));
  drain();
  EXPECT_EQ(writes_to(kRegUltrasoundSelfcal, before).size(), 1u);
  EXPECT_EQ(d->selfcal_word, 1234);
  ASSERT_EQ(windows.autogain.size(), 1u);
  EXPECT_TRUE(windows.autogain[0].second);

  ultrasound_ampl_selfcal_cmd failed{};
  failed.command = 30, failed.cmd5_30_word = 999;
  apply_selfcal_command_answer(*d, failed, false);
  EXPECT_EQ(d->selfcal_word, 1234);
  ASSERT_EQ(windows.autogain.size(), 2u);
  EXPECT_FALSE(windows.autogain[1].second);
}

TEST_F(diagnostic_blocks, the_position_filter_block_needs_newer_lumetor_4_firmware) {
  struct ekf_case {
    int32_t build_number;  // (major*100 + minor)*10 + build
    int32_t modem_number;
    bool available;
  };
  const ekf_case cases[] = {{8466, 8470, false}, {8467, 8429, true}, {8467, 8428, false}};
  trobot_vodudoduz_parameters& modem = *list.device(0);
  trobot_vodudoduz_parameters& rovik = *add(5, 57);
  modem.type_code = 48;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.build_number);
    rovik.firmware_major = uint8_t(c.build_number / 1000), rovik.firmware_minor = uint8_t(c.build_number / 10 % 100);
    rovik.firmware_build = c.build_number % 10;
    modem.firmware_major = uint8_t(c.modem_number / 1000), modem.firmware_minor = uint8_t(c.modem_number / 10 % 100);
    modem.firmware_build = c.modem_number % 10;
    EXPECT_EQ(ekf_block_available(rovik), c.available);
    rovik.ekf_read = false;
    const size_t before = sim.net.request_count();
    read_ekf_params(rovik);
    drain();
    bool asked = false;
    for (const auto& rq : sim.net.requests_since(before)) asked |= rq.reg == kRegFilter;
    EXPECT_EQ(asked, c.available);
    EXPECT_TRUE(rovik.ekf_read);  // read, or not applicable: nothing left to ask
    update_ekf_rows_state(rovik);
    EXPECT_EQ(rovik.rows.predict_max_cycles->not_applicable, !c.available);
  }
}

TEST_F(diagnostic_blocks, preset_fusion_profiles_lock_the_tuning_rows) {
  for (int profile : {2, 3}) {
    d->rows.imu_fusion_profile->set_value(profile);
    update_fusion_rows_state(*d, false);
    EXPECT_EQ(d->rows.decay_rate_of_drift_toward_zero->read_only, profile < 3);
    EXPECT_EQ(d->rows.kp_tilt_correction->read_only, profile < 3);
  }
  d->rows.imu_fusion_profile->set_value(1);
  update_fusion_rows_state(*d, true);  // seen in the position stream
  EXPECT_FALSE(d->rows.kp_tilt_correction->read_only);
  EXPECT_TRUE(d->rows.decay_rate_of_drift_toward_zero->read_only);
}

// A system profile change on a device without a default-settings template asks for its
// blocks again instead.
TEST_F(diagnostic_blocks, a_profile_change_without_a_template_rereads_the_blocks) {
  trobot_vodudoduz_parameters& tx = *add(6, 36);
  tx.variant = 0;
  tx.mark_identification_read();
  tx.rows.system_profile->user_edit = true;
  tx.rows.system_profile->set_modified(true);
  tx.rows.system_profile->user_edit = false;
  tx.rows.system_profile->mark_for_write();
  write_changed_blocks(tx);
  EXPECT_FALSE(tx.ultrasound_read);
  EXPECT_FALSE(tx.control_read);
}

// The listener window shows every second dump: only those reach it.
TEST_F(diagnostic_blocks, signal_dumps_reach_the_windows_that_show_them) {
  auto* beacon = add(3, 30);
  for (uint16_t p = 0; p < 8; ++p)
    sim.net.device(3)->registers().set_dump_page(uint16_t(0x2505 | p << 4), std::vector<uint8_t>(130, 2));
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(beacon->request<trobot_async_ultrasound_listener_data_read>().start_channel(1));
    drain();
  }
  ASSERT_EQ(windows.frames.size(), 2u);
  for (const auto& f : windows.frames) {
    EXPECT_EQ(f.kind, block_windows::signal_kind::listener);
    EXPECT_EQ(f.first, 2);
    EXPECT_EQ(f.length, 1500u);
  }
}

// A device that refuses its self-calibration state is asked again after 1, 2, 4 … up to
// 32 s, not on every beat; the journal says so once per run of refusals, and an answer
// ends the wait.
TEST_F(diagnostic_blocks, a_refused_self_calibration_state_is_asked_again_after_a_doubling_wait) {
  testsupport::fake_clock clock;
  d->type_code = 22;  // a beacon of the generation that has the amplifier's state
  auto reads_since = [&](size_t before) {
    size_t n = 0;
    for (const auto& rq : sim.net.requests_since(before))
      if (rq.reg == kRegUltrasoundSelfcal && (rq.function & ~0x20) == 0x03) ++n;
    return n;
  };
  auto refusal_lines = [&] {
    return std::count_if(journal.begin(), journal.end(), [](const std::string& l) {
      return l.find("Self-calibration state of device 0 not given") != std::string::npos;
    });
  };
  // The beat asks every 100 ms for 70 s; each read is up to 3 tries.
  auto beats = [&](double seconds, std::vector<double>* asked_at) {
    const double end = clock.now() + seconds;
    for (; clock.now() < end; clock.advance(0.1)) {
      const size_t before = sim.net.request_count();
      read_selfcal_state(*d);
      drain();
      if (asked_at && reads_since(before) > 0) asked_at->push_back(clock.now());
    }
  };
  const double start = clock.now();
  sim.net.inject(devsim::fault::exception, 100000, 2);
  std::vector<double> asked_at;
  beats(70.0, &asked_at);
  // The first beat asks; each next ask comes on the first beat after the wait.
  const double waits[] = {1, 2, 4, 8, 16, 32};
  ASSERT_EQ(asked_at.size(), std::size(waits) + 1);
  EXPECT_NEAR(asked_at[0], start, 0.01);
  for (size_t i = 0; i < std::size(waits); ++i) EXPECT_NEAR(asked_at[i + 1] - asked_at[i], waits[i] + 0.05, 0.06) << i;
  EXPECT_EQ(refusal_lines(), 1);
  EXPECT_FALSE(d->selfcal_read);

  // The device answers at last: read, and no wait left for the next refusal's run.
  sim.net.clear_faults();
  beats(32.1, nullptr);
  EXPECT_TRUE(d->selfcal_read);
  EXPECT_EQ(d->request<trobot_async_read_us_ampl_selfcal_state>().refusals.wait(), 0.0);
  sim.net.inject(devsim::fault::exception, 100000, 2);
  d->selfcal_read = false;
  beats(0.5, nullptr);
  EXPECT_EQ(d->request<trobot_async_read_us_ampl_selfcal_state>().refusals.wait(), refusal_backoff::kFirstWait);
  EXPECT_EQ(refusal_lines(), 2);
}
