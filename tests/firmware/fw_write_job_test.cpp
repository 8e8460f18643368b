// A firmware image written through the queue and the library into devsim: blocks, echoes,
// commit, the port hold and the release, against the device's own record of what arrived.
#include <gtest/gtest.h>

#include <thread>

#include "devices/params/text_rows.h"
#include "fw_write_fixture.h"
#include "support/fake_clock.h"

using namespace vz;
using devsim::firmware_target;
using testsupport::image_bytes;

namespace {

// Base address of the images. It shows up again in the flash address the device is given and in
// the offsets of the verification log.
constexpr uint32_t kBase = 0x10000;

// Tests of the write to a single device. Each compares what the program believes (verdict, device
// state, window) with what the device recorded (image bytes, commits), since a failed write must
// be recognised on both sides.
class fw_write_job : public testsupport::fw_write_test {
 protected:
  // Everything the device holds of its main image from kBase.
  std::vector<uint8_t> device_image(uint8_t address, size_t n) {
    return target().image_bytes(address, firmware_target::image::main, 0, n);
  }
  // Counts the requests of the whole test to one register. The tests use it for 0xFA00 to show
  // that no block went out and for 0xFB00 to show that no commit was even attempted, which the
  // device's count of commits could not tell apart from a refused one.
  size_t requests_to(uint16_t reg) {
    size_t n = 0;
    for (const auto& r : sim.net.requests())
      if (r.reg == reg) ++n;
    return n;
  }
};

}  // namespace

// The plain successful path from file to commit, with every trace it leaves: device image, block
// count, verdict, window, flash indicator and log.
TEST_F(fw_write_job, a_whole_image_is_written_and_committed) {
  trobot_vodudoduz_parameters* d = add(5, 30);
  const std::vector<uint8_t> bytes = image_bytes(300);
  choose_hex("beacon_v8441.hex", kBase, bytes);
  // The log outlives a single test, so the check below expects one line more than this and not a
  // fixed number.
  const size_t commit_lines = event_lines("firmware commit").size();
  start_and_run(d);

  // 300 bytes end at a multiple of 128 (384): 12 blocks, the tail as the image holds it.
  std::vector<uint8_t> expected = bytes;
  // Fills the expected tail with 0xFF, the value the image holds where the file has no data.
  expected.resize(384, 0xFF);
  EXPECT_EQ(device_image(5, 384), expected);
  EXPECT_EQ(target().flash_address(5), kBase);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 1);
  EXPECT_EQ(fw_write_progress().block_count, 12);
  EXPECT_EQ(fw_write_progress().device_state[5], fw_device_written);
  EXPECT_EQ(fw_verify_verdict(), fw_verify_verified);
  EXPECT_EQ(fw_verify_short_text(), "image VERIFIED (all 12 blocks)");
  EXPECT_EQ(window.done, std::vector<bool>{true});
  // Fatal on purpose: the next line calls back(), which has no defined result on an empty vector.
  ASSERT_EQ(window.labels.size(), 12u);
  EXPECT_EQ(window.labels.back(), "Writing buffer: packet 0012/0012");
  EXPECT_EQ(window.device_lists.back(), "005 OK\n");
  EXPECT_EQ(flash.commits, std::vector<std::string>{"sent accepted adr=5"});
  EXPECT_EQ(flash.starts.size(), 1u);
  // The pauses the job asked for come to 2000 ms in total; the fake only adds them up.
  EXPECT_EQ(flash.waited_ms, 2000);
  const auto lines = event_lines("firmware commit");
  ASSERT_EQ(lines.size(), commit_lines + 1);
  // The text stops before the uptime value, which is not the same on every run.
  EXPECT_NE(lines.back().find(",adr=5,ACCEPTED,device_uptime_sec_before_reset="), std::string::npos) << lines.back();
  // Nothing is held once the write is over.
  EXPECT_FALSE(get_async_queue()->exclusive);
  EXPECT_FALSE(firmware_write_running());
}

// With firmware 8.47, above the 2.41 limit, the wrong echo already makes the block request fail.
// The write ends there and the commit register is never addressed.
TEST_F(fw_write_job, a_wrong_sum_echo_fails_the_block_and_nothing_is_committed) {
  // From firmware 2.41 the library itself refuses a block whose echoed sum differs.
  trobot_vodudoduz_parameters* d = add(5, 30, 8, 47);
  choose_hex("beacon.hex", kBase, image_bytes(64));
  target().wrong_sum_echo = true;
  start_and_run(d);
  target().wrong_sum_echo = false;
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 0);
  EXPECT_EQ(requests_to(0xFB00), 0u);
  EXPECT_EQ(fw_write_progress().device_state[5], fw_device_failed);
  EXPECT_EQ(window.done, std::vector<bool>{false});
  // The failed run still reports to the flash indicator, with the commit marked as not sent.
  EXPECT_EQ(flash.commits, std::vector<std::string>{"not sent adr=5"});
  EXPECT_FALSE(get_async_queue()->exclusive);
}

// With firmware 1.20, below the 2.41 limit, block requests succeed despite a wrong echo. All
// blocks go out, and only the comparison afterwards stops the commit.
TEST_F(fw_write_job, blocks_echoed_differently_from_others_refuse_the_commit) {
  // Firmware 1.20 leaves the echo to the program's own check.
  trobot_vodudoduz_parameters* d = add(5, 30, 1, 20);
  choose_hex("beacon.hex", kBase, image_bytes(256));
  // Byte 64 is the start of the third block (64 / 32 = 2, counted from 0). The log therefore names
  // block 3 and flash offset 0x010000 + 0x40 = 0x010040, out of 256 / 32 = 8 blocks.
  target().spoil_echo_at(64);
  const size_t verdicts = event_lines("firmware verification").size();
  start_and_run(d);
  // Every block arrived, but the device was not told to install them.
  EXPECT_EQ(device_image(5, 256), image_bytes(256));
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 0);
  EXPECT_EQ(requests_to(0xFB00), 0u);
  EXPECT_EQ(fw_verify_verdict(), fw_verify_mismatch);
  EXPECT_EQ(fw_write_progress().device_state[5], fw_device_failed);
  EXPECT_EQ(window.done, std::vector<bool>{false});
  const auto lines = event_lines("firmware verification");
  ASSERT_EQ(lines.size(), verdicts + 1);
  EXPECT_NE(lines.back().find("IMAGE REFUSED - the device did NOT receive what we sent. 1 of 8 compared blocks "
                              "disagreed; first at block 3 (flash offset 0x010040)"),
            std::string::npos)
      << lines.back();
}

// Runs the same write twice on the unit that is connected directly, once to the end and once
// cancelled after two blocks. The hold and the exclusive queue must cover every block in both runs
// and be gone after each.
TEST_F(fw_write_job, the_units_port_is_held_for_the_write_and_given_back_after_success_and_failure) {
  trobot_vodudoduz_parameters_ext_usb unit(0, &list, "ttySIM0");
  unit.active = true;
  unit.type_code = 30;
  unit.firmware_major = 8;
  unit.firmware_minor = 47;
  // The odd spelling is deliberate: the name still has to match ttySIM0 despite the leading space
  // and the lower case.
  window.held_port_to_check = " ttysim0";
  const size_t holds = event_lines("firmware port hold").size();
  const size_t releases = event_lines("firmware port release").size();
  for (int cancel_at : {-1, 2}) {
    SCOPED_TRACE(cancel_at);
    // The recorded lists are emptied for each pass. The cancel test counts labels, so leftovers
    // from the first pass would trigger it too early.
    window.labels.clear();
    window.percents.clear();
    window.held_during.clear();
    window.exclusive_during.clear();
    window.done.clear();
    window.cancel_at_block = cancel_at;
    // The device's count of commits runs on across passes, so each pass compares with its own
    // start.
    const int commits_before = target().commits(255, firmware_target::image::main);
    choose_hex("unit.hex", kBase, image_bytes(128));
    start_and_run(&unit);
    // Without this check an empty list would let the loop below pass without testing anything.
    ASSERT_FALSE(window.held_during.empty());
    // While blocks went out the port was held and no other request could start.
    for (size_t i = 0; i < window.held_during.size(); ++i) {
      EXPECT_TRUE(window.held_during[i]) << i;
      EXPECT_TRUE(window.exclusive_during[i]) << i;
    }
    EXPECT_FALSE(fw_port_hold_active());
    EXPECT_FALSE(get_async_queue()->exclusive);
    // The pass without a cancel ends in success and adds one commit; the cancelled one ends in
    // failure and adds none.
    EXPECT_EQ(window.done, std::vector<bool>{cancel_at < 0});
    EXPECT_EQ(target().commits(255, firmware_target::image::main), commits_before + (cancel_at < 0 ? 1 : 0));
    if (cancel_at >= 0) {
      EXPECT_EQ(window.labels.size(), size_t(cancel_at));
    }
    // The bar counts the blocks handled, as the label does; the unit on the port's share
    // ends at 90 %, its restart being the rest.
    if (cancel_at < 0) {
      // Four blocks share 90 %: 22.5, 45, 67.5 and 90, with halves rounded up to 23 and 68. When
      // the unit is addressed otherwise than by 255, the blocks share the full 100 %.
      const std::vector<int32_t> shares =
          unit.request_address() == 255 ? std::vector<int32_t>{23, 45, 68, 90} : std::vector<int32_t>{25, 50, 75, 100};
      EXPECT_EQ(window.percents, shares);
      EXPECT_EQ(window.labels.back(), "Writing buffer: packet 0004/0004");
    }
  }
  const auto hold = event_lines("firmware port hold");
  const auto release = event_lines("firmware port release");
  // One hold and one release line per pass, so a cancelled write must log its release like a
  // finished one.
  ASSERT_EQ(hold.size(), holds + 2);
  ASSERT_EQ(release.size(), releases + 2);
  EXPECT_NE(hold.back().find(",firmware port hold,ttySIM0,"), std::string::npos) << hold.back();
  // No reader was running on the port in this test, so the hold records it as off and the release
  // leaves it off.
  EXPECT_NE(hold.back().find(",reader was already off"), std::string::npos) << hold.back();
  EXPECT_NE(release.back().find(",reader left off as found"), std::string::npos) << release.back();
}

// The counterpart of the test above: for a device reached through the modem, the port is never
// held while its four blocks go out, and no hold line is logged.
TEST_F(fw_write_job, a_device_behind_the_modem_holds_no_port) {
  trobot_vodudoduz_parameters* d = add(7, 30);
  choose_hex("beacon.hex", kBase, image_bytes(128));
  const size_t holds = event_lines("firmware port hold").size();
  window.held_port_to_check = "ttySIM0";
  start_and_run(d);
  EXPECT_EQ(window.held_during, std::vector<bool>(4, false));
  EXPECT_EQ(event_lines("firmware port hold").size(), holds);
  EXPECT_EQ(target().commits(7, firmware_target::image::main), 1);
}

TEST_F(fw_write_job, a_flash_address_the_device_refuses_stops_the_write_before_any_block) {
  trobot_vodudoduz_parameters* d = add(9, 30);
  choose_hex("beacon.hex", kBase, image_bytes(32));
  // Injected before the start, so the write already fails at setting the flash address, its step
  // before the first block.
  sim.net.inject(devsim::fault::exception, 50, 4);
  start_and_run(d);
  sim.net.clear_faults();
  EXPECT_EQ(requests_to(0xFA00), 0u);
  EXPECT_EQ(window.done, std::vector<bool>{false});
  ASSERT_FALSE(flash.steps.empty());
  EXPECT_EQ(flash.steps.back(), "no answer from " + fw_job_device_name() + " - update stopped");
  EXPECT_EQ(fw_write_progress().device_state[9], fw_device_failed);
}

// Pulls the port from inside the progress callback, so the write is cut at a known block. The
// message has to say how far it got and what firmware the device is left with.
TEST_F(fw_write_job, a_port_pulled_mid_write_is_told_with_how_far_the_write_got) {
  trobot_vodudoduz_parameters* d = add(5, 30, 8, 47);
  // The version and build are filled in so that the message can name the firmware the device
  // keeps, here 8.47.2.
  d->version_known = true;
  d->firmware_build = 2;
  choose_hex("beacon.hex", kBase, image_bytes(384));
  window.on_block = [&](size_t shown) {
    // The callback gets the number of blocks shown, current one included, so the port closes after
    // the third of 384 / 32 = 12.
    if (shown == 3) robot_port_close();
  };
  start_and_run(d);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 0);
  EXPECT_EQ(window.done, std::vector<bool>{false});
  ASSERT_EQ(window.cuts.size(), 1u);
  const std::string& told = window.cuts[0];
  // rfind with position 0 tests for a prefix. The port name that follows is left out of the
  // comparison, and the rest is searched for separately.
  EXPECT_EQ(told.rfind("FIRMWARE UPDATE CUT OFF - the port ", 0), 0u) << told;
  EXPECT_NE(told.find(" went away after 3 of 12 blocks; the install command was not sent - nothing was installed, " +
                      fw_job_device_name() + " keeps its firmware v8.47.2"),
            std::string::npos)
      << told;
  // Window, flash indicator and log must all carry the same text, so that no two places tell a
  // different story.
  EXPECT_EQ(flash.cuts, window.cuts);
  EXPECT_NE(event_lines("firmware cut off").back().find(told), std::string::npos);
}

// A block the device echoes wrongly, a silence on a port still open and a cancel are
// ordinary failures: no cut is told.
TEST_F(fw_write_job, a_write_cancelled_refused_by_its_echoes_or_met_by_silence_is_no_cut) {
  trobot_vodudoduz_parameters* d = add(5, 30, 1, 20);
  choose_hex("beacon.hex", kBase, image_bytes(256));
  target().spoil_echo_at(64);
  start_and_run(d);
  window.on_block = [&](size_t shown) {
    if (shown == 2) sim.net.inject(devsim::fault::silence, 40);
  };
  start_and_run(d);
  sim.net.clear_faults();
  window.on_block = {};
  window.cancel_at_block = 2;
  start_and_run(d);
  // One entry for each run, as the list is not cleared in between; the cut lists below likewise
  // cover all three runs.
  EXPECT_EQ(window.done, (std::vector<bool>{false, false, false}));
  EXPECT_TRUE(window.cuts.empty());
  EXPECT_TRUE(flash.cuts.empty());
}

// Takes the watch through its stages after a commit: armed, waiting, asking the device, confirmed.
// The ticks and the fake clock set the pace, so the order of calls matters.
TEST_F(fw_write_job, the_restart_watch_confirms_the_version_the_device_comes_back_with) {
  testsupport::fake_clock clock;
  trobot_vodudoduz_parameters* d = add(5, 30, 8, 43);
  const std::array<uint8_t, 12> cpu{0x11, 0, 0x22, 0, 0x33, 0, 0, 0, 0, 0, 0, 0};
  // The same id goes into the simulated device and into the program's record, so that the device
  // answering after the restart matches the one that was written.
  sim.net.device(5)->id().cpu_id = cpu;
  d->rows.cpu_id->cpu_id = cpu;
  d->version_known = true;
  // The simulated device reports 8.44.1 once it is committed, while the program's record still
  // says 8.43 until it reads the version again.
  target().set_version_after_commit(5, 8, 44, 1);
  choose_hex("beacon_v8441.hex", kBase, image_bytes(96));
  start_and_run(d);
  ASSERT_EQ(target().commits(5, firmware_target::image::main), 1);

  fw_confirm_arm(d, true, false, fw_job_file_name(), "");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  fw_confirm_tick();
  // No read since the flash: the watch waits 2 s, then asks the device itself.
  const size_t before = sim.net.request_count();
  drain();
  // The loop body runs only if something was sent, so each request made before the 2 s are over is
  // reported as a failure with its register.
  for (const auto& r : sim.net.requests_since(before)) ADD_FAILURE() << "asked early: " << std::hex << r.reg;
  // Just past the 2 s wait: the next tick queues the read, and drain carries it out.
  clock.advance(2.1);
  fw_confirm_tick();
  drain();
  EXPECT_EQ(d->firmware_minor, 44);
  // The tick before only asked; this one compares the version that came back and settles the
  // state.
  fw_confirm_tick();
  EXPECT_EQ(fw_confirm_current_state(), fw_confirm_confirmed);
  EXPECT_EQ(fw_confirm_short_text(), "CONFIRMED v8.44.1");
}

// The exception comes out of the window while a block is being shown, in the middle of the held
// section. The hold, the exclusive queue and the running flag must be given back all the same.
TEST_F(fw_write_job, an_exception_during_the_write_still_gives_back_the_port_and_the_queue) {
  struct throwing_window : testsupport::recording_window {
    void show_block_progress(const std::string&, int32_t) override { throw std::runtime_error("window gone"); }
  } broken;
  // The job calls this local object while drain runs, so it has to stay alive until then; TearDown
  // resets the link afterwards.
  fw_links().window = &broken;
  trobot_vodudoduz_parameters_ext_usb unit(0, &list, "ttySIM0");
  unit.active = true;
  unit.type_code = 30;
  choose_hex("unit.hex", kBase, image_bytes(64));
  // choose_hex and start_and_run work on the fixture's own window, so the file, target and stage
  // are set on this one by hand.
  broken.file = window.file;
  broken.target_device = &unit;
  broken.enter_stage(fw_stage_update);
  drain();
  EXPECT_FALSE(fw_port_hold_active());
  EXPECT_FALSE(get_async_queue()->exclusive);
  EXPECT_FALSE(firmware_write_running());
  EXPECT_EQ(target().commits(255, firmware_target::image::main), 0);
}

// When the queue turns the job down, drain has nothing to run. The refusal must therefore come
// from the start itself, which returns the window to file selection with a reason.
TEST_F(fw_write_job, a_write_the_queue_does_not_take_is_refused_not_left_waiting) {
  busy_register([] { return true; });  // a log playback holds the link
  trobot_vodudoduz_parameters* d = add(5, 30);
  choose_hex("beacon.hex", kBase, image_bytes(32));
  start_and_run(d);
  EXPECT_EQ(fw_start_state().refusal_text, "the request queue did not take the write - nothing was written");
  EXPECT_EQ(window.stage_now, fw_stage_file_select);
  EXPECT_EQ(target().commits(5, firmware_target::image::main), 0);
}
