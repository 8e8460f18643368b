// Supervisors that confirm what they wrote from the modem's answers, on the test's clock with
// devsim as the modem: Advanced NIA mode read back after its write (or not), kept on where it
// must always be on; the RHU's rows mirroring the modem's; the modem's clock written from
// the PC after a reset, retried at growing spacings and confirmed from its time stamps.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "automation/commands/command_notices.h"
#include "automation/commands/router_commands.h"
#include "automation/commands/time_sync.h"
#include "base/settings/global_params.h"
#include "devices/blocks/network_blocks.h"
#include "devices/records/device_identity_texts.h"
#include "live/stream/fix_rate.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_processor.h"
#include "live/stream/time_sync.h"
#include "tests/automation/radio_commands_fixture.h"
#include "wire/registers.h"

namespace vz {
namespace {

namespace proto = tessaro::protocol;

// The notices as the map window's list would take them, with the test clock's time.
class notice_recorder final : public command_notices {
 public:
  struct notice {
    notice_slot slot;
    std::string text;
    double seconds;
    uint32_t colour;
    double at;
  };
  void post_notice(notice_slot slot, const std::string& text, double seconds, uint32_t colour) override {
    posted.push_back({slot, text, seconds, colour, mono_now()});
  }
  void show_notice(bool, notice_slot slot, const std::string& text, double seconds, uint32_t colour) override {
    posted.push_back({slot, text, seconds, colour, mono_now()});
  }
  std::vector<notice> posted;
};

class modem_supervisors : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    submap_writes_ready();  // the router block read once: writes may go out
    command_notices_link() = &notices;
    time_sync_reset();
    time_sync().reset();
    router_supervisors_reset();
  }
  void TearDown() override {
    router_supervisors_reset();
    command_notices_link() = saved_notices;
    time_sync_reset();
    time_sync().reset();
    radio_commands_test::TearDown();
  }
  // The verdict alone in the result file.
  std::string verdict() {
    const auto lines = answer();
    return lines.empty() ? std::string() : lines.back();
  }
  // The modem's answer to the next router read, as devsim holds it now.
  void read_back() {
    ASSERT_TRUE(read_router_params(*d0));
    drain();
  }
  bool advnia_row() { return d0->rows.advanced_nia_mode->is_enabled(); }
  // devsim drops what was written: the modem keeps reporting Advanced NIA mode off.
  void modem_keeps_off() { sim.net.modem().set_register(proto::kRegRouterFirst, std::vector<uint8_t>(48)); }

  notice_recorder notices;
  command_notices* saved_notices = command_notices_link();
};

TEST_F(modem_supervisors, advnia_is_answered_once_the_modem_reads_the_bit_back) {
  gparams().advnia_always = false;
  ASSERT_FALSE(advnia_row());
  EXPECT_EQ(run_answer("advnia yes"), "ERROR advnia: usage: advnia on|off");
  std::filesystem::remove(result_file_path());
  run("advnia On");
  EXPECT_FALSE(std::filesystem::exists(result_file_path())) << "no answer before the read-back";
  EXPECT_TRUE(journal_has("ADVNIA: on requested"));
  tick();  // the write still queued
  drain();
  tick();  // written: only a read from now on counts
  EXPECT_FALSE(d0->router_read);
  read_back();
  tick();
  EXPECT_EQ(verdict(), "OK advnia: Advanced NIA mode confirmed ON by the modem (flags2 read back); off = classic NIA, "
                       "the modem solves the rovik itself");

  // The modem keeps the old value: devsim drops the write.
  const std::vector<uint8_t> on_block = sim.net.modem().read(proto::kRegRouterFirst, 0, 0, 48);
  std::filesystem::remove(result_file_path());
  run("advnia off");
  drain();
  tick();
  sim.net.modem().set_register(proto::kRegRouterFirst, on_block);
  read_back();
  tick();
  EXPECT_EQ(verdict(), "NOT applied: advnia off - modem still reports ON after the write (retry)");

  // No read within 10 s.
  std::filesystem::remove(result_file_path());
  run("advnia on");
  drain();
  tick();
  clock.advance(10.5);
  tick();
  EXPECT_EQ(verdict(), "NOT confirmed: advnia on - no router read within 10 s");
}

TEST_F(modem_supervisors, advanced_nia_kept_on_retries_at_growing_spacings) {
  gparams().advnia_always = true;
  std::vector<double> writes;
  const double start = clock.now();
  for (int second = 0; second <= 160; ++second) {
    const size_t before = notices.posted.size();
    tick();
    if (notices.posted.size() > before) writes.push_back(notices.posted.back().at - start);
    drain();
    modem_keeps_off();
    if (notices.posted.size() > before) read_back();
    clock.advance(1);
  }
  EXPECT_EQ(writes, (std::vector<double>{0, 5, 35, 95, 155}));
  ASSERT_GE(notices.posted.size(), 3u);
  EXPECT_EQ(notices.posted[0].colour, kNoticeOrange);
  EXPECT_EQ(notices.posted[2].colour, kNoticeRed);
  EXPECT_EQ(notices.posted[2].text, "Advanced NIA mode: the modem still reports OFF after 3 writes (it is always on in "
                                    "this system) - still trying");
  // The modem takes it: one confirmation, and the count starts again.
  d0->rows.advanced_nia_mode->set_enabled(true);
  clock.advance(60);
  tick();
  EXPECT_TRUE(journal_has("ADVNIA ALWAYS: confirmed ON by the modem after 5 write(s)"));
  EXPECT_EQ(notices.posted.back().colour, kNoticeGreen);
}

TEST_F(modem_supervisors, the_rhu_mirrors_the_modem_and_keeps_the_architecture_when_it_goes) {
  auto& rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM1"));
  rhu.active = true;
  rhu.type_code = 48;
  rhu.variant = 0x20;
  d0->rows.architecture->set_value(1);
  d0->rows.architecture->clear_no_data();
  d0->rows.advanced_nia_mode->set_enabled(true);
  d0->rows.system_update_rate->set_value(12.5);
  d0->rows.system_update_rate->clear_no_data();
  tick();
  EXPECT_EQ(rhu.rows.architecture->value(), 1);
  EXPECT_TRUE(rhu.rows.architecture->not_applicable);
  EXPECT_TRUE(rhu.rows.advanced_nia_mode->is_enabled());
  EXPECT_DOUBLE_EQ(rhu.rows.system_update_rate->value(), 12.5);
  EXPECT_FALSE(rhu.rows.system_update_rate->no_data);
  EXPECT_EQ(gparams().system_architecture_last, 1);

  // The modem's row holds nothing read (the modem went away): the last value read is kept.
  d0->rows.architecture->set_value(2);
  d0->rows.architecture->set_no_data();
  tick();
  EXPECT_TRUE(rhu.rows.architecture->no_data);
  EXPECT_EQ(gparams().system_architecture_last, 1);
}

// The RHU shows the fused-track rate and the RSSI of the mobile beacon it takes fused records
// from: with positions from the mobile beacon alone, the rate of its own fused frames; no
// rate measured is no data, never a stale number.
TEST_F(modem_supervisors, the_rhu_shows_the_fused_track_rate_and_the_rssi_of_the_fusing_rovik) {
  auto& rhu = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM1"));
  rhu.active = true;
  rhu.type_code = 48;
  rhu.variant = 0x20;
  const bool saved_source = gparams().rovik_only_source;
  const int32_t saved_rovik = last_fusion_rovik_address();
  gparams().rovik_only_source = true;
  fix_rates().clear();
  // Twenty fused frames of mobile beacon 9, 100 ms apart, the last just now.
  const int64_t now = live_tick_ms();
  for (int i = 0; i < 20; ++i) fix_rates().fix_rate_add(1, 9, 100 * i, now - 100 * (19 - i));
  last_fusion_rovik_address() = 9;
  tick();
  ASSERT_NE(rhu.rows.sensor_fusion_rate, nullptr);
  EXPECT_FALSE(rhu.rows.sensor_fusion_rate->no_data);
  EXPECT_NEAR(rhu.rows.sensor_fusion_rate->value(), 10.0, 0.5);
  EXPECT_EQ(rhu.reported_address, 9);

  // Nothing measured any more; an address outside 1..254 leaves the RSSI source alone.
  fix_rates().clear();
  last_fusion_rovik_address() = 0;
  tick();
  EXPECT_TRUE(rhu.rows.sensor_fusion_rate->no_data);
  EXPECT_EQ(rhu.reported_address, 9);

  // From the modem's stream, with no mobile beacon heard: no rate either.
  gparams().rovik_only_source = false;
  tick();
  EXPECT_TRUE(rhu.rows.sensor_fusion_rate->no_data);
  gparams().rovik_only_source = saved_source;
  last_fusion_rovik_address() = saved_rovik;
}

TEST_F(modem_supervisors, the_modem_clock_is_written_after_a_reset_and_confirmed) {
  gparams().modem_time_sync_pc = true;
  gparams().modem_time_sync_on_reset = true;
  // A modem clock counting from its reset: writes at growing spacings, each refused after 10 s.
  std::vector<double> writes;
  const double start = clock.now();
  int64_t modem_ms = 10000;
  for (int second = 0; second <= 720; ++second) {
    time_sync().time_sync_sample(modem_ms += 1000, pc_clock_ms());
    const size_t before = notices.posted.size();
    tick();
    for (size_t i = before; i < notices.posted.size(); ++i)
      if (notices.posted[i].text.find("the modem restarted") != std::string::npos) writes.push_back(notices.posted[i].at - start);
    clock.advance(1);
  }
  ASSERT_EQ(writes.size(), 5u);
  EXPECT_EQ(writes[0], 0);
  // The first retry waits for the refusal of the first write (10 s after it) as well.
  EXPECT_EQ(writes[2] - writes[1], 30);
  EXPECT_EQ(writes[3] - writes[2], 60);
  EXPECT_EQ(writes[4] - writes[3], 600);
  EXPECT_TRUE(journal_has("TIME SYNC (modem restart): the modem restarted (its clock counts from its reset) - the PC "
                          "time written once - checking"));
  EXPECT_TRUE(journal_has("TIME SYNC (modem restart): NOT applied - the modem clock still counts from its reset"));
  drain();
  size_t sync_commands = 0;
  for (const auto& c : modem_commands()) sync_commands += c.code == 29;
  EXPECT_EQ(sync_commands, 5u) << "each write reached the modem";

  // The button: the clock set 3 s after the write is confirmed for time_sync_msg_sec seconds.
  clock.advance(20);
  time_sync_button();
  EXPECT_EQ(notices.posted.back().text, "Time sync: sent to the modem - checking");
  clock.advance(2);
  time_sync().time_sync_sample(1700000000000LL, pc_clock_ms());
  tick();
  EXPECT_EQ(notices.posted.back().text, "Time sync: sent to the modem - checking") << "not before 3 s";
  clock.advance(1);
  tick();
  EXPECT_EQ(notices.posted.back().text, "Time sync: confirmed - the modem clock is set");
  EXPECT_EQ(notices.posted.back().colour, kNoticeGreen);
  EXPECT_EQ(notices.posted.back().seconds, gparams().time_sync_msg_sec);

  gparams().modem_time_sync_pc = false;
  time_sync_button();
  EXPECT_TRUE(journal_has("TIME SYNC (button): NOT applied - switched off in Settings (Sync the modem time with the "
                          "PC)"));
  EXPECT_EQ(notices.posted.back().colour, kNoticeRed);
}

TEST_F(modem_supervisors, boost_writes_only_a_router_block_that_was_read_from_a_plain_modem) {
  EXPECT_EQ(run_answer("boost modem"), "ERROR boost: usage: boost <modem|rhu> on|off");
  EXPECT_EQ(run_answer("boost hub on"), "ERROR boost: target must be \"modem\" or \"rhu\"");
  EXPECT_EQ(run_answer("boost rhu on"), "ERROR boost: no rhu in the device list");
  const std::string name = device_display_name(d0);
  // "main" is the modem; its block was read, it is a plain modem: the bit is written.
  const size_t since = sim.net.request_count();
  EXPECT_EQ(run_answer("boost main on").rfind("OK boost: update-rate boost -> on on " + name +
                                                  " (router parameters written).",
                                              0),
            0u);
  drain();
  EXPECT_FALSE(seen(proto::kRegRouterFirst, since).empty()) << "the router block went to the modem";
  EXPECT_TRUE(journal_has("BOOST: " + name + " -> on"));

  const uint8_t variant = d0->variant;
  d0->variant = 0x70;  // not a normal modem
  EXPECT_EQ(run_answer("boost modem off").rfind("REFUSED boost: " + name + " (usecase 112) is not a plain modem", 0), 0u);
  d0->variant = variant;
  d0->router_read = false;
  const size_t before = sim.net.request_count();
  EXPECT_EQ(run_answer("boost modem off"),
            "REFUSED boost: the router parameters of " + name +
                " have never been READ, so writing them back would send values the Vodudoduz does not have. Nothing "
                "was written.");
  drain();
  EXPECT_TRUE(seen(proto::kRegRouterFirst, before).empty());
}

}  // namespace
}  // namespace vz
