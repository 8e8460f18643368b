// Moving the modem's radio: refusals that change nothing, the excursion to another channel
// and its way back, the band of the modem's system profile, the radio profile command that
// only goes out for a profile the modem offers, and the channel sweep stepped on the test's
// clock until devsim's re-registration event, with the modem back on its home channel at
// every way out.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "automation/commands/channel_sweep.h"
#include "automation/commands/command_text.h"
#include "automation/commands/radio_channel.h"
#include "base/util/data_folders.h"
#include "devices/blocks/network_blocks.h"
#include "base/device_helpers/device_type_helpers.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/records/device_identity_texts.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/radio_requests.h"
#include "live/live_links.h"
#include "live/log/loggers.h"
#include "tests/automation/radio_commands_fixture.h"
#include "tools/devsim/device_registers.h"
#include "wire/registers.h"

namespace vz {
namespace {

namespace proto = tessaro::protocol;

class radio_channel_commands : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    beacon = confirmed(3, 30);
    channel_row().set_channel(5);
    d0->radio_block.write_pending = false;
  }
  void TearDown() override {
    if (sweep_running()) sweep_end("test end");
    clear_reregistration();
    live_links().reregistration = &shared_stand_in<live_reregistration_stand_in>();
    radio_commands_test::TearDown();
  }
  tvodudoduz_parameter_channel& channel_row() { return *d0->radio_block.rows->channel; }
  // A system profile of the band, file "0<name>.ini", loaded and selected on the modem; its
  // index, -1 when it did not load.
  int select_band_profile(const std::string& name, const std::string& freq_min, const std::string& freq_max) {
    std::filesystem::create_directories(profiles_folder());
    std::ofstream(profiles_folder() + "0" + name + ".ini") << "[Main]\nProfile_Id=7\nBand_Id=2\nProfile_Name=" << name
                                                             << "\nFreq_min=" << freq_min << "\nFreq_max=" << freq_max
                                                             << "\n";
    defaults_unit_start();
    for (int i = 0; i < system_profiles()->count(); ++i)
      if (system_profiles()->item(i)->name == name) {
        d0->rows.system_profile->set_value(i);
        return i;
      }
    return -1;
  }
  // The modem's stream reports the device registered again, as devsim's event packet does.
  void reregistered(uint8_t address) {
    const uint8_t event[2] = {address, 2};
    log_beacon_event(1.0, event, 2);
  }

  trobot_vodudoduz_parameters* beacon = nullptr;
};

// What the program's wiring plugs: the stream's event reaches the sweep's note.
class reregistration_recorder final : public live_reregistration {
 public:
  void device_reregistered(int32_t address) override { note_reregistration(address); }
};

TEST_F(radio_channel_commands, refused_lines_answer_and_change_nothing) {
  struct refusal {
    const char* line;
    const char* answer;
  };
  const refusal cases[] = {
      {"modemch 300", "ERROR modemch: bad channel \"300\""},
      {"modemch abc", "ERROR modemch: bad channel \"abc\""},
      {"modemprof 5", "ERROR modemprof: bad profile id \"5\""},
      {"modemprof -1", "ERROR modemprof: bad profile id \"-1\""},
      {"rhuch 5", "ERROR rhuch: no active RHU in the device list"},
      {"streamch 0 5", "ERROR streamch: bad address \"0\""},
      {"streamch 255 5", "ERROR streamch: bad address \"255\""},
      {"streamch 3 5", "ERROR streamch: device 3 has no stream (TX) radio block"},
      {"setprofile 250", "ERROR setprofile: unknown rate \"250\" (use 38|100|200|400|500)"},
      {"sweep 5 10", "ERROR sweep: usage: sweep <addr> <ch_from> <ch_to> [dwell_ms]"},
      {"sweep 5 10 300", "ERROR sweep: bad arguments"},
      {"sweep 5 20 10", "ERROR sweep: bad arguments"},
      {"sweep 5 10 20 100", "ERROR sweep: bad arguments"},
      {"sweep 0 10 20", "ERROR sweep: bad arguments"},
      {"sweepstop", "OK sweepstop: no sweep running"},
  };
  const size_t commands_before = modem_commands().size();
  for (const refusal& c : cases) EXPECT_EQ(run_answer(c.line), c.answer) << c.line;
  EXPECT_EQ(channel_row().raw, 5);
  EXPECT_FALSE(d0->radio_block.write_pending);
  EXPECT_EQ(modem_commands().size(), commands_before);
  EXPECT_FALSE(sweep_running());
}

TEST_F(radio_channel_commands, the_modem_goes_to_another_channel_and_the_answer_names_the_way_back) {
  const std::string f = fixed_text(channel_frequency_mhz(d0, 7), 3);
  EXPECT_EQ(run_answer("modemch 7"), "OK modemch: modem main channel 5 -> 7 (" + f +
                                          " MHz; band NOT VERIFIED (system profile unknown)) - write queued (USB); "
                                          "beacons on channel 5 cannot hear the modem until \"modemch 5\"");
  EXPECT_EQ(channel_row().raw, 7);
  EXPECT_TRUE(d0->radio_block.write_pending);
  EXPECT_TRUE(journal_has("MODEMCH: modem main channel 5 -> 7 (excursion to call a device on another channel, " + f +
                          " MHz; return = modemch 5)"));
  d0->active = false;
  EXPECT_EQ(run_answer("modemch 5"), "ERROR modemch: the bound device is not an active modem");
  EXPECT_EQ(channel_row().raw, 7);
}

TEST_F(radio_channel_commands, a_radio_profile_goes_out_only_when_the_modem_offers_it) {
  tvodudoduz_parameter_enum& row = *d0->rows.radio_profile;
  row.set_by_code(1);
  row.set_allowed(row.index_of_code(3), false);  // the modem's system profile has no registers for it
  // The modem's radio profile command carries the profile's registers: the queue takes it
  // (what it sends comes from the defaults), or nothing at all.
  tasync_queue& queue = *get_async_queue();
  ASSERT_EQ(queue.count(), 0);
  EXPECT_EQ(run_answer("modemprof 3"), "REFUSED modemprof: the modem offers no radio profile 3 - nothing was sent");
  EXPECT_EQ(queue.count(), 0);
  EXPECT_EQ(row.code(), 1);
  EXPECT_FALSE(journal_has("MODEMPROF:"));

  EXPECT_EQ(run_answer("modemprof 4"), "OK modemprof: modem radio profile 1 -> 4 - command queued (USB); beacons on "
                                       "profile 1 cannot hear the modem until \"modemprof 1\"");
  EXPECT_EQ(row.code(), 4);
  const auto* item = d0->find_request<trobot_async_write_misc_commands>();
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->is_queued());
  EXPECT_EQ(item->command.code, 37);
  EXPECT_TRUE(journal_has("MODEMPROF: modem radio profile 1 -> 4 (excursion to search a device on another profile; "
                          "return = modemprof 1)"));
}

// A profile of 860..869.9 MHz over a base of 868 MHz and a spacing of about 200 kHz holds the
// channels up to 9: a channel above is refused before the modem is touched, and a sweep
// reaching above is refused with the range that fits.
TEST_F(radio_channel_commands, the_band_of_the_system_profile_refuses_channels_beyond_it) {
  const int index = select_band_profile("Band", "860", "869.9");
  ASSERT_GE(index, 0);
  tradio_set_rows& rows = *d0->radio_block.rows;
  rows.fbase->set_value(868.0);
  rows.chan_spacing->set_value(200.0);
  ASSERT_EQ(highest_channel_in_band(d0), 9);

  const std::string f12 = fixed_text(channel_frequency_mhz(d0, 12), 3);
  const std::string reason = "channel 12 = " + f12 +
                             " MHz is OUTSIDE the band of profile \"Band\" (860.000..869.900 MHz); the highest "
                             "channel that still fits is 9";
  EXPECT_EQ(run_answer("modemch 12"), "REFUSED modemch: " + reason + ". The modem stays where it was.");
  EXPECT_EQ(channel_row().raw, 5);
  EXPECT_FALSE(d0->radio_block.write_pending);
  EXPECT_TRUE(journal_has("MODEMCH REFUSED: " + reason + " - the modem stays on channel 5"));

  EXPECT_EQ(run_answer("modemch 9").rfind("OK modemch: modem main channel 5 -> 9 (", 0), 0u);
  const std::string answer = run_answer("sweep 5 8 60");
  EXPECT_NE(answer.find("; the highest channel that fits is 9 ("), std::string::npos) << answer;
  EXPECT_NE(answer.find("Re-issue as \"sweep 5 8 9 2500\""), std::string::npos) << answer;
  EXPECT_FALSE(sweep_running());

  // A band ending below the base frequency.
  system_profiles()->item(index)->freq_max = 860;
  EXPECT_EQ(highest_channel_in_band(d0), 0);

  std::filesystem::remove(profiles_folder() + "0Band.ini");
  defaults_unit_start();
}

// The modem's channels as its radio chip reports them: devsim's chip runs on 433.4 MHz and
// both commands take channels 5 and 0..1 there. A chip read back with zero frequency
// registers puts every channel below the band: modemch refuses channel 4, and the sweep
// refuses a range from channel 0 alike, where it used to check only the upper end.
TEST_F(radio_channel_commands, modemch_and_the_sweep_agree_on_the_band_the_modems_chip_reports) {
  ASSERT_GE(select_band_profile("Band433", "430", "440"), 0);
  const auto read_chip = [&](std::vector<uint8_t> image) {
    sim.net.modem().set_register(proto::kRegRadioBlock, std::move(image));
    ASSERT_TRUE(read_radio_block(*d0, d0->radio_block));
    drain();
    ASSERT_TRUE(d0->radio_block.regs_valid());
  };
  read_chip(devsim::radio_chip_block(1));
  run("radioregs");
  const std::vector<std::string> regs = answer();
  ASSERT_EQ(regs.size(), 7u);
  EXPECT_EQ(regs[2], "base_freq=433.397 profile=0");
  const std::string moved = run_answer("modemch 5");
  EXPECT_EQ(moved.rfind("OK modemch: modem main channel 0 -> 5 (434.396 MHz)", 0), 0u) << moved;
  EXPECT_EQ(run_answer("sweep 3 0 1 500").rfind("OK sweep: searching device 3 on channels 0..1", 0), 0u);
  sweep_end("test");

  std::vector<uint8_t> no_frequency = devsim::radio_chip_block(1);
  no_frequency[0x0D] = no_frequency[0x0E] = no_frequency[0x0F] = 0;
  read_chip(no_frequency);
  const std::string refused = run_answer("modemch 4");
  EXPECT_EQ(refused.rfind("REFUSED modemch: channel 4 = 0.800 MHz is OUTSIDE the band", 0), 0u) << refused;
  const std::string sweep_answer = run_answer("sweep 3 0 1 500");
  EXPECT_EQ(sweep_answer, "REFUSED sweep: channel 0 = 0.000 MHz is outside the band of the current profile "
                          "(430.000..440.000 MHz). The modem stays where it was.");
  EXPECT_FALSE(sweep_running());
  EXPECT_TRUE(journal_has("SWEEP REFUSED: lower channel 0 = 0.000 MHz is out of band"));
  std::filesystem::remove(profiles_folder() + "0Band433.ini");
  defaults_unit_start();
}

TEST_F(radio_channel_commands, a_sweep_steps_per_dwell_ends_found_on_the_reregistration_and_goes_home) {
  reregistration_recorder recorder;
  live_links().reregistration = &recorder;
  reregistered(3);  // before the sweep: does not count
  EXPECT_EQ(run_answer("sweep 3 10 12 500"),
            "OK sweep: searching device 3 on channels 10..12 (500 ms each, ~1 s); progress in _kv_events.txt; "
            "\"sweepstop\" aborts and restores channel 5");
  tick();
  EXPECT_EQ(channel_row().raw, 10);
  clock.advance(0.4);
  tick();
  EXPECT_EQ(channel_row().raw, 10) << "one channel per dwell";
  clock.advance(0.1);
  tick();
  EXPECT_EQ(channel_row().raw, 11);
  const size_t resets_before = sim.net.requests().size();
  reregistered(3);
  tick();
  EXPECT_TRUE(journal_has("SWEEP: device 3 ANSWERED on channel 11 (modem COMEBACK) - sending reset"));
  drain();
  bool reset_sent = false;
  for (const auto& rq : sim.net.requests_since(resets_before))
    reset_sent = reset_sent || (rq.address == 3 && rq.reg == proto::kRegReset);
  EXPECT_TRUE(reset_sent) << "the found device is reset";
  clock.advance(5.9);
  tick();
  EXPECT_EQ(channel_row().raw, 11) << "the modem waits on the found channel";
  clock.advance(0.2);
  tick();
  EXPECT_FALSE(sweep_running());
  EXPECT_EQ(channel_row().raw, 5);
  EXPECT_TRUE(journal_has("SWEEP END: device 3 FOUND on channel 11 and reset - it should re-register on its channel "
                          "- modem back on channel 5"));
}

TEST_F(radio_channel_commands, every_way_out_of_a_sweep_puts_the_modem_back_home) {
  // Exhausted: a single channel, then the tick after the dwell.
  run("sweep 5 0 0");
  tick();
  EXPECT_EQ(channel_row().raw, 0);
  clock.advance(2.5);
  tick();
  EXPECT_FALSE(sweep_running());
  EXPECT_EQ(channel_row().raw, 5);
  EXPECT_TRUE(journal_has("SWEEP END: device 5 NOT found on channels 0..0 at the current profile - modem back on "
                          "channel 5"));

  // Aborted.
  run("sweep 5 16 40 500");
  tick();
  EXPECT_EQ(channel_row().raw, 16);
  EXPECT_TRUE(journal_has("SWEEP: channel 16 of 40 for device 5"));
  EXPECT_EQ(run_answer("sweep 5 16 40"), "ERROR sweep: a sweep is already running - sweepstop first");
  EXPECT_EQ(run_answer("sweepstop"), "OK sweepstop: sweep aborted, modem back on channel 5");
  EXPECT_EQ(channel_row().raw, 5);

  // The modem's port lost mid-sweep: the way home is owed until the modem is back.
  run("sweep 5 20 30 500");
  tick();
  EXPECT_EQ(channel_row().raw, 20);
  d0->active = false;
  clock.advance(0.5);
  tick();
  run("sweepstop");
  EXPECT_FALSE(sweep_running());
  EXPECT_EQ(channel_row().raw, 20) << "nothing moves a modem that is away";
  d0->active = true;
  tick();
  EXPECT_EQ(channel_row().raw, 5) << "the modem back, the owed move home goes out";
  EXPECT_TRUE(d0->radio_block.write_pending);

  // The program closes mid-sweep: the move home is queued at once.
  run("sweep 5 20 30 500");
  tick();
  d0->radio_block.write_pending = true;
  sweep_close();
  EXPECT_FALSE(sweep_running());
  EXPECT_EQ(channel_row().raw, 5);
  EXPECT_NE(d0->find_request<trobot_async_write_cc1101_parameters_regs>(0), nullptr);
}

// What the system check would be asked: the profile both targets of the switch take.
class switch_recorder final : public profile_switch_link {
 public:
  bool arm_profile_switch(int profile_id) override {
    armed.push_back(profile_id);
    return true;
  }
  std::vector<int> armed;
};

TEST_F(radio_channel_commands, setprofile_arms_the_network_switch_only_when_every_device_can_follow) {
  switch_recorder recorder;
  profile_switch_target() = &recorder;
  identified(3, 30);
  trobot_vodudoduz_parameters* asleep = identified(4, 30);
  asleep->sleeping = true;
  EXPECT_EQ(run_answer("setprofile 200"),
            "ERROR setprofile: dev 4 is SLEEPING - it would be stranded on the old profile (the switch skips sleepers, "
            "the modem moves anyway). Wake everything first (\"wake\").");
  asleep->sleeping = false;
  confirmed(5, 30);  // still reading its blocks
  EXPECT_EQ(run_answer("setprofile 200"), "ERROR setprofile: dev 5 link=reading - it could miss the switch command. "
                                          "All listed devices must be link=ok.");
  EXPECT_TRUE(recorder.armed.empty());
  identified(5, 30);
  d0->rows.radio_profile->set_by_code(1);
  run("setprofile 200");
  const auto lines = answer();
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], "OK setprofile 200 kbps ARMED (profile id 4).");
  EXPECT_EQ(recorder.armed, std::vector<int>{4});
  EXPECT_TRUE(journal_has("setprofile 200 armed (id=4): beacons first, modem last"));
  profile_switch_target() = nullptr;
}

TEST_F(radio_channel_commands, the_rhu_and_a_stream_radio_move_with_their_way_back) {
  auto& rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM1"));
  rhu.active = true;
  rhu.type_code = 48;
  rhu.variant = 0x20;
  rhu.radio_block.rows->channel->set_channel(2);
  const std::string name = device_display_name(&rhu);
  EXPECT_EQ(run_answer("rhuch 6"),
            "OK rhuch: " + name + " receive channel 2 -> 6 - write queued (USB); return = \"rhuch 2\"");
  EXPECT_EQ(rhu.radio_block.rows->channel->raw, 6);
  EXPECT_TRUE(rhu.radio_block.write_pending);
  EXPECT_TRUE(journal_has("RHUCH: " + name + " main (receive) channel 2 -> 6 (return = rhuch 2)"));
  EXPECT_EQ(channel_row().raw, 5) << "the modem stays";

  // A mobile beacon with a stream (TX) radio block.
  uint8_t imu_type = 0, imu_variant = 0;
  for (uint32_t t = 1; t < 255 && !imu_type; ++t)
    for (uint32_t v = 0; v < 256 && !imu_type; ++v)
      if (device_is_imu_variant(t, v)) imu_type = uint8_t(t), imu_variant = uint8_t(v);
  ASSERT_NE(imu_type, 0);
  trobot_vodudoduz_parameters* rovik = identified(12, imu_type);
  rovik->variant = imu_variant;
  ASSERT_TRUE(rovik->radio_tx_block.rows);
  tradio_settings_set& tx = rovik->radio_tx_block;
  tx.rows->channel->set_channel(3);
  const std::string rname = device_display_name(rovik);
  EXPECT_EQ(run_answer("streamch 12 x"), "ERROR streamch: bad channel \"x\"");
  tx.registers_read = false;
  tx.blocked = true;
  EXPECT_NE(run_answer("streamch 12").find(" stream channel=NOT READ (TX block under the "), std::string::npos);
  EXPECT_EQ(run_answer("streamch 12 9").rfind("NOT applied streamch: " + rname + " - its stream (TX) radio block was "
                                              "never read",
                                              0),
            0u);
  EXPECT_EQ(tx.rows->channel->raw, 3);
  EXPECT_FALSE(tx.write_pending);
  tx.registers_read = true;
  EXPECT_EQ(run_answer("streamch 12 9"),
            "OK streamch: " + rname +
                " stream channel 3 -> 9 - stream radio block write queued (radio); read-back is blocked under the "
                "manual policy - not confirmable; return = \"streamch 12 3\"");
  EXPECT_EQ(tx.rows->channel->raw, 9);
  EXPECT_TRUE(tx.write_pending);
}

}  // namespace
}  // namespace vz
