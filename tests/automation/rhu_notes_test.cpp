// The RHU notes against the simulated network with a plain modem on the port and an awake
// mobile beacon: no RHU gives the not-connected note every 2 s (and the time since the
// beacon has been awake, which the stream state reads); the 3D viewer in control takes the
// note away; an RHU that hears nothing names the likeliest reason; a paused stream names the
// oscilloscope.
#include <gtest/gtest.h>

#include "automation/commands/command_families.h"
#include "automation/commands/command_hooks.h"
#include "automation/commands/command_notices.h"
#include "base/settings/global_params.h"
#include "devices/params/choice_rows.h"
#include "devices/ports/port_units.h"
#include "devices/records/parameter_tree.h"
#include "firmware/fw_start.h"
#include "live/stream/fix_rate.h"
#include "live/stream/live_clock.h"
#include "live/stream/stream_state.h"
#include "map/data/submap_model.h"
#include "tests/automation/radio_commands_fixture.h"

namespace vz {
namespace {

using testsupport::type_where;

struct notices_capture final : command_notices {
  void post_notice(notice_slot, const std::string&, double, uint32_t) override {}
  void show_notice(bool on, notice_slot slot, const std::string& text, double seconds, uint32_t colour) override {
    shown.push_back({on, slot, text, seconds, colour});
  }
  struct entry {
    bool on;
    notice_slot slot;
    std::string text;
    double seconds;
    uint32_t colour;
  };
  std::vector<entry> shown;
};

// The oscilloscope hold and the firmware update as the stream state sees them.
struct stream_inputs final : stream_state_inputs {
  bool hold = false, updating = false;
  bool oscilloscope_hold() override { return hold; }
  bool fw_update_busy() override { return updating; }
  bool fw_port_hold_active() override { return false; }
  int32_t fw_flash_indicator_state() override { return 0; }
  bool fw_held_port_is_rovik_or_modem() override { return false; }
  double idle_mark() override { return rhu_awake_rovik_since(); }
};

// No port list: the scan of the USB ports is marked done or not by hand.
struct no_port_list final : port_list_source {
  bool read_ports(std::vector<listed_port>&) override { return false; }
  void select_main_port(const std::string&) override {}
};

class rhu_notes_test : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    units = std::make_unique<tport_units>(list, ports);
    units->scan_flag = true;  // the ports were scanned: no RHU on one of them
    set_port_units(units.get());
    saved_params = gparams();
    saved_notices = command_notices_link();
    command_notices_link() = &notices;
    rhu_notes_reset();
    stream_status() = modem_stream_status{};
    gparams().rhu_hears_source = 0;  // the RHU's own telemetry says whether it hears
    main_submaps().set_map_frozen_flag(false);
    d0->last_good_exchange = clock.now();
    rovik = identified(7, type_where(device_type_is_rovik));
  }
  void TearDown() override {
    device_command_hooks().control_with_3d_viewer = nullptr;
    command_notices_link() = saved_notices;
    stream_status() = modem_stream_status{};
    main_submaps().set_map_frozen_flag(false);
    rhu_notes_reset();
    gparams() = saved_params;
    set_port_units(nullptr);
    units.reset();
    radio_commands_test::TearDown();
  }
  // The RHU's telemetry came just now; it hears a mobile beacon or nothing.
  void rhu_telemetry(bool hears) {
    stream_status().telemetry_time = live_now();
    stream_status().hears_flag = hears;
  }
  // Two seconds on, the modem still answering, and the notes run.
  void next_run() {
    clock.advance(2);
    d0->last_good_exchange = clock.now();
    rhu_notes();
  }
  std::vector<notices_capture::entry> shown_on(notice_slot slot) const {
    std::vector<notices_capture::entry> out;
    for (const auto& e : notices.shown)
      if (e.slot == slot) out.push_back(e);
    return out;
  }

  no_port_list ports;
  std::unique_ptr<tport_units> units;
  notices_capture notices;
  global_params saved_params;
  command_notices* saved_notices = nullptr;
  trobot_vodudoduz_parameters* rovik = nullptr;
};

TEST_F(rhu_notes_test, an_awake_rovik_without_an_rhu_is_noted_every_2_s_and_its_awake_time_kept) {
  rhu_notes();
  ASSERT_EQ(shown_on(notice_slot::rhu_not_connected).size(), 1u);
  const auto first = shown_on(notice_slot::rhu_not_connected)[0];
  EXPECT_TRUE(first.on);
  EXPECT_EQ(first.text, "RHU not connected - the rovik position (its own ultrasound fixes and sensor fusion) is not received");
  EXPECT_EQ(first.colour, 0x0000FFu);
  EXPECT_EQ(first.seconds, 5) << "5 s while rhu_hears_steady is on";
  const double since = rhu_awake_rovik_since();
  EXPECT_NE(since, 0);

  rhu_notes();
  EXPECT_EQ(notices.shown.size(), 1u) << "at most once every 2 s";
  gparams().rovik_only_source = false;
  next_run();
  ASSERT_EQ(shown_on(notice_slot::rhu_not_connected).size(), 2u);
  EXPECT_EQ(shown_on(notice_slot::rhu_not_connected)[1].text, "RHU not connected - sensor fusion track is not received");
  EXPECT_EQ(rhu_awake_rovik_since(), since) << "the awake time stays while the rovik is awake";

  // The rovik falls asleep: the awake time ends and, in the steady mode, the note goes at once.
  rovik->sleeping = true;
  next_run();
  EXPECT_EQ(rhu_awake_rovik_since(), 0);
  ASSERT_EQ(shown_on(notice_slot::rhu_not_connected).size(), 3u);
  EXPECT_FALSE(shown_on(notice_slot::rhu_not_connected)[2].on);
}

TEST_F(rhu_notes_test, the_not_connected_note_waits_for_the_usb_port_scan_at_start_up) {
  ASSERT_TRUE(gparams().startup_read_first);
  units->scan_flag = false;
  rhu_notes();
  EXPECT_TRUE(shown_on(notice_slot::rhu_not_connected).empty()) << "the ports were not scanned yet";
  // Scanned, but a unit on a USB port has not told what it is yet.
  units->scan_flag = true;
  auto& usb = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(1, &list, "ttyUSB1"));
  next_run();
  EXPECT_TRUE(shown_on(notice_slot::rhu_not_connected).empty()) << "an unread USB unit may be the RHU";
  usb.firmware_major = 8;
  next_run();
  ASSERT_EQ(shown_on(notice_slot::rhu_not_connected).size(), 1u);
  EXPECT_TRUE(shown_on(notice_slot::rhu_not_connected)[0].on);
  // Without the start-up reading order the note does not wait.
  units->scan_flag = false;
  gparams().startup_read_first = false;
  next_run();
  EXPECT_EQ(shown_on(notice_slot::rhu_not_connected).size(), 2u);
}

TEST_F(rhu_notes_test, no_note_while_the_3d_viewer_has_control_and_its_note_goes) {
  device_command_hooks().control_with_3d_viewer = [] { return true; };
  rhu_notes();
  ASSERT_EQ(notices.shown.size(), 1u);
  EXPECT_FALSE(notices.shown[0].on);
  EXPECT_EQ(notices.shown[0].slot, notice_slot::rhu_not_connected);
  EXPECT_EQ(rhu_awake_rovik_since(), 0);
}

TEST_F(rhu_notes_test, an_rhu_that_hears_nothing_names_the_likeliest_reason) {
  trobot_vodudoduz_parameters* rhu = identified(9, kModemType);
  rhu->variant = 0x20;
  ASSERT_NE(rovik->rows.imu_sensor_fusion, nullptr);
  ASSERT_NE(d0->rows.advanced_nia_mode, nullptr);
  struct reason_case {
    bool fusion_on, frozen, steady;
    std::string text;
  };
  const std::string head = "RHU is connected but hears nothing - ";
  const reason_case cases[] = {
      {false, true, true, head + "rovik 7: IMU sensor fusion is OFF"},
      {true, false, true, head + "the map is not frozen - the rovik streams only on a frozen map"},
      {true, true, true,
       head + "no sensor fusion from rovik 7 for more than 10 s - check the rovik stream channel (the RHU listens on "
              "its own) and its registration"},
      {true, true, false,
       head + "rovik 7: fusion, frozen map and Advanced NIA are OK - left: the rovik stream channel (the RHU listens "
              "on its own) and its registration"},
  };
  // Silent (no telemetry) and nothing heard: the RHU's uptime row carries no live data.
  ASSERT_NE(rhu->rows.time_from_reset, nullptr);
  rhu->rows.time_from_reset->no_data = true;
  next_run();
  EXPECT_TRUE(rhu->rows.time_from_reset->no_data);
  d0->rows.advanced_nia_mode->not_applicable = false;
  d0->rows.advanced_nia_mode->set_enabled(true);
  for (const reason_case& c : cases) {
    rovik->rows.imu_sensor_fusion->set_enabled(c.fusion_on);
    main_submaps().set_map_frozen_flag(c.frozen);
    gparams().rhu_hears_steady = c.steady;
    rhu_telemetry(false);
    notices.shown.clear();
    next_run();
    const auto notes = shown_on(notice_slot::rhu_hears_nothing);
    ASSERT_EQ(notes.size(), 1u) << c.text;
    EXPECT_EQ(notes[0].text, c.text);
    EXPECT_EQ(notes[0].seconds, c.steady ? 5 : 3);
    EXPECT_TRUE(shown_on(notice_slot::rhu_not_connected).empty()) << "an RHU is connected";
    EXPECT_FALSE(rhu->rows.time_from_reset->no_data) << "the stream has a state";
  }
  // Advanced NIA off in the modem, the rest in order.
  gparams().rhu_hears_steady = true;
  d0->rows.advanced_nia_mode->set_enabled(false);
  notices.shown.clear();
  next_run();
  ASSERT_EQ(shown_on(notice_slot::rhu_hears_nothing).size(), 1u);
  EXPECT_EQ(shown_on(notice_slot::rhu_hears_nothing)[0].text, head + "Advanced NIA is OFF in the modem");
  // Without the chain of reasons the note says only what is missing.
  gparams().stream_chain_reason = false;
  notices.shown.clear();
  next_run();
  ASSERT_EQ(shown_on(notice_slot::rhu_hears_nothing).size(), 1u);
  EXPECT_EQ(shown_on(notice_slot::rhu_hears_nothing)[0].text,
            head + "the rovik position (its own ultrasound fixes and sensor fusion) is not received");
  // It hears again: the note goes at once.
  rhu_telemetry(true);
  notices.shown.clear();
  next_run();
  ASSERT_EQ(shown_on(notice_slot::rhu_hears_nothing).size(), 1u);
  EXPECT_FALSE(shown_on(notice_slot::rhu_hears_nothing)[0].on);
}

TEST_F(rhu_notes_test, a_paused_stream_names_the_oscilloscope_or_the_device_being_updated) {
  trobot_vodudoduz_parameters* rhu = identified(9, kModemType);
  rhu->variant = 0x20;
  stream_inputs inputs;
  stream_status().inputs = &inputs;
  gparams().rhu_hears_source = 1;
  rhu_telemetry(false);
  struct pause_case {
    bool hold, updating;
    std::string text;
  };
  const pause_case cases[] = {
      {true, false, "Sensor fusion paused - the oscilloscope is open (the rovik stream comes back when it closes)"},
      {false, true, "Sensor fusion paused - firmware update of Rovik n7 in progress; the stream comes back after it"},
  };
  fw_start_state().job_device_name = "Rovik n7";
  for (const pause_case& c : cases) {
    inputs.hold = c.hold, inputs.updating = c.updating;
    stream_status().fw_pause_mark = 0;
    notices.shown.clear();
    next_run();
    const auto notes = shown_on(notice_slot::rhu_fusion_paused);
    ASSERT_EQ(notes.size(), 1u) << c.text;
    EXPECT_EQ(notes[0].text, c.text);
    EXPECT_EQ(notes[0].colour, 0xFF0000u);
  }
  fw_start_state().job_device_name.clear();
}

TEST_F(rhu_notes_test, fused_records_without_own_fixes_through_the_rhu_are_noted) {
  trobot_vodudoduz_parameters* rhu = identified(9, kModemType);
  rhu->variant = 0x20;
  fix_rates().clear();
  // Fused frames relayed by the RHU arrive up to the moment the notes run; no own fix.
  for (int i = 0; i < 5; ++i) fix_rates().fix_rate_add(1, 7, 1000 + 50 * i, live_tick_ms() + 2000);
  rhu_telemetry(true);
  next_run();
  const auto notes = shown_on(notice_slot::rovik_no_own_fix);
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0].text,
            "Rovik 7: no own ultrasound fix (0x008A) through the RHU - the ultrasound layer is empty; the modem "
            "position is not used (rovik_only_source = 1). Check the rovik's 0x008A output (fusion mask bit 20)");
  EXPECT_EQ(notes[0].colour, 0x0080FFu);
  fix_rates().clear();
}

}  // namespace
}  // namespace vz
