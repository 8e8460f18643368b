// The device commands in process, against the simulated network: a refused argument is
// answered and changes nothing (no request, no journal line, no setting), and the
// changing forms reach the device through the request queue.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "base/settings/global_params.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/imu_block.h"
#include "devices/fusion_beacon_fixture.h"
#include "devices/params/choice_rows.h"
#include "devices/records/parameter_tree.h"
#include "live/trackers/recorder.h"
#include "support/file_size_limit.h"
#include "support/temp_folder.h"
#include "devices/records/device_identity_texts.h"
#include "devices/params/number_rows.h"

namespace {

using testsupport::fusion_beacon_test;

// The commands run in the test's own process and leave their answer in the result file, so the
// tests can look at rows, settings, queue and journal right after a line. The simulated network,
// the device d at address 6 and the journal come from the base fixture.
class device_commands : public fusion_beacon_test {
 protected:
  void SetUp() override {
    fusion_beacon_test::SetUp();
    commands.clear();
    vz::add_command_families(commands);
    vz::trobot_vodudoduz_parameters& modem = *list.device(0);
    // The modem is marked as confirmed and the IMU block as read, so a command is not held back
    // for missing data. Tests about such refusals clear these flags themselves.
    modem.set_init_confirmed(true);
    d->imu_read = true;
    // The recorder is shared by the tests of the process. Without the reset, a device seen earlier
    // could change the answer to recstart without an address, which must be "no rovik seen yet".
    vz::recorder().reset();
  }
  // The answer the line gets, without its time stamp.
  std::string ask(const std::string& line) {
    // The old result file goes first, so lines[0] belongs to this command and not to an earlier
    // one.
    std::remove(vz::result_file_path().c_str());
    // The dispatcher gets the line twice, once in lower case and once as typed. That is how
    // "FlashBand AUTO" further down can find its command.
    EXPECT_TRUE(commands.dispatch(vz::lower_ascii(line), line)) << line;
    const auto lines = testsupport::read_crlf_lines(vz::result_file_path());
    // The first 22 characters are the time stamp, so a line of 30 characters yields its last 8. No
    // line, or one shorter than the stamp, gives an empty string, which then fails the caller's
    // comparison instead of throwing in substr.
    return lines.empty() || lines[0].size() < 22 ? std::string() : lines[0].substr(22);
  }
  vz::command_dispatcher commands;
};

// Every line in the table must be answered with its error and leave four things alone: the request
// queue, the journal, the settings and the network. Queue and journal are checked after each line,
// so a failure names its line; the others are compared once at the end.
TEST_F(device_commands, a_refused_argument_is_answered_and_sends_stores_and_journals_nothing) {
  struct bad {
    const char* line;
    const char* answer;
  };
  // Many values lie just outside their range: 0 and 255 for an address, 9 for an index up to 8,
  // -151 for a threshold down to -150, 2.56 for a time up to 2.55. Others have trailing letters, a
  // wrong sign, a missing argument or an unknown word. A new command with an argument should get
  // its cases here.
  const bad cases[] = {
      {"devsleep 0", "ERROR devsleep: bad radio address \"0\""},
      {"devsleep 255", "ERROR devsleep: bad radio address \"255\""},
      {"devwake 6x", "ERROR devwake: bad radio address \"6x\""},
      {"devoff six", "ERROR devoff: bad radio address \"six\""},
      {"devon -1", "ERROR devon: bad radio address \"-1\""},
      {"notx 1.5", "ERROR notx: bad radio address \"1.5\""},
      {"nosleep 6", "ERROR nosleep: usage: nosleep <radio_addr> on|off"},
      {"nosleep 6 maybe", "ERROR nosleep: expected on|off, got \"maybe\""},
      {"nosleep x on", "ERROR nosleep: bad radio address \"x\""},
      {"txpolicy maybe", "ERROR txpolicy: usage: txpolicy on|off|status"},
      {"flashband fast", "ERROR flashband: usage: flashband auto|legacy|status"},
      {"fusion 6 maybe", "ERROR fusion: expected on|off|status, got \"maybe\""},
      {"fusion 0 on", "ERROR fusion: bad radio address \"0\""},
      {"fusion 9 on", "ERROR fusion: no ACTIVE device at address 9"},
      {"imurate 6 9", "ERROR imurate: index must be 0..8"},
      {"imurate 6 fast", "ERROR imurate: index must be 0..8"},
      {"yawmode 6 4", "ERROR yawmode: mode must be 1|2|3"},
      {"yawmode 6 2 12", "ERROR yawmode: dist_m must be 0.1..10"},
      {"yawmode 6 2 far", "ERROR yawmode: dist_m must be 0.1..10"},
      {"panel 255", "ERROR panel: bad radio address \"255\""},
      {"modemtimings lost_retry_max", "ERROR modemtimings: usage: modemtimings status | modemtimings <key> <value>; "
                                      "keys: ext_rq_us_delay_ms, exchange_timeout_ms_500k, lost_retry_max, "
                                      "wake_burst_tr_keep, sleep_cmd_us_pause_ms, ah_tr_guard"},
      {"modemtimings no_such_key 3", "ERROR modemtimings: unknown key \"no_such_key\"; keys: ext_rq_us_delay_ms, "
                                     "exchange_timeout_ms_500k, lost_retry_max, wake_burst_tr_keep, "
                                     "sleep_cmd_us_pause_ms, ah_tr_guard"},
      {"rssi low 1", "ERROR rssi low: usage: rssi low <dBm> (-150..0: the threshold of the averaged RSSI, "
                     "rssi_low_dbm)"},
      {"rssi low -151", "ERROR rssi low: usage: rssi low <dBm> (-150..0: the threshold of the averaged RSSI, "
                        "rssi_low_dbm)"},
      {"rssi width many", "ERROR rssi width: usage: rssi width <dB> (0..60: the width of the membership around "
                          "the threshold, rssi_low_width_db; 0 = the hard compare of the average)"},
      {"rssi loud 3", "ERROR rssi: usage: rssi status | rssi low <dBm> | rssi tau <s> | rssi width <dB> | rssi "
                      "dwell <s>"},
      {"twinguard maybe", "ERROR twinguard: usage: twinguard on|off|status"},
      {"uscurves engine cubic", "ERROR uscurves engine: pspline|lsq|spline|rovik"},
      {"uscurves dump huge", "ERROR uscurves dump: usage: uscurves dump short|mid|long|ref [<addr>]"},
      {"uscurves mid maybe", "ERROR uscurves: usage: uscurves short|mid|long|ref on|off | uscurves engine "
                             "pspline|lsq|spline|rovik | uscurves dump short|mid|long|ref [<addr>] | uscurves "
                             "status"},
      {"imurec 0 on", "ERROR imurec: bad address \"0\""},
      {"imurec 6 sideways", "ERROR imurec: value must be on|off|manual|auto|status"},
      {"recstart 300", "ERROR recstart: bad address \"300\""},
      {"recstart", "ERROR recstart: no rovik seen yet"},
      {"recdrain 6", "ERROR recdrain: no manual record running or held (recorder addr=6 state="},
      {"usprefilter 6 2", "ERROR usprefilter: value must be 0|1"},
      {"usprefilter 6 on", "ERROR usprefilter: value must be 0|1"},
      {"loopset 6 12", "ERROR loopset: value must be auto|superslow|slow|fast|complementary (20|19|11|18|21); "
                       "archive sets are not in the Vodudoduz"},
      {"cftau 6 2.56", "ERROR cftau: value must be 0.01..2.55 s or default"},
      {"cftau 6 slow", "ERROR cftau: value must be 0.01..2.55 s or default"},
      {"fparam 6 no_such_key 3", "ERROR fparam: unknown key \"no_such_key\" (fparam 6 status lists them)"},
      {"smreplace 1 2 2", "ERROR smreplace: bad arguments \"1\" \"2\" \"2\""},
      {"smreplace -1 2 3", "ERROR smreplace: bad arguments \"-1\" \"2\" \"3\""},
      {"smreplace 1 0 3", "ERROR smreplace: bad arguments \"1\" \"0\" \"3\""},
      {"smreplace 1 2", "ERROR smreplace: usage: smreplace <submap id> <old addr> <new addr>"},
      {"rhustream loud", "ERROR rhustream: usage: rhustream on|off|status"},
      {"rhumode 6", "ERROR rhumode: no RHU on an extra USB port"},
      {"guistall 99", "ERROR guistall: usage: guistall <ms 100..60000>"},
      {"guistall 60001", "ERROR guistall: usage: guistall <ms 100..60000>"},
      {"guistall long", "ERROR guistall: usage: guistall <ms 100..60000>"},
      {"admin root", "ERROR admin: usage: admin on|off|user"},
      {"setrate 3", "ERROR setrate: usage: setrate 0.5|1|2|4|8|12|16|max"},
      {"streamfill tau 0", "ERROR streamfill tau: usage: streamfill tau <ms> (1..10000"},
      {"streamfill tau 10001", "ERROR streamfill tau: usage: streamfill tau <ms> (1..10000"},
      {"streamfill guard -1", "ERROR streamfill guard: usage: streamfill guard <ms> (0 = off"},
      {"streamfill fast", "ERROR streamfill: usage: streamfill on|off|status | streamfill mode 0|1"},
      {"comeback quiet 0", "ERROR comeback quiet: usage: comeback quiet <s> (1..3600"},
      {"comeback mode 2", "ERROR comeback mode: usage: comeback mode 0|1"},
      {"comeback later", "ERROR comeback: usage: comeback status | comeback mode 0|1 | comeback quiet <s>"},
  };
  // The whole settings text is kept, so a change to any value it contains is noticed, not just to
  // the one a line names.
  const std::string settings_before = vz::global_params_text(vz::gparams());
  const int32_t rate_before = d->rows.imu_streaming_rate->value();
  const size_t requests_before = sim.net.request_count();
  for (const bad& c : cases) {
    const size_t journal_before = journal.size();
    const std::string answer = ask(c.line);
    // The answer is cut to the length of the expected text, so an entry may hold just the
    // beginning. "usage: streamfill tau <ms> (1..10000" leaves the rest of that answer open.
    EXPECT_EQ(answer.substr(0, std::string(c.answer).size()), c.answer) << c.line;
    EXPECT_EQ(vz::get_async_queue()->count(), 0) << c.line << ": a request was queued";
    // The text after << is evaluated when the check fails, not before, so back() is not called on
    // a journal that is still empty.
    EXPECT_EQ(journal.size(), journal_before) << c.line << ": journalled " << journal.back();
  }
  // The queue is run out before the count is compared. A request still waiting there would not
  // show in the network's count yet.
  drain();
  EXPECT_EQ(sim.net.request_count(), requests_before) << "a refused line reached the network";
  EXPECT_EQ(vz::global_params_text(vz::gparams()), settings_before) << "a refused line changed a setting";
  EXPECT_EQ(d->rows.imu_streaming_rate->value(), rate_before);
  EXPECT_FALSE(d->rows.imu_streaming_rate->modified);
}

// A write sends the whole IMU block, so one built before the block was read would put unknown
// values into the device. The three changing commands must therefore refuse, while the plain
// fusion query still answers and reports imu_read=False.
TEST_F(device_commands, a_device_whose_imu_block_was_never_read_is_not_written) {
  // This takes back what SetUp prepared; the device stays active, so the refusal can come from
  // nothing but the unread block.
  d->imu_read = false;
  struct gated {
    const char* line;
    const char* answer;
  };
  const gated cases[] = {
      {"fusion 6 on", "ERROR fusion: IMU parameters of device 6 are not read yet - the write would overwrite "
                      "unknown values; select it once in the GUI or wait"},
      {"imurate 6 3", "ERROR imurate: IMU parameters of device 6 are not read yet"},
      {"yawmode 6 2", "ERROR yawmode: IMU parameters of device 6 are not read yet"},
  };
  for (const gated& c : cases) EXPECT_EQ(ask(c.line), c.answer) << c.line;
  EXPECT_EQ(vz::get_async_queue()->count(), 0);
  // The state of the switch is taken from the row and not written out here, so the test does not
  // depend on the fixture's default.
  EXPECT_EQ(ask("fusion 6"), "OK fusion: " + vz::device_display_name(d) + " imu_read=False fusion_enabled=" +
                                 (d->rows.imu_sensor_fusion_master->is_enabled() ? "True" : "False"));
}

// After each command the row is compared as well as the answer, since the block is later built
// from the rows. The requests are looked at once, at the end, when the queue is run out.
TEST_F(device_commands, the_changing_forms_write_the_rows_and_journal_the_way_back) {
  const std::string name = vz::device_display_name(d);
  // A known start value makes the answer and the journal line predictable: index 2 -> 5, with
  // "imurate 6 2" as the way back.
  d->rows.imu_streaming_rate->set_value(2);
  EXPECT_EQ(ask("imurate 6 5").rfind("OK imurate: " + name + " index 2 -> 5 (", 0), 0u);
  EXPECT_EQ(d->rows.imu_streaming_rate->value(), 5);
  EXPECT_TRUE(d->rows.imu_streaming_rate->modified);
  // back() on an empty journal is undefined, so the test has to stop here if nothing was
  // journalled.
  ASSERT_FALSE(journal.empty());
  EXPECT_EQ(journal.back(), "IMURATE: " + name + " imu streaming rate index 2 -> 5 (return = imurate 6 2)");

  // A decimal comma is accepted like a point: "0,5" is stored as 0.5 here, and "0,25" as 0.25 for
  // cftau below. The mode counts from 1 but the row from 0, so mode 3 becomes entry 2.
  const std::string yaw = ask("yawmode 6 3 0,5");
  EXPECT_EQ(yaw.rfind("OK yawmode: " + name + " mode ", 0), 0u) << yaw;
  EXPECT_EQ(d->rows.initial_heading->value(), 2) << "mode 3 is the row's third entry";
  EXPECT_DOUBLE_EQ(d->rows.fusion_pair_base->value(), 0.5);

  EXPECT_EQ(ask("fusion 6 off").rfind("OK fusion: " + name + " imu fusion=off - IMU block write queued.", 0), 0u);
  EXPECT_FALSE(d->rows.imu_sensor_fusion_master->is_enabled());
  EXPECT_EQ(journal.back(), "FUSION: " + name + " imu fusion -> off (IMU block write queued)");

  EXPECT_EQ(ask("loopset 6 auto").rfind("OK loopset: " + name + " ", 0), 0u);
  EXPECT_EQ(d->rows.fusion_loop_profile->value(), 0);
  const std::string tau = ask("cftau 6 0,25");
  EXPECT_EQ(tau.rfind("OK cftau: " + name + " ", 0), 0u) << tau;
  EXPECT_NE(tau.find(" -> 0.25 s - write queued"), std::string::npos) << tau;
  EXPECT_DOUBLE_EQ(d->rows.trust_time_imu_ultrasound->value(), 0.25);

  // The IMU block goes out to the beacon through the queue.
  const size_t before = sim.net.request_count();
  // Up to here the changes are rows and queued work. Taking the request count first and then
  // running the queue limits the search below to what these commands caused.
  drain();
  bool imu_write = false;
  // The mask clears the bit 0x20 before the function code is compared, so 0x30 counts like 0x10
  // and 0x31 like 0x11. Requests to other addresses, or with other codes, do not count as the
  // block write.
  for (const auto& rq : sim.net.requests_since(before))
    if (rq.address == kRovik && ((rq.function & ~0x20) == 0x10 || (rq.function & ~0x20) == 0x11)) imu_write = true;
  EXPECT_TRUE(imu_write) << "no block write reached the beacon";
}

// These are the counterparts of the refused values: the last ones still allowed, such as 0 and
// -150 for the threshold or 3600 for the quiet time. The stored value is checked in memory after
// each line and, for some settings, in the file at the end.
TEST_F(device_commands, settings_take_the_edges_of_their_ranges_and_are_stored_at_once) {
  struct accepted {
    const char* line;
    const char* answer;
    std::function<bool()> stored;
  };
  // g refers to the live settings and is no copy, so the lambdas in the table see what the command
  // has just changed.
  const vz::global_params& g = vz::gparams();
  // The order of the lines counts. "rssi" reports OFF because the line before it set tau to 0, and
  // the file must end with the later of two values: -150 for the threshold and on for the twin
  // guard. "setrate 16+" selects max, which is entry 7 when the list 0.5, 1, 2, 4, 8, 12, 16, max
  // is counted from 0.
  const accepted cases[] = {
      {"rssi low 0", "OK rssi low 0 dBm: ", [&] { return g.rssi_low_dbm == 0; }},
      {"rssi low -150", "OK rssi low -150 dBm: ", [&] { return g.rssi_low_dbm == -150; }},
      {"rssi tau 0", "OK rssi tau 0: the watch is OFF (rssi_low_event_s=0)", [&] { return g.rssi_low_event_s == 0; }},
      {"rssi", "OK rssi status: OFF (rssi_low_event_s=0)", [] { return true; }},
      {"streamfill guard 0", "OK streamfill guard 0 ms: ", [&] { return g.stream_stamp_guard_ms == 0; }},
      {"streamfill tau 10000", "OK streamfill tau 10000 ms: ", [&] { return g.stream_fill_tau_hold_ms == 10000; }},
      {"comeback quiet 3600", "OK comeback quiet 3600 s: ", [&] { return g.comeback_reread_quiet_s == 3600; }},
      {"twinguard off", "OK twinguard off: twin_guard_expel_pre8=0 - persisted to global_params.ini",
       [&] { return !g.twin_guard_expel_pre8; }},
      {"twinguard on", "OK twinguard on: twin_guard_expel_pre8=1 - persisted to global_params.ini",
       [&] { return g.twin_guard_expel_pre8; }},
      {"setrate 16+", "OK setrate: modem update rate -> max Hz (index 7) - write queued",
       [&] { return list.device(0)->rows.location_update_rate->value() == 7; }},
  };
  for (const accepted& c : cases) {
    const std::string answer = ask(c.line);
    EXPECT_EQ(answer.substr(0, std::string(c.answer).size()), c.answer) << c.line << " -> " << answer;
    EXPECT_TRUE(c.stored()) << c.line;
  }
  // A separate object is loaded from the file, so these values cannot come from the settings in
  // memory.
  vz::global_params from_file;
  ASSERT_TRUE(vz::load_global_params(from_file, vz::global_params_path(), false));
  EXPECT_EQ(from_file.rssi_low_dbm, -150);
  EXPECT_EQ(from_file.rssi_low_event_s, 0);
  EXPECT_EQ(from_file.comeback_reread_quiet_s, 3600);
  EXPECT_TRUE(from_file.twin_guard_expel_pre8);
  // setrate runs after the twin guard line, so this also shows that setrate adds no journal line
  // of its own.
  EXPECT_EQ(journal.back(), "TWINGUARD on: twin_guard_expel_pre8=1 (persisted)");
}

// An RHU that keeps what it is sent, or (stubborn) keeps its processing mode whatever is
// written.
class fake_rhu : public vz::rhu_rows_link {
 public:
  // Byte 11 holds the processing mode and starts at 2; the rest is 255. That is why the first
  // status must read b11=2 b20=255.
  fake_rhu() { image.fill(255), image[11] = 2; }
  bool read_block(const std::string&, uint8_t block[96]) override {
    std::copy(image.begin(), image.end(), block);
    return true;
  }
  // The block is both input and output: after the write it holds what the device kept, so the
  // caller sees the read-back and not its own bytes. The old mode has to be saved before the copy
  // overwrites it. A stubborn device with mode 3 that is sent 5 puts the 3 back and reports a
  // difference.
  vz::rhu_write_result write_block(const std::string&, uint8_t block[96], std::string& message) override {
    const uint8_t mode = image[11];
    std::copy(block, block + 96, image.begin());
    if (stubborn) image[11] = mode;
    std::copy(image.begin(), image.end(), block);
    ++writes;
    if (stubborn) message = "the RHU holds other bytes after the write";
    return stubborn ? vz::rhu_write_result::read_back_differs : vz::rhu_write_result::confirmed;
  }
  bool second_block_read() const override { return true; }
  // This initialiser runs before the constructor's body, so the zeros are replaced by the fill
  // with 255.
  std::array<uint8_t, 96> image{};
  bool stubborn = false;
  // Counts the write attempts, including those a stubborn device does not follow, so a test can
  // show that a refused value was not sent at all.
  int writes = 0;
};

// The same command is given to a device that obeys and then to one that does not. Just the first
// may be answered as confirmed; for the second, the answer must name the mode the device still
// has.
TEST_F(device_commands, the_rhu_mode_is_written_and_only_a_read_back_confirms_it) {
  fake_rhu rhu;
  // rhu_rows() returns a reference to the shared link, so assigning to it redirects the command to
  // the fake. The old pointer is kept because the fake is a local object and must not stay linked
  // after the test.
  vz::rhu_rows_link* saved = vz::rhu_rows();
  vz::rhu_rows() = &rhu;
  auto& unit = list.add_unit(std::make_unique<vz::trobot_vodudoduz_parameters_ext_usb>(9, &list, "ttyRHU0"));
  // The command looks for an RHU among the units on ports of their own. These values make the unit
  // count as one, which the ASSERT confirms before anything is sent.
  unit.type_code = 48, unit.variant = 0x10, unit.active = true;
  ASSERT_TRUE(vz::device_is_rhu(&unit));

  const std::string status = ask("rhumode");
  EXPECT_EQ(status.rfind("OK rhumode: RHU b11=2 b20=255 ", 0), 0u) << status;
  // With an RHU present, 6 is refused for its range of 0..5. The write count must still be 0, so
  // the value was turned down before it reached the device.
  EXPECT_EQ(ask("rhumode 6"), "ERROR rhumode: value 0..5 (5 = layers)");
  EXPECT_EQ(rhu.writes, 0);
  EXPECT_EQ(ask("rhumode 3"), "OK rhumode: confirmed b11=3 (read back from the RHU)");
  EXPECT_EQ(rhu.image[11], 3);
  bool journalled = false;
  // The whole journal is searched, so the line may be followed by others. It names the old mode 2
  // as the way back.
  for (const auto& line : journal) journalled |= line == "RHUMODE: byte11 2 -> 3 (return = rhumode 2)";
  EXPECT_TRUE(journalled);

  // From here the fake keeps mode 3 whatever it is sent. The answer to "rhumode 5" must therefore
  // say NOT applied and show b11=3, not the 5 that was asked for.
  rhu.stubborn = true;
  const std::string kept = ask("rhumode 5");
  EXPECT_EQ(kept.rfind("NOT applied: rhumode ", 0), 0u) << kept;
  EXPECT_NE(kept.find(" b11=3"), std::string::npos) << kept;
  vz::rhu_rows() = saved;
}

TEST_F(device_commands, a_membership_write_the_modem_refuses_is_answered_as_not_applied) {
  vz::trobot_vodudoduz_parameters& modem = *list.device(0);
  modem.router_read = false;  // nothing read of the router block: a write would overwrite unknown values
  modem.mask_read = false;
  ASSERT_NE(modem.rows.beacons_auto_join, nullptr);
  const bool before = modem.rows.beacons_auto_join->is_enabled();
  // The opposite of the present state is asked for, whatever the fixture starts with. Asking for
  // the state already there would leave the row unchanged even if the refusal did not work.
  const std::string join = ask(before ? "autojoin off" : "autojoin on");
  EXPECT_EQ(join.rfind("NOT applied: autojoin ", 0), 0u) << join;
  EXPECT_EQ(modem.rows.beacons_auto_join->is_enabled(), before) << "the row shows what the modem holds";
  const std::string readmit = ask("readmit");
  EXPECT_EQ(readmit.rfind("NOT applied: readmit - ", 0), 0u) << readmit;
  // Neither command may leave a request behind, since it would be sent later although the answer
  // said that nothing was applied.
  EXPECT_EQ(vz::get_async_queue()->count(), 0);
}

// Saving can fail after the new value has been accepted. The command must then answer with an
// error, and the value in memory must be the old one, so that memory and file do not drift apart.
TEST_F(device_commands, a_setting_the_settings_file_cannot_take_is_refused_and_kept_as_it_was) {
  // The start values differ from the ones asked for, true against off and -75 against -90, so a
  // value that was not put back would show.
  vz::gparams().twin_guard_expel_pre8 = true;
  vz::gparams().rssi_low_dbm = -75;
  const size_t journal_before = journal.size();
  // The answers are declared outside the block and compared after it, when the file size limit has
  // ended.
  std::string twin, low;
  {
    // Room for an answer line, none for the whole settings file.
    testsupport::file_size_limit full_disk(1024);
    // Without a working limit the commands would succeed and the test would prove nothing, so it
    // stops here.
    ASSERT_TRUE(full_disk.active());
    twin = ask("twinguard off");
    low = ask("rssi low -90");
  }
  EXPECT_EQ(twin, "ERROR twinguard: global_params.ini could not be written - nothing changed");
  EXPECT_EQ(low, "ERROR rssi low: global_params.ini could not be written - nothing changed");
  EXPECT_TRUE(vz::gparams().twin_guard_expel_pre8);
  EXPECT_EQ(vz::gparams().rssi_low_dbm, -75);
  // Just the lines added since the start are searched. Other lines are allowed, but none may claim
  // that the value was persisted.
  for (size_t i = journal_before; i < journal.size(); ++i)
    EXPECT_EQ(journal[i].find("persisted"), std::string::npos) << journal[i];
}

// The command is first asked with no such unit, then with one that has not identified itself. For
// the second it must show the address 255 and version 0 and also request the identification.
TEST_F(device_commands, extusb_lists_the_units_on_ports_of_their_own_and_asks_the_unnamed_to_identify) {
  EXPECT_EQ(ask("extusb"), "OK extusb: 0 ext-USB unit(s)");
  // The list takes over the unit and returns a reference to it, which is then used to mark it
  // active.
  auto& unit = list.add_unit(std::make_unique<vz::trobot_vodudoduz_parameters_ext_usb>(9, &list, "ttyACM7"));
  unit.active = true;
  const std::string listed = ask("extusb");
  EXPECT_EQ(listed.rfind("OK extusb: 1 ext-USB unit(s) | [", 0), 0u) << listed;
  EXPECT_NE(listed.find(" trobot_vodudoduz_parameters_ext_usb port="), std::string::npos) << listed;
  EXPECT_NE(listed.find(" own_address=255 ver_major=0 "), std::string::npos) << listed;
  EXPECT_NE(listed.find(" -> identification requested"), std::string::npos) << listed;
  EXPECT_EQ(journal.back(), "EXTUSB: 1 ext-USB unit(s) listed, unnamed ones asked to identify, list refresh requested");
}

TEST_F(device_commands, the_flash_band_mode_is_stored_and_reported) {
  // The mode starts as auto, so the switch to legacy is a real change whatever the settings held
  // before.
  vz::gparams().flash_band_legacy = false;
  EXPECT_EQ(ask("flashband legacy"), "OK flashband: mode=legacy (persisted to global_params.ini, menu checkbox updated)");
  EXPECT_TRUE(vz::gparams().flash_band_legacy);
  const std::string status = ask("flashband");
  EXPECT_EQ(status.rfind("OK flashband: mode=legacy shown_now=", 0), 0u) << status;
  EXPECT_NE(status.find("(global_params.ini flash_band_legacy=1)"), std::string::npos) << status;
  // Mixed case is accepted because ask also passes the line in lower case. The mode is back at
  // auto when the test ends.
  EXPECT_EQ(ask("FlashBand AUTO"), "OK flashband: mode=auto (persisted to global_params.ini, menu checkbox updated)");
  EXPECT_FALSE(vz::gparams().flash_band_legacy);
}

}  // namespace
