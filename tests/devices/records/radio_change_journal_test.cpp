// The radio change log's texts of a device and the rows that keep a device's radio
// settings before default settings overwrite them.
#include "devices/records/radio_change_journal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "base/strings/string_table.h"
#include "base/util/radio_change_log.h"
#include "devices/link_fakes.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "support/temp_folder.h"

namespace {

using namespace vz;

std::vector<std::string> lines_of(const std::string& path) { return testsupport::read_crlf_lines(path); }

// The texts are computed from the arguments alone, so one table of result and expectation covers
// them. Unlisted profile ids, negative ones included, come back as "unknown_id_" plus the number
// rather than as an empty cell.
TEST(radio_change_journal, short_texts) {
  struct text_case {
    std::string got, want;
  };
  // A replay text is built from the value held before and the new one. For an address, the command
  // is sent to where the unit answers now and names the old address last: "  12" and "200" give
  // "setaddr 200 12". Leading blanks and trailing text around a number are ignored, so "12 (old)"
  // reads as 12. An address of 0 or 255, a text that does not start with a number, or one too long
  // for an integer gives "MANUAL". In the sleep commands the second flag drops the address from
  // the text.
  const text_case cases[] = {
      {radio_profile_kbps_text(0), "38"},
      {radio_profile_kbps_text(1), "100"},
      {radio_profile_kbps_text(2), "500"},
      {radio_profile_kbps_text(3), "400"},
      {radio_profile_kbps_text(4), "200"},
      {radio_profile_kbps_text(7), "unknown_id_7"},
      {radio_profile_kbps_text(-1), "unknown_id_-1"},
      {sleep_state_text(true), "sleeping"},
      {sleep_state_text(false), "awake"},
      {sleep_command_text(true, true, 12), "sleep"},
      {sleep_command_text(false, true, 12), "wake"},
      {sleep_command_text(true, false, 12), "devsleep 12"},
      {sleep_command_text(false, false, 200), "devwake 200"},
      {broadcast_note_text(true), "BROADCAST - affects every listed device, not just this row"},
      {broadcast_note_text(false), "single device"},
      {replay_command_text(rc_radio_address, "  12", "200"), "setaddr 200 12"},
      {replay_command_text(rc_radio_address, "12", "255"), "MANUAL"},
      {replay_command_text(rc_radio_address, "0", "12"), "MANUAL"},
      {replay_command_text(rc_radio_address, "x12", "13"), "MANUAL"},
      {replay_command_text(rc_radio_address, "12 (old)", "13kb"), "setaddr 13 12"},
      {replay_command_text(rc_radio_address, "99999999999999999999999", "13"), "MANUAL"},
      {replay_command_text(rc_radio_profile, " 3 (400)", "1"), "setprofile 3"},
      {replay_command_text(rc_radio_profile, "fast", "1"), "MANUAL"},
      {replay_command_text(rc_radio_channel, "3", "4"), "MANUAL"},
  };
  for (const text_case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(radio_change_journal, device_roles_and_cpu_ids) {
  // The string table is shared by the whole process and another test may have filled it already,
  // so it is built only when empty.
  if (string_entry_count() == 0) build_string_table();
  EXPECT_EQ(journal_device_kind_text(nullptr), "DEVICE");
  EXPECT_EQ(journal_device_cpu_text(nullptr), "");
  trobot_vodudoduz_parameters d(9);
  struct role_case {
    uint8_t type;
    const char* role;
  };
  // One record is reused and only its type code changes. Codes 10 and 0 fall back to "DEVICE", the
  // same text a null record gets.
  for (const role_case& c : {role_case{48, "MODEM"}, role_case{54, "MODEM"}, role_case{23, "ROVIK"},
                             role_case{42, "BEACON"}, role_case{10, "DEVICE"}, role_case{0, "DEVICE"}}) {
    d.type_code = c.type;
    // The cast matters for the failure message: a uint8_t would be streamed as a character, not as
    // a number.
    EXPECT_EQ(journal_device_kind_text(&d), c.role) << int(c.type);
  }
  // The id bytes sit at even positions with zeros between them, and the text takes them from the
  // highest down: positions 4, 2 and 0 hold 0x33, 0x22 and 0x11, which gives "332211".
  d.rows.cpu_id->cpu_id = {0x11, 0, 0x22, 0, 0x33, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(journal_device_cpu_text(&d), "332211");
}

TEST(radio_change_journal, defaults_apply_keeps_the_settings_held_before) {
  testsupport::temp_folder dir;
  // Folder, clock, tick and user all come through these links, so every cell of the written file
  // is fixed and the whole file can be compared.
  radio_change_links links;
  links.folder = [&] { return dir.path() + "/"; };
  links.now_days = [] { return 45658 + 9.0 / 24; };  // 2025-01-01 09:00
  links.tick_ms = [] { return int64_t(1000); };
  links.current_user = [] { return std::string("operator"); };
  tradio_change_logger log(links);
  defaults_apply_values v;
  v.role = "BEACON";
  v.cpu = "A1B2C3";
  v.address = 12;
  v.radio_profile = 3;
  v.channel = 20;
  v.base_freq_text = "868.000";
  v.band = 1;
  v.update_rate_text = "8.0";
  // The call opens a transaction, writes a summary row, then one row for each kept setting, and
  // closes it. The reason text ends up in both the opening note and the summary row. Profile 3 is
  // written as its rate, "400", which is also the number in its reverse command. The address row
  // gets "MANUAL" because its new value, "from_defaults_template", holds no address to send a
  // command to.
  journal_defaults_apply(log, v, "Default button");
  // The logger is still alive when the file is read, so its rows must be flushed to disk first.
  log.flush();
  const std::vector<std::string> lines = lines_of(log.file_name());
  // The file as written: one transaction, the values held before the apply.
  const std::vector<std::string> golden = {
      R"x(gseq,time,actor,txn,action_id,action,role,cpu_id,address,param_key,prev_value,new_value,reverse_cmd,note)x",
      R"x(1,"2025-01-01 09:00:00.000","operator",1,78,"NOTE","","",0,"","","","MANUAL","TXN BEGIN: defaults apply on dev 12: Default button")x",
      R"x(2,"2025-01-01 09:00:00.000","operator",1,70,"DEFAULTS_APPLY","BEACON","A1B2C3",12,"defaults.apply","device_settings","device_defaults","MANUAL","Default button - the rows in this transaction are the values held BEFORE the apply")x",
      R"x(3,"2025-01-01 09:00:00.000","operator",1,60,"RADIO_PROFILE","BEACON","A1B2C3",12,"radio.profile_kbps","400","from_defaults_template","setprofile 400","pre-apply value")x",
      R"x(4,"2025-01-01 09:00:00.000","operator",1,61,"RADIO_ADDRESS","BEACON","A1B2C3",12,"radio.address","12","from_defaults_template","MANUAL","pre-apply value; if the unit reappears on another address use ""chaddr <newaddr> <cpu6hex> 12""")x",
      R"x(5,"2025-01-01 09:00:00.000","operator",1,62,"RADIO_CHANNEL","BEACON","A1B2C3",12,"radio.channel","20","from_defaults_template","MANUAL","pre-apply value")x",
      R"x(6,"2025-01-01 09:00:00.000","operator",1,63,"RADIO_BASE_FREQ","BEACON","A1B2C3",12,"radio.base_freq_mhz","868.000","from_defaults_template","MANUAL","pre-apply value")x",
      R"x(7,"2025-01-01 09:00:00.000","operator",1,64,"RADIO_BAND","BEACON","A1B2C3",12,"radio.system_profile_band","1","from_defaults_template","MANUAL","pre-apply value (numeric band index, not the translated caption)")x",
      R"x(8,"2025-01-01 09:00:00.000","operator",1,68,"UPDATE_RATE","BEACON","A1B2C3",12,"radio.update_rate_hz","8.0","from_defaults_template","MANUAL","pre-apply value")x",
      R"x(9,"2025-01-01 09:00:00.000","operator",1,78,"NOTE","","",0,"","","","MANUAL","TXN END")x",
  };
  EXPECT_EQ(lines, golden);
  // Zero means that no transaction is open, so rows logged later would not join this one.
  EXPECT_EQ(log.txn_current(), 0);
}

// The longer countdown of 220 needs device 0 to be active, of type 48 and to have improved sleep
// enabled. The test reaches that state once, then breaks the type and the activity one at a time,
// restoring the type before the second, so each condition is shown to matter alone. A null list
// gives the plain 150.
TEST(radio_change_journal, waking_countdown_follows_device0_improved_sleep) {
  if (string_entry_count() == 0) build_string_table();
  EXPECT_EQ(wake_countdown_start(nullptr), 150);
  trobots_list list;
  trobot_vodudoduz_parameters* zero = list.device(0);
  zero->type_code = 48;
  zero->active = true;
  zero->rows.improved_sleep_period->set_value(10);
  zero->rows.improved_sleep_mode->set_enabled(false);
  EXPECT_EQ(wake_countdown_start(&list), 150);
  zero->rows.improved_sleep_mode->set_enabled(true);
  EXPECT_EQ(wake_countdown_start(&list), 220);
  zero->type_code = 24;
  EXPECT_EQ(wake_countdown_start(&list), 150);
  zero->type_code = 48;
  zero->active = false;
  EXPECT_EQ(wake_countdown_start(&list), 150);

  // The comparison is strict: with a threshold of 10, a quality of 9 is below it and 10 is not.
  // Device 0 is inactive at this point, and its threshold row still counts.
  zero->rows.tracking_quality_threshold->set_value(10);
  EXPECT_TRUE(below_tracking_quality_threshold(&list, 9));
  EXPECT_FALSE(below_tracking_quality_threshold(&list, 10));
  EXPECT_FALSE(below_tracking_quality_threshold(nullptr, 0));
  // Type 48 is not enough by itself; the mode row alone turns the answer.
  EXPECT_FALSE(rovik_mode_or_robot(*zero));
  zero->rows.rovik_mode->set_enabled(true);
  EXPECT_TRUE(rovik_mode_or_robot(*zero));
}

}  // namespace

namespace {

// A mobile beacon whose own stream was heard lately is not reported failing while the
// setting says so; what counts as heard differs for the link (any own fix) and the
// position (a usable fix).
TEST(radio_change_journal, failure_codes_and_the_mobile_beacons_own_stream) {
  // Only address 9 was heard. A question about any fix is answered yes at once, while one about a
  // usable fix also depends on the usable flag. The period asked for is kept so that the test can
  // check where it came from.
  struct heard_stream : vz::live_stand_in {
    bool rovik_heard_within(int32_t address, bool usable_fix, int32_t ms) override {
      asked_ms = ms;
      return address == 9 && (!usable_fix || usable);
    }
    bool usable = false;
    int32_t asked_ms = 0;
  } live;
  testsupport::plugged<vz::live_link> plug(vz::device_links().live, live);
  vz::global_params& p = vz::gparams();
  // The parameters are shared by the process, so both values are put back at the end. Only EXPECT
  // checks lie between, because a failed ASSERT would return early and leave the changed values to
  // later tests.
  const bool saved_on = p.rovik_alive_from_own_stream;
  const int32_t saved_ms = p.rovik_own_stream_alive_ms;
  p.rovik_own_stream_alive_ms = 1500;
  trobots_list list;
  trobot_vodudoduz_parameters& heard = *list.device(9);
  trobot_vodudoduz_parameters& silent = *list.device(10);
  // Both records start out failing on both counts, so a code of 0 in the cases below can come only
  // from the stream.
  for (trobot_vodudoduz_parameters* d : {&heard, &silent}) {
    d->communication_status.set(false);  // failing
    d->location_status.set(false);
  }
  struct code_case {
    bool setting;
    bool usable;
    trobot_vodudoduz_parameters* d;
    bool link_fine;
    bool fix_fine;
  };
  // With the setting on, the heard beacon without a usable fix has a fine link but a failing
  // position, and a usable fix clears both. The silent beacon stays failing whatever the flag
  // says, and with the setting off the stream is ignored.
  const code_case cases[] = {
      {true, false, &heard, true, false}, {true, true, &heard, true, true},
      {true, true, &silent, false, false}, {false, true, &heard, false, false},
  };
  for (const code_case& c : cases) {
    p.rovik_alive_from_own_stream = c.setting;
    live.usable = c.usable;
    EXPECT_EQ(link_failure_code(c.d) == 0, c.link_fine);
    EXPECT_EQ(fix_failure_code(c.d) == 0, c.fix_fine);
  }
  EXPECT_EQ(live.asked_ms, 1500);
  // A null record reports no failure.
  EXPECT_EQ(link_failure_code(nullptr), 0);
  EXPECT_EQ(as_device_record(&heard), &heard);
  EXPECT_FALSE(service_zones_active(nullptr));
  list.list_rows().zones_active->set_enabled(true);
  EXPECT_TRUE(service_zones_active(&list));
  p.rovik_alive_from_own_stream = saved_on;
  p.rovik_own_stream_alive_ms = saved_ms;
}

}  // namespace

namespace {

// The unit lookups that ask other areas: the map window's current robot and popup device,
// the high-resolution mode of the stream or of device 0, the map build, the busy holds.
TEST(radio_change_journal, lookups_of_the_map_window_the_stream_and_the_busy_holds) {
  if (string_entry_count() == 0) build_string_table();
  // Both numbers start at -1, which stands for no robot and no popup device, and the lookups must
  // turn that into null.
  struct window : vz::map_view_stand_in {
    int32_t current_robot_number() override { return robot; }
    int32_t popup_device_address() override { return popup; }
    int32_t robot = -1, popup = -1;
  } map_view;
  struct table : vz::map_data_stand_in {
    void set_distance_decimals(int n) override { decimals = n; }
    bool map_build_assistant_open() override { return assistant; }
    int decimals = 0;
    bool assistant = false;
  } map_data;
  struct stream : vz::live_stand_in {
    bool stream_or_playback_active() override { return streaming; }
    bool stream_high_resolution() override { return high; }
    bool streaming = false, high = false;
  } live;
  testsupport::plugged<vz::map_view_link> plug_view(vz::device_links().map_view, map_view);
  testsupport::plugged<vz::map_data_link> plug_data(vz::device_links().map_data, map_data);
  testsupport::plugged<vz::live_link> plug_live(vz::device_links().live, live);
  trobots_list list;

  EXPECT_EQ(current_robot(&list), nullptr);
  map_view.robot = 3;
  EXPECT_EQ(current_robot(&list), list.robot(3));
  EXPECT_EQ(current_robot(nullptr), nullptr);
  EXPECT_EQ(popup_device(&list), nullptr);
  map_view.popup = 12;
  EXPECT_EQ(popup_device(&list), list.device(12));
  EXPECT_EQ(popup_device(nullptr), nullptr);

  // Device 0's row while nothing streams; the stream's own mode while it does.
  EXPECT_TRUE(high_resolution_mode(nullptr));
  list.device0()->rows.high_resolution_mode->set_enabled(false);
  // Applying returns the mode and also passes the number of distance decimals to the map data: 2
  // for normal resolution, 3 for high.
  EXPECT_FALSE(apply_high_resolution_mode(&list));
  EXPECT_EQ(map_data.decimals, 2);
  // Device 0's row is still off here, so the high mode can come only from the stream.
  live.streaming = live.high = true;
  EXPECT_TRUE(apply_high_resolution_mode(&list));
  EXPECT_EQ(map_data.decimals, 3);

  EXPECT_FALSE(auto_map_build_active());
  map_data.assistant = true;
  EXPECT_TRUE(auto_map_build_active());

  // Polling waits for a stream, a registered busy predicate or a firmware job.
  struct hold_case {
    // The first three fields are inputs and the last two are expected answers. A busy predicate
    // counts in both answers, whereas a firmware job counts only in the wider one.
    bool streaming, busy, firmware;
    bool stream_or_playback, any;
  } cases[] = {{false, false, false, false, false},
               {true, false, false, true, true},
               {false, true, false, true, true},
               {false, false, true, false, true}};
  bool busy = false, firmware = false;
  // The predicates capture the two locals by reference, so each case changes the answers by
  // assigning to them, without registering again.
  busy_register([&] { return busy; });
  fw_job_busy_register([&] { return firmware; });
  for (const hold_case& c : cases) {
    // Streaming was left on by the resolution checks above, so each case sets all three inputs,
    // the false ones too.
    live.streaming = c.streaming;
    busy = c.busy;
    firmware = c.firmware;
    EXPECT_EQ(stream_or_playback_active(), c.stream_or_playback);
    EXPECT_EQ(stream_playback_or_update_active(), c.any);
  }
  // The registered predicates refer to locals that end with this test, so the shared busy lists
  // are set up anew before it returns.
  busy_lists_init();
}

}  // namespace
