// The on-device recorder: the snapshot the station derives from the read-backs, the rows
// and the positions, its texts, and the control actions run against a simulated mobile
// beacon whose IMU block carries the configuration word.
#include <gtest/gtest.h>

#include <cstring>

#include "base/util/text_format.h"
#include "live/trackers/recorder.h"
#include "live/live_fixture.h"
#include "tessaro/kv_fixture.h"
#include "wire/bytes.h"

using namespace vz;

namespace {

// recorder() is one object shared by the whole program. It is reset before and after each test, or
// the switches, rows and pending writes of one test would show up in the next.
class recorder_test : public livetest::live_test {
 protected:
  void SetUp() override {
    live_test::SetUp();
    recorder().reset();
  }
  void TearDown() override {
    recorder().reset();
    live_test::TearDown();
  }
  device_recorder& rec = recorder();
};

TEST_F(recorder_test, addresses_outside_0_to_255_change_nothing) {
  for (int32_t a : {256, -1}) {
    // Both calls would change the state of a valid device. For these addresses the status only
    // repeats the address, stays unknown, and no device becomes the last active one.
    rec.note_switch_readback(a, true, true, false, false);
    rec.set_state(a, kRecRecording);
    const recorder_status s = rec.get_status(a);
    EXPECT_EQ(s.address, a);
    EXPECT_EQ(s.state, kRecUnknown);
    EXPECT_FALSE(s.switch_read);
  }
  EXPECT_EQ(rec.last_active_device(), -1);
}

TEST_F(recorder_test, the_defaults_give_a_ring_of_87_3_s_of_which_81_3_s_are_usable) {
  // The flags after the address are, in order: switch on, manual, stop, drain.
  rec.note_switch_readback(9, true, false, false, false);
  const recorder_status s = rec.get_status(9);
  // 87.3 s matches 24000 rows at 275 a second; the usable part is 6 s less.
  EXPECT_EQ(float_to_text(s.ring_seconds, 1, false), "87.3");
  EXPECT_EQ(float_to_text(s.usable_seconds, 1, false), "81.3");
  EXPECT_EQ(s.state, kRecRecording);
  EXPECT_EQ(recorder_button_texts(s, nullptr), (std::array<std::string, 3>{"READY", "~  81s left", "~ 81s/roll"}));
  // A measured IMU period of 2 ms: 525 rows a second.
  rec.note_imu_period(9, 2);
  EXPECT_NEAR(rec.get_status(9).ring_seconds, 24000.0 / 525.0, 1e-4);
  EXPECT_EQ(rec.last_active_device(), 9);
}

TEST_F(recorder_test, a_roll_ends_only_on_a_position_more_than_the_quiet_time_after_the_last_motion) {
  rec.note_switch_readback(9, true, false, false, false);
  for (int i = 0; i < 10; ++i) {
    rec.note_position(9, 0.5 * i, 0);
    advance_ms(100);
  }
  EXPECT_TRUE(rec.get_status(9).rolling);
  // The last motion is noted at 900 ms and the fortieth still position at 4900 ms, exactly 4000 ms
  // later, which does not end the roll yet. The clock reaching 5000 ms does not end it either; the
  // position noted at that time does.
  for (int i = 0; i < 40; ++i) {  // standing still for 4 s
    rec.note_position(9, 4.5, 0);
    advance_ms(100);
  }
  EXPECT_TRUE(rec.get_status(9).rolling);
  rec.note_position(9, 4.5, 0);
  const recorder_status s = rec.get_status(9);
  EXPECT_FALSE(s.rolling);
  EXPECT_EQ(recorder_button_texts(s, nullptr)[0], "READY");
}

TEST_F(recorder_test, drains_end_by_the_gap_in_auto_mode_and_only_by_the_end_marker_in_manual_mode) {
  for (bool manual : {false, true}) {
    SCOPED_TRACE(manual);
    rec.reset();
    rec.note_switch_readback(9, true, manual, manual, manual);
    // The rows come at 0 to 490 ms and the clock stops at 500, which is why adding 1490 below
    // makes 1500 ms since the last row.
    for (int i = 0; i < 50; ++i) {
      rec.note_drained_row(9, 3);
      advance_ms(10);
    }
    EXPECT_EQ(rec.get_status(9).state, kRecDraining);
    // Fifty rows in half a second read as 50 and not as 100: the rate is not scaled up while the
    // drain is young.
    EXPECT_EQ(rec.get_status(9).rate, 50.0f);
    advance_ms(1490);  // 1500 ms after the last row
    EXPECT_EQ(rec.get_status(9).state, kRecDraining);
    advance_ms(1);
    // One millisecond past the gap, automatic mode closes the drain with its 50 rows and records
    // again. Manual mode still drains and has no total yet, because a pause in the rows does not
    // prove that the device has sent all of them.
    const recorder_status s = rec.get_status(9);
    EXPECT_EQ(s.state, manual ? kRecDraining : kRecRecording);
    EXPECT_EQ(s.last_drain_rows, manual ? 0 : 50);
  }
  // The manual pass ran last, so its drain is still open here. Type 254 is the end marker: it
  // closes the drain and is not counted as a row.
  rec.note_drained_row(9, 254);
  EXPECT_EQ(rec.get_status(9).state, kRecDone);
  EXPECT_EQ(rec.get_status(9).last_drain_rows, 50);
  // An end marker without a preceding row keeps the last drain rows.
  rec.note_drained_row(9, 254);
  EXPECT_EQ(rec.get_status(9).last_drain_rows, 50);
}

// Takes each write and reports it to the recorder, but never reads anything back. The write
// therefore stays pending until the test itself supplies the read-back, which lets it choose the
// time between the two.
class scripted_writer : public recorder_writer {
 public:
  bool set_fusion_block(int32_t address, bool on, int32_t manual, int32_t level, std::string&) override {
    writes.push_back({on, manual, level});
    recorder().note_write(address);
    return true;
  }
  struct write {
    bool on;
    int32_t manual, level;
    bool operator==(const write&) const = default;
  };
  std::vector<write> writes;
};

TEST_F(recorder_test, a_start_with_the_switch_on_writes_off_first_and_on_after_the_off_read_back) {
  scripted_writer w;
  std::string refusal;
  rec.note_switch_readback(9, true, false, false, false);
  ASSERT_TRUE(rec.act(recorder_action::start, 9, w, true, refusal));
  // Recording already runs in automatic mode, so the start first switches it off with manual set
  // and arms the second step.
  EXPECT_EQ(w.writes.back(), (scripted_writer::write{false, 1, 0}));
  EXPECT_TRUE(rec.get_status(9).start_armed);
  EXPECT_FALSE(rec.start_due(9));  // OFF not read back yet
  // While the OFF write has no read-back, another action is refused and must not reach the device
  // between the two steps.
  EXPECT_FALSE(rec.act(recorder_action::stop, 9, w, true, refusal));  // a write waits
  advance_ms(400);
  rec.note_switch_readback(9, false, true, false, false);
  EXPECT_TRUE(rec.start_due(9));
  // The second half of the start, which the caller has to request once start_due() is true.
  // Requesting it disarms the start, so it cannot be sent twice.
  ASSERT_TRUE(rec.act(recorder_action::armed_start, 9, w, true, refusal));
  EXPECT_EQ(w.writes.back(), (scripted_writer::write{true, 1, 0}));
  EXPECT_FALSE(rec.start_due(9));
  EXPECT_EQ(rec.get_status(9).state, kRecRecording);  // pressed shows at once
  // The read-back dates the start halfway between the write and itself.
  advance_ms(1000);
  rec.note_switch_readback(9, true, true, false, false);
  const recorder_status s = rec.get_status(9);
  // The ON write was at 400 ms and its read-back at 1400 ms, so the start is dated 900 ms and 0.5
  // s have passed.
  EXPECT_NEAR(s.elapsed, 0.5, 1e-3);
  EXPECT_EQ(recorder_start_stop_caption(s), "Stop rec");
  EXPECT_EQ(recorder_button_texts(s, nullptr)[0], "REC");
}

// A mobile beacon behind the simulated modem; its second inertial block carries the
// configuration word in bytes 44 to 47 (bit 29 off, 23 manual, 22 stop, 21 drain).
class recorder_on_devsim : public testsupport::kv_fixture {
 protected:
  static constexpr uint8_t kAddress = 7;
  static constexpr uint16_t kBlock = 0x1322;
  // The simulated modem comes up first, then the stepped clock; TearDown goes the other way round.
  void SetUp() override {
    kv_fixture::SetUp();
    clock.SetUp();
    recorder().reset();
    uint8_t block[48] = {};
    // Bit 29 is set when the recorder is off, so an all-zero word would mean a device that is
    // already recording.
    tessaro::store_le<uint32_t>(block + 44, 1u << 29);
    ASSERT_EQ(kv_param_block_write(kAddress, kBlock, 0, block), 1);
  }
  void TearDown() override {
    recorder().reset();
    clock.TearDown();
    kv_fixture::TearDown();
  }

  // Does to the simulated device what the station does over radio. The block is read, changed and
  // written back, so the other bytes and the other bits of the word survive.
  class device_writer : public recorder_writer {
   public:
    bool set_fusion_block(int32_t address, bool on, int32_t manual, int32_t level, std::string& refusal) override {
      uint8_t block[48];
      if (!kv_param_block_read(uint8_t(address), kBlock, 0, block)) {
        refusal = "the IMU block of device " + std::to_string(address) + " did not answer";
        return false;
      }
      uint32_t w = tessaro::load_le<uint32_t>(block + 44);
      auto set = [&w](int bit, bool value) { w = value ? (w | (1u << bit)) : (w & ~(1u << bit)); };
      set(29, !on);
      // A negative manual or level leaves its bits as the device has them. Level 0 clears both
      // bits, 1 sets stop, and 2 sets stop and drain.
      if (manual >= 0) set(23, manual == 1);
      if (level >= 0) {
        set(22, level > 0);
        set(21, level > 1);
      }
      tessaro::store_le<uint32_t>(block + 44, w);
      recorder().note_write(address);
      return kv_param_block_write(uint8_t(address), kBlock, 0, block) == 1;
    }
    // The read that follows every write; its answer is the read-back.
    bool read_back(int32_t address) {
      uint8_t block[48];
      if (!kv_param_block_read(uint8_t(address), kBlock, 0, block)) return false;
      const uint32_t w = tessaro::load_le<uint32_t>(block + 44);
      // Bit 29 is inverted because it means off, while the recorder expects on; the other three
      // bits are passed as they are.
      recorder().note_switch_readback(address, !(w >> 29 & 1), w >> 23 & 1, w >> 22 & 1, w >> 21 & 1);
      return true;
    }
  };

  // Lends this fixture the clock of live_test without making it a second gtest base class.
  // TestBody is pure virtual in gtest and needs a body before an object can exist, and the using
  // lines make the protected SetUp and TearDown callable from outside.
  struct clock_only : livetest::live_test {
    void TestBody() override {}
    using live_test::SetUp;
    using live_test::TearDown;
  } clock;
  device_writer device;
  std::string refusal;

  // One complete action: the write, 300 ms, and the read-back that confirms it. A failed ASSERT
  // leaves only this helper, and the calling test goes on.
  void act(recorder_action a) {
    ASSERT_TRUE(recorder().act(a, kAddress, device, true, refusal)) << refusal;
    livetest::stepped_clock::advance_ms(300);
    ASSERT_TRUE(device.read_back(kAddress));
  }
  recorder_state state() { return recorder().get_status(kAddress).state; }
};

TEST_F(recorder_on_devsim, manual_mode_goes_from_recording_to_held_draining_paused_and_done) {
  ASSERT_TRUE(device.read_back(kAddress));
  EXPECT_EQ(state(), kRecOff);
  act(recorder_action::start);
  EXPECT_EQ(state(), kRecRecording);
  EXPECT_TRUE(recorder().get_status(kAddress).manual);
  livetest::stepped_clock::advance_ms(30000);
  act(recorder_action::stop);
  EXPECT_EQ(state(), kRecHeld);
  const recorder_status held = recorder().get_status(kAddress);
  // Both ends are dated halfway between write and read-back: the start at 150 ms and the stop,
  // written at 30300 and read at 30600, at 30450 ms. That leaves 30.3 s.
  EXPECT_NEAR(held.held_seconds, 30.3, 0.01);
  EXPECT_EQ(recorder_button_texts(held, nullptr), (std::array<std::string, 3>{"HELD", "~  30s rec", "click: send"}));
  act(recorder_action::drain);
  EXPECT_EQ(state(), kRecDraining);
  for (int i = 0; i < 100; ++i) {
    recorder().note_drained_row(kAddress, 2);
    livetest::stepped_clock::advance_ms(5);
  }
  // A pause stops the drain without closing it. The 100 rows are kept, and the drain after it
  // counts on from there to 101.
  act(recorder_action::pause);
  EXPECT_EQ(state(), kRecPaused);
  EXPECT_NE(recorder_status_text(recorder().get_status(kAddress)).find(" PAUSED rows=100 of ~"), std::string::npos);
  act(recorder_action::drain);  // go on
  EXPECT_EQ(state(), kRecDraining);
  recorder().note_drained_row(kAddress, 2);
  recorder().note_drained_row(kAddress, 254);
  EXPECT_EQ(state(), kRecDone);
  EXPECT_EQ(recorder().get_status(kAddress).last_drain_rows, 101);
}

TEST_F(recorder_on_devsim, a_write_without_read_back_times_out_after_10_s) {
  ASSERT_TRUE(device.read_back(kAddress));
  // Calls the recorder directly and not through act(), whose read-back would settle the write.
  ASSERT_TRUE(recorder().act(recorder_action::start, kAddress, device, true, refusal)) << refusal;
  inject(devsim::fault::silence, 8);  // the read-back never answers
  // The silent device makes read_back() return before it reaches note_switch_readback(), so the
  // recorder still has a write pending.
  EXPECT_FALSE(device.read_back(kAddress));
  sim.net.clear_faults();
  // At exactly 10 s the write still counts as running and a new start is refused. The switch reads
  // off because that is the last state read back, although ON was written.
  livetest::stepped_clock::advance_ms(10000);
  recorder_status s = recorder().get_status(kAddress);
  EXPECT_EQ(recorder_switch_caption(s), "Rec: busy");
  EXPECT_NE(recorder_status_text(s).find("switch=off (writing, 10.0 s)"), std::string::npos);
  EXPECT_FALSE(recorder().act(recorder_action::start, kAddress, device, true, refusal));
  // Past the limit the write is given up: the pressed state is dropped, and the recorder no longer
  // blocks a new action.
  livetest::stepped_clock::advance_ms(100);
  s = recorder().get_status(kAddress);
  EXPECT_EQ(recorder_switch_caption(s), "Rec: write?");
  EXPECT_NE(recorder_status_text(s).find("switch=off (write pending 10.1 s - TIMED OUT, no read-back)"),
            std::string::npos)
      << recorder_status_text(s);
  EXPECT_EQ(s.pressed, 0);
  // Control actions are taken again.
  EXPECT_TRUE(recorder().act(recorder_action::start, kAddress, device, true, refusal)) << refusal;
}

}  // namespace
