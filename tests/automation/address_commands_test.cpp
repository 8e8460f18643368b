// The commands on one device by its radio address, through the program's queue against the
// simulated network: refusals send nothing; setaddr is followed on the device list and its
// answer replaced by the verdict (30 s on a stepped clock); chaddr reaches only the unit
// with the CPU id through the modem; reset and remove go out as the panel's own requests.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/commands/command_families.h"
#include "automation/commands/device_commands.h"
#include "automation/commands/flash_status.h"
#include "automation/commands/flash_targets.h"
#include "base/queue/async_queue_db.h"
#include "devices/blocks/network_fixture.h"
#include "devices/records/device_identity_texts.h"
#include "devices/requests/control_requests.h"
#include "firmware/fw_file_checks.h"
#include "firmware/fw_links.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/fw_start.h"
#include "support/fake_clock.h"
#include "support/hex_image.h"
#include "tools/devsim/command_registers.h"
#include "wire/registers.h"

namespace vz {
namespace {

namespace proto = tessaro::protocol;

constexpr uint8_t kBeacon = 3;
constexpr uint8_t kBeaconType = 30;

// Runs a command line as the program would and reads its answer from the result file. The base
// fixture supplies the device list, the queue and the simulated network; this one adds the
// dispatcher and a beacon at address 3 with a known CPU id.
class address_commands : public testsupport::network_test {
 protected:
  command_dispatcher d;
  trobot_vodudoduz_parameters* beacon = nullptr;

  void SetUp() override {
    network_test::SetUp();
    // The follow-ups of earlier commands live outside the fixture, so they are dropped both before
    // and after each test.
    device_commands_reset();
    add_device_commands(d);
    add_flash_commands(d);
    beacon = unit(kBeacon);
    // The short text takes bytes 0, 2 and 4 and writes them from the last to the first: 11, 22, 33
    // become 332211.
    give_cpu(*beacon, {0x11, 0, 0x22, 0, 0x33});  // short CPU-id text 332211
  }
  // A beacon of the network whose radio-address row holds its address.
  trobot_vodudoduz_parameters* unit(uint8_t address) {
    trobot_vodudoduz_parameters* dev = confirmed(address, kBeaconType);
    dev->rows.device_address->set_value(address);
    return dev;
  }
  void TearDown() override {
    device_commands_reset();
    network_test::TearDown();
  }
  // Keeps the id on the device and in its CPU-id row alike, so that both sources agree; the row
  // may be absent. Bytes not given in the list are zero.
  static void give_cpu(trobot_vodudoduz_parameters& dev, std::array<uint8_t, 12> id) {
    dev.cpu_id = id;
    if (dev.rows.cpu_id) dev.rows.cpu_id->cpu_id = id;
  }
  // The dispatcher gets the line twice, lowered for matching and as typed, so file names and
  // echoed arguments keep their case. The answer is read straight after the dispatch; one written
  // later by a supervisor has to be fetched with answer().
  std::string run(const std::string& line) {
    EXPECT_TRUE(d.dispatch(lower_ascii(line), line)) << line;
    return answer();
  }
  // Skips the 22 characters in front of the answer on the first line. A missing line, or one with
  // nothing after those characters, gives an empty string, which no expected answer matches.
  static std::string answer() {
    const auto l = testsupport::read_crlf_lines(result_file_path());
    return l.empty() || l[0].size() <= 22 ? std::string() : l[0].substr(22);
  }
  // Collects the argument bytes of the commands the simulator accepted at 255 with this code in
  // the miscellaneous register, in the order it lists them.
  std::vector<std::vector<uint8_t>> modem_commands(uint8_t code) {
    std::vector<std::vector<uint8_t>> out;
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(255))
      if (c.reg == proto::kRegMisc && c.code == code) out.push_back(c.args);
    return out;
  }
};

TEST_F(address_commands, bad_arguments_are_refused_and_nothing_is_sent) {
  // The beacon is awake, so refusals that name address 3 come from the arguments. Only unit 5 is
  // there to be refused as asleep.
  beacon->sleeping = false;
  trobot_vodudoduz_parameters* asleep = unit(5);
  asleep->sleeping = true;
  struct row {
    const char* line;
    const char* answer;
  };
  // A number must fill its whole word, so 9z is refused, and 255 is no new address while 254 is. A
  // CPU id of five characters fails as a bad argument; one of six with a G in it gets its own
  // message. Well-formed but unknown addresses get past the reading and fail at the device list.
  const row rows[] = {
      {"setaddr 3", "ERROR setaddr: usage: setaddr <addr> <newaddr>"},
      {"setaddr 0 9", "ERROR setaddr: bad addresses \"0\" \"9\""},
      {"setaddr 3 255", "ERROR setaddr: bad addresses \"3\" \"255\""},
      {"setaddr x 9", "ERROR setaddr: bad addresses \"x\" \"9\""},
      {"setaddr 3 9z", "ERROR setaddr: bad addresses \"3\" \"9z\""},
      {"setaddr 77 9", "ERROR setaddr: device 77 not in the device list"},
      {"setaddr 5 9", "ERROR setaddr: device 5 is sleeping - wake it first"},
      {"reset x", "ERROR reset: bad address \"x\""},
      {"reset -2", "ERROR reset: bad address \"-2\""},
      {"reset 300", "ERROR reset: device 300 not in the device list"},
      {"remove 0", "ERROR remove: bad address \"0\""},
      {"remove abc", "ERROR remove: bad address \"abc\""},
      {"remove 300", "ERROR remove: device 300 not in the device list"},
      {"chaddr 3 332211", "ERROR chaddr: usage: chaddr <addr> <cpu6hex> <newaddr>"},
      {"chaddr 3 1A2B3 9", "ERROR chaddr: bad args (addr=3 cpu=1A2B3 new=9)"},
      {"chaddr 3 1a2b3c 255", "ERROR chaddr: bad args (addr=3 cpu=1a2b3c new=255)"},
      {"chaddr 0 1a2b3c 9", "ERROR chaddr: bad args (addr=0 cpu=1a2b3c new=9)"},
      {"chaddr 3 1A2G3C 9", "ERROR chaddr: cpu id is not 6 hex digits: 1A2G3C"},
      {"imuread 0", "ERROR imuread: bad address"},
      {"imuread 255", "ERROR imuread: bad address"},
      {"imuread 9", "ERROR imuread: no ACTIVE device at address 9"},
      {"applydefaults 0",
       "ERROR applydefaults: bad target \"0\" - give a radio address, or name the role: rhu / main"},
      {"applydefaults beacon",
       "ERROR applydefaults: bad target \"beacon\" - give a radio address, or name the role: "
       "rhu / main"},
      {"applydefaults 1",
       "ERROR applydefaults: no ACTIVE device at address 1 - every EMPTY device slot carries the default "
       "address 1, so "
       "an inactive slot is NOT a device and is never a target. Run \"status\" to see what is really there. "
       "An RHU has "
       "no radio address on its button - address it by role: \"applydefaults rhu\"."},
  };
  // Taken before the commands and compared after the final drain(), because a queued request
  // reaches the network only when the queue runs.
  const size_t seen = sim.net.request_count();
  for (const row& r : rows) {
    EXPECT_EQ(run(r.line), r.answer) << r.line;
    EXPECT_EQ(get_async_queue()->count(), 0) << r.line << ": something was queued";
  }
  EXPECT_FALSE(beacon->radio_block.write_pending);
  EXPECT_EQ(beacon->rows.device_address->value(), kBeacon);
  EXPECT_FALSE(post_update_default_state().active) << "no Default was scheduled";
  // Checked apart from the table, since the answer ends with the targets present at that moment.
  // Upper case shows that the role is matched in any case.
  const std::string no_rhu = run("applydefaults RHU");
  EXPECT_EQ(no_rhu.rfind("ERROR applydefaults: no RHU is present - addressable now: ", 0), 0u) << no_rhu;
  EXPECT_NE(no_rhu.find(flash_target_text(*beacon)), std::string::npos) << no_rhu;
  drain();
  EXPECT_EQ(sim.net.request_count(), seen);
}

TEST_F(address_commands, setaddr_is_confirmed_when_the_cpu_id_shows_only_on_the_new_address) {
  // With addressing by CPU id the command is followed up. The id is what tells a unit that has
  // moved from another one at the new address.
  gparams().address_by_cpu = true;
  testsupport::fake_clock clock;
  EXPECT_EQ(run("setaddr 3 9"),
            "QUEUED setaddr: 3 -> 9 (CPU 332211) - the verdict (CONFIRMED / NOT applied) replaces this line "
            "within 30 s");
  // The row takes the new address at once, before anything is sent; only the pending flag makes
  // the write go out later.
  EXPECT_EQ(beacon->rows.device_address->value(), 9);
  EXPECT_TRUE(beacon->radio_block.write_pending) << "the next polling cycle writes the radio block";
  // The supervisor is called by hand here. A pass without a verdict must leave the queued answer
  // standing.
  setaddr_confirm_supervisor();
  EXPECT_EQ(answer().rfind("QUEUED setaddr", 0), 0u) << "still on the old address: no verdict yet";
  // The unit registers on 9 and leaves 3.
  trobot_vodudoduz_parameters* moved = unit(9);
  // The same id now shows on two records. The verdict needs both halves: the id present on 9 and
  // gone from 3, which the next line brings about.
  give_cpu(*moved, beacon->cpu_id);
  beacon->active = false;
  clock.advance(5);
  setaddr_confirm_supervisor();
  EXPECT_EQ(
      answer(),
      "CONFIRMED setaddr: CPU 332211 is registered on address 9 and no longer on 3 (read back from the modem "
      "device list)");
  EXPECT_TRUE(std::find(journal.begin(), journal.end(),
                        "SETADDR CONFIRMED: CPU 332211 registered on address 9") != journal.end());
}

TEST_F(address_commands, setaddr_not_applied_after_30_s_while_the_unit_still_answers_on_its_old_address) {
  gparams().address_by_cpu = true;
  testsupport::fake_clock clock;
  run("setaddr 3 9");
  trobot_vodudoduz_parameters* twin = unit(9);
  give_cpu(*twin, beacon->cpu_id);
  // Undoes the address the command put into the row, so the id counts as present on 3 again. Being
  // on 9 as well is then not enough for a confirmation.
  beacon->rows.device_address->set_value(kBeacon);  // it still answers on 3 as well
  // The two steps enclose the limit: at 29.5 seconds the answer still stands, at 30.5 it is
  // replaced.
  clock.advance(29.5);
  setaddr_confirm_supervisor();
  EXPECT_EQ(answer().rfind("QUEUED setaddr", 0), 0u);
  clock.advance(1);
  setaddr_confirm_supervisor();
  EXPECT_EQ(answer(),
            "NOT applied: setaddr 3 -> 9 - CPU 332211 is not registered on the new address after 30 s (still "
            "on the "
            "old one: True)");
}

TEST_F(address_commands, setaddr_onto_an_address_the_modem_lists_is_refused_unless_it_is_the_same) {
  gparams().address_by_cpu = true;
  routed_devices_list2 routed{};
  routed.count = 1;
  // These fields come back in the refusal: byte0 is the address 9, the low part of byte 3 the type
  // 56, and its top bit the sleeping state.
  routed.entries[0].byte0 = 9;
  routed.entries[0].byte3_low = 56;
  routed.entries[0].byte3_bit7 = 1;
  list.modem_verdict(routed);
  beacon->active = true;  // the verdict's view of the beacon is not what this test is about
  // The modem's list makes record 9 known too: the holder text names both.
  EXPECT_EQ(
      run("setaddr 3 9"),
      "NOT applied: setaddr 3 -> 9 - address 9 is still held by a unit in the modem device list (type 56, "
      "sleeping=True), Vodudoduz record " +
          device_display_name(list.device(9)) +
          " CPU 000000; the modem refuses a change onto an occupied address. Remove that unit from the "
          "network "
          "first (\"remove 9\").");
  // The refusal comes before the row or the pending flag is touched, so a later polling cycle has
  // nothing to write.
  EXPECT_FALSE(beacon->radio_block.write_pending);
  EXPECT_EQ(beacon->rows.device_address->value(), kBeacon);
  std::string holder;
  // Address 3 is not in the modem's list made above, so the text starts with the program's own
  // record instead of a modem entry.
  ASSERT_TRUE(address_holder_text(kBeacon, holder));
  EXPECT_EQ(holder.rfind("Vodudoduz record ", 0), 0u) << holder;
  EXPECT_NE(holder.find(" CPU 332211 (active)"), std::string::npos) << holder;
  // The same address skips the check and still writes.
  EXPECT_EQ(run("setaddr 3 3").rfind("QUEUED setaddr: 3 -> 3", 0), 0u);
  EXPECT_TRUE(beacon->radio_block.write_pending);
  // Without CPU-id addressing there is no follow-up.
  gparams().address_by_cpu = false;
  // Address 9 is still in the modem's list here, yet the command is accepted: without CPU-id
  // addressing the check for a holder is skipped along with the follow-up.
  EXPECT_EQ(run("setaddr 3 9").rfind("OK setaddr: 3 -> 9 queued as an ordinary radio-settings write", 0), 0u);
}

// No record in the list has the id 1A2B3C, the beacon at address 3 having 332211, and the command
// goes out all the same. The program does not compare the id with its own records.
TEST_F(address_commands, chaddr_goes_to_the_modem_for_the_unit_with_that_cpu_id) {
  EXPECT_EQ(
      run("chaddr 3 1a2b3c 254"),
      "OK chaddr (DIRECT): unit with CPU 1A2B3C commanded from addr 3 to addr 254 - executes if that unit is "
      "awake right now; verify with \"status\"");
  // The answer comes while the command is still queued; the simulator sees it only after this.
  drain();
  const auto sent = modem_commands(51);
  ASSERT_EQ(sent.size(), 1u);
  // Old address, the short id's bytes 0, 2, 4 (the text's pairs from the right), new address.
  ASSERT_GE(sent[0].size(), 5u);
  // Only the first five bytes are compared, so the command may carry further ones. The text 1a2b3c
  // goes out as 3C, 2B, 1A.
  EXPECT_EQ(std::vector<uint8_t>(sent[0].begin(), sent[0].begin() + 5),
            (std::vector<uint8_t>{3, 0x3C, 0x2B, 0x1A, 254}));
}

TEST_F(address_commands, imuread_reads_the_block_now_and_again_on_the_next_polling) {
  // Marked as already read, so that the command has something to undo: clearing the flag brings
  // the second reading, the queued requests the first.
  beacon->imu_read = true;
  EXPECT_EQ(run("imuread 3"), "OK imuread: " + device_display_name(beacon) +
                                  " IMU parameters read queued (blocks 2/3/4 asked too when "
                                  "fusion_params_blocks_radio=1); check \"fparam 3 status\" in ~5 s");
  EXPECT_FALSE(beacon->imu_read);
  EXPECT_GT(get_async_queue()->count(), 0);
}

TEST_F(address_commands, reset_and_remove_go_out_as_requests_and_a_reset_the_queue_refuses_is_told) {
  EXPECT_EQ(run("reset 3"), "OK reset: dev 3 restarting - re-read the version with \"status\" in ~20 s");
  EXPECT_TRUE(beacon->request<trobot_async_force_reset>().is_queued());
  // Sends the first reset, so that the queued state checked after the refusal cannot be left over
  // from it.
  drain();
  // An inactive device is still found in the list, so the command gets as far as the queue and
  // must report that the request was not taken.
  beacon->active = false;
  EXPECT_EQ(run("reset 3"),
            "ERROR reset: dev 3 - the reset request was not queued (the device is inactive or asleep)");
  EXPECT_FALSE(beacon->request<trobot_async_force_reset>().is_queued());
  beacon->active = true;
  masks_known();
  EXPECT_EQ(run("remove 3"),
            "OK remove: dev 3 expelled from the network (the only legitimate removal path). Verify with "
            "\"status\" - "
            "it must disappear from the list.");
  EXPECT_GT(get_async_queue()->count(), 0) << "the routed-device write and the mask go out";
  EXPECT_TRUE(std::find(journal.begin(), journal.end(), "REMOVE-FROM-NETWORK: dev 3 (headless command)") !=
              journal.end());
}

// The parameter panel's box as a plain flag; a quiet change is counted apart from a saving one.
bool g_box_ticked = false;
int g_quiet_changes = 0;
// The second function reads the flag and the third sets it and counts the change. A command that
// ticks the box for its own use and then gives it back leaves a count of 2.
const upload_via_radio_box kFakeBox{[] { return true; }, [] { return g_box_ticked; },
                                    [](bool on) {
                                      g_box_ticked = on;
                                      ++g_quiet_changes;
                                    }};

// Adds the state that applydefaults shares with the firmware update: the scheduled Default, the
// boot window and the radio box link. All three are global, so they are cleared on both sides of a
// test, before the base fixture takes its devices away.
class applydefaults_command : public address_commands {
 protected:
  void SetUp() override {
    address_commands::SetUp();
    post_update_default_reset();
    boot_window_reset();
    set_upload_via_radio_box(kFakeBox);
    g_box_ticked = false;
    g_quiet_changes = 0;
  }
  void TearDown() override {
    post_update_default_reset();
    set_upload_via_radio_box({});
    boot_window_reset();
    address_commands::TearDown();
  }
};

TEST_F(applydefaults_command, the_answer_is_replaced_once_the_device_reports_its_default) {
  testsupport::fake_clock clock;
  const std::string name = device_display_name(beacon);
  EXPECT_EQ(
      run("applydefaults 3"),
      "OK applydefaults: scheduled for " + name +
          " (adr 3, cpu 332211, full_radio=False) - applies as soon as the device is readable. Every step is "
          "traced in _def_trace.txt (apply_monitor: ... / applydefaults: ...); this result is overwritten "
          "with "
          "\"confirmed -d\" / \"NOT confirmed\" once the device answers.");
  // The scheduled Default is keyed by the short CPU text, not by the address.
  EXPECT_TRUE(post_update_default_active_for("332211"));
  EXPECT_FALSE(post_update_default_state().full_radio_carried);
  EXPECT_TRUE(g_box_ticked) << "\"Upload via radio\" is on for the apply";
  // The device has not reported its default state yet, so this pass must leave the first answer in
  // place.
  applydefaults_confirm_supervisor();
  EXPECT_EQ(answer().rfind("OK applydefaults: scheduled for ", 0), 0u);
  // Stands for the device's report being read back; the supervisor takes its verdict from this
  // state.
  beacon->set_settings_default_state(1);
  clock.advance(3);
  applydefaults_confirm_supervisor();
  EXPECT_EQ(answer(),
            "OK applydefaults: confirmed -d on " + name + " (adr 3) (device_default_state read back)");
  EXPECT_TRUE(g_box_ticked) << "kept while the apply still runs";
  // Ends the apply itself. The verdict above and the end of the apply are separate events, and the
  // box is given back only after the second.
  post_update_default_confirm("332211");
  applydefaults_confirm_supervisor();
  EXPECT_FALSE(g_box_ticked) << "the operator's value is back once the apply is over";
  EXPECT_EQ(g_quiet_changes, 2) << "neither change went through the saving handler";
}

TEST_F(applydefaults_command, the_main_modem_by_role_with_full_radio_and_no_answer_in_30_s) {
  testsupport::fake_clock clock;
  give_cpu(*d0, {0x44, 0, 0x55, 0, 0x66});
  g_box_ticked = true;  // already on: nothing forced, nothing to give back
  // Typed in capitals, and "modem" names the same role as "main". The extra word sets the
  // full-radio mark, which the case above leaves off.
  const std::string ok = run("applydefaults MODEM FULL");
  EXPECT_EQ(ok.rfind("OK applydefaults: scheduled for " + device_display_name(d0) + " (adr ", 0), 0u) << ok;
  EXPECT_NE(ok.find(", cpu 665544, full_radio=True)"), std::string::npos) << ok;
  EXPECT_TRUE(post_update_default_active_for("665544"));
  EXPECT_TRUE(post_update_default_state().full_radio_carried);
  // At 29 seconds the scheduled answer stands; two more bring it to 31, past the limit of 30, with
  // no default state reported.
  clock.advance(29);
  applydefaults_confirm_supervisor();
  EXPECT_EQ(answer().rfind("OK applydefaults: scheduled for ", 0), 0u);
  clock.advance(2);
  applydefaults_confirm_supervisor();
  EXPECT_EQ(answer().rfind("NOT confirmed: applydefaults on " + device_display_name(d0) + " (adr ", 0), 0u)
      << answer();
  EXPECT_EQ(g_quiet_changes, 0);
  EXPECT_TRUE(g_box_ticked);
}

// "flash" takes its image only from the program's firmware folder and only for a device
// that can take it; every refusal comes before anything is started.
TEST_F(address_commands, flash_refuses_images_outside_the_firmware_folder_and_devices_that_cannot_take_one) {
  namespace fs = std::filesystem;
  const std::string folder = firmware_folder();
  fs::create_directories(folder + "/sub");
  const std::string outside = fs::path(folder).parent_path().string() + "/outside.hex";  // beside the folder
  // The single line is the end record of an Intel HEX file. The file exists but holds no data,
  // which is enough here because no row gets as far as reading the image.
  std::ofstream(folder + "/beacon_8.44.1.hex") << ":00000001FF\n";
  std::ofstream(outside) << ":00000001FF\n";
  // The name lies inside the folder but leads outside, so comparing path texts alone would let it
  // through; the link has to be resolved first.
  fs::create_symlink(outside, folder + "/link_out.hex");
  trobot_vodudoduz_parameters* asleep = unit(5);
  asleep->sleeping = true;
  const std::string outside_text = " is outside it - nothing written";
  struct row {
    std::string line;
    std::string answer;  // the whole answer, or its end after "ERROR flash: "
  };
  // Address and device are judged before the file. The last row climbs out of a subfolder and ends
  // up inside again, so a ".." is no ground for refusal by itself; where the path ends decides.
  const row rows[] = {
      {"flash 3", "ERROR flash: usage: flash <addr> <path to .hex>"},
      {"flash x beacon_8.44.1.hex", "ERROR flash: bad address \"x\""},
      {"flash 300 beacon_8.44.1.hex",
       "ERROR flash: device 300 not in the device list (run \"status\" to see what is there)"},
      {"flash 5 beacon_8.44.1.hex",
       "ERROR flash: device 5 is asleep - wake it first (\"wake\"), a sleeping beacon cannot be flashed"},
      {"flash 3 missing.hex", "ERROR flash: hex file not found: missing.hex"},
      {"flash 3 " + outside, outside + outside_text},
      {"flash 3 ../outside.hex", "../outside.hex" + outside_text},
      {"flash 3 link_out.hex", "link_out.hex" + outside_text},
      // Inside the folder the image reaches the update, which has no window in this test.
      {"flash 3 beacon_8.44.1.hex", "ERROR flash: fw_update_form not created yet"},
      {"flash 3 ./sub/../beacon_8.44.1.hex", "ERROR flash: fw_update_form not created yet"},
  };
  for (const row& r : rows) {
    const std::string got = run(r.line);
    // A full answer is compared exactly. A refusal for lying outside also names the folder, which
    // differs from run to run, so there only the start and the end are compared.
    if (r.answer.rfind("ERROR flash: ", 0) == 0)
      EXPECT_EQ(got, r.answer) << r.line;
    else
      EXPECT_TRUE(got.rfind("ERROR flash: the image must lie in the program's firmware folder (", 0) == 0 &&
                  got.size() > r.answer.size() && got.substr(got.size() - r.answer.size()) == r.answer)
          << r.line << ": " << got;
    EXPECT_FALSE(fw_start_state().cmd_update_pending) << r.line;
  }
  EXPECT_EQ(get_async_queue()->count(), 0);
}

// flashmodem and its dry run: a role two modems share is ambiguous, force needs an explicit
// unit, an image whose name gives the other role is refused, a unit whose use case crosses
// the image's role is refused unless forced; flashcheck starts nothing, forced or not.
TEST_F(address_commands, flashmodem_refuses_what_it_cannot_tell_apart_and_flashcheck_writes_nothing) {
  namespace fs = std::filesystem;
  const std::string folder = firmware_folder();
  fs::create_directories(folder);
  for (const char* name : {"Modem_hw32_v8670.hex", "Radio2usb_v8670.hex"})
    std::ofstream(folder + "/" + name) << ":00000001FF\n";
  // A second modem beside d0. The list owns it, and the reference is used below to change what the
  // unit reports.
  auto& usb = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM1"));
  usb.active = true;
  usb.type_code = kModemType;
  usb.firmware_major = 8;
  give_cpu(usb, {0xA1, 0, 0xB2, 0, 0xC3});  // C3B2A1
  // Both report themselves plain main modems.
  const std::string both = flash_target_text(*d0) + "; " + flash_target_text(usb);
  EXPECT_NE(flash_target_text(usb).find(" cpu=C3B2A1 port=ttyACM1"), std::string::npos)
      << flash_target_text(usb);
  EXPECT_EQ(
      run("flashmodem main Modem_hw32_v8670.hex"),
      "ERROR flashmodem: the target is AMBIGUOUS - 2 devices match role MAIN: " + both +
          " - refusing to guess which one to write. Name ONE unit explicitly: flashmodem cpu=<cpuid> <hex>");
  EXPECT_EQ(run("flashcheck main Modem_hw32_v8670.hex")
                .rfind("REFUSED flashcheck (nothing was written): the target is "
                       "AMBIGUOUS - 2 devices match role MAIN",
                       0),
            0u);
  // The role is now told apart by the use case; the dry run below prints this value in decimal, as
  // usecase=80.
  usb.variant = 0x50;  // now a use case that is neither a plain modem's nor an RHU's
  struct row {
    std::string line;
    std::string answer;
  };
  // The selector is judged first, then the file's role against the one asked for, then the unit's
  // own use case. Force skips the last of these and is refused with a bare role, because it would
  // override the one check that could catch a wrong unit.
  const row rows[] = {
      {"flashmodem rhu force Radio2usb_v8670.hex",
       "ERROR flashmodem: force requires an explicit target - use cpu=<cpuid> or port=<COMn>. Forcing a bare "
       "role is "
       "refused: the role is exactly what is in doubt."},
      {"flashmodem rhu Modem_hw32_v8670.hex",
       "ERROR flashmodem: role rhu but this file is the MAIN MODEM firmware (the file name is a modem hw3.2 "
       "image and "
       "does not say RHU): Modem_hw32_v8670.hex"},
      {"flashmodem lumetor Modem_hw32_v8670.hex",
       "ERROR flashmodem: unknown selector \"lumetor\" - use main | rhu | cpu=<cpuid> | port=<COMn>"},
      {"flashmodem cpu= Modem_hw32_v8670.hex", "ERROR flashmodem: empty cpu= selector"},
      {"flashmodem main",
       "ERROR flashmodem: usage: flashmodem main|rhu|cpu=<cpuid>|port=<COMn> [force] <path to .hex>"},
      {"flashmodem cpu=c3b2a1 Radio2usb_v8670.hex",
       "ERROR flashmodem: the selected " + device_display_name(&usb) +
           " reports a usecase that is NOT an RHU, and this is RHU firmware - refusing. If this unit was "
           "written with "
           "the wrong firmware and you are putting the right one back, repeat the command with: flashmodem "
           "cpu=c3b2a1 "
           "force <hex>"},
      {"flashmodem port=TTYACM1 ../Modem_hw32_v8670.hex", ""},  // outside the folder
      // Forced past the cross-check, the start itself fails here (no firmware window).
      {"flashmodem cpu=C3B2A1 force Radio2usb_v8670.hex", "ERROR flashmodem: fw_update_form not created yet"},
  };
  for (const row& r : rows) {
    const std::string got = run(r.line);
    // An empty answer accepts either of two refusals: the file beside the folder may be absent, or
    // present and outside.
    if (r.answer.empty())
      EXPECT_EQ(
          got.rfind("ERROR flashmodem: hex file not found: ../Modem_hw32_v8670.hex", 0) == 0 ||
              got.rfind("ERROR flashmodem: the image must lie in the program's firmware folder", 0) == 0,
          true)
          << r.line << ": " << got;
    else
      EXPECT_EQ(got, r.answer) << r.line;
    EXPECT_FALSE(fw_start_state().cmd_update_pending) << r.line;
  }
  EXPECT_FALSE(fw_role_override()) << "a forced start that failed keeps no override";

  // The dry run refuses what the write refuses: this unit's family takes no file of that name,
  // and an image without data is nothing to write.
  EXPECT_EQ(run("flashcheck cpu=C3B2A1 force Radio2usb_v8670.hex"),
            "REFUSED flashcheck (nothing was written): this .hex does not match device type 48 "
            "(Radio2usb_v8670.hex) - the device would discard it");
  // This name fits the unit's family, so the check that stopped the file before is passed and the
  // missing data becomes the reason.
  std::ofstream(folder + "/Lumetor_9_RHU_v8670.hex") << ":00000001FF\n";
  EXPECT_EQ(run("flashcheck cpu=C3B2A1 force Lumetor_9_RHU_v8670.hex"),
            "REFUSED flashcheck (nothing was written): no data in the file - nothing to write");
  // Overwrites the same file with 128 bytes of data from 0x8000 on, which leaves nothing for the
  // dry run to refuse. Binary mode keeps the line ends as generated.
  std::ofstream(folder + "/Lumetor_9_RHU_v8670.hex", std::ios::binary)
      << testsupport::hex_text(0x8000, testsupport::image_bytes(32 * 4));
  // The answer is checked in two parts, its beginning with the target and the port, and its end
  // with the image and the force note; the text between them is not compared.
  const std::string dry = run("flashcheck cpu=C3B2A1 force Lumetor_9_RHU_v8670.hex");
  EXPECT_EQ(
      dry.rfind(
          "OK flashcheck: DRY RUN - NOTHING WAS WRITTEN.  target: " + flash_target_text(usb) +
              "  class=trobot_vodudoduz_parameters_ext_usb rhu=True main=False type=48 usecase=80  ||  THE "
              "BYTES WOULD LEAVE BY: ttyACM1 (redirect armed before EVERY request of the stream)  "
              "***WARNING: \"ttyACM1\" is NOT in tessaro's port list",
          0),
      0u)
      << dry;
  EXPECT_NE(
      dry.find(
          "  ||  image: Lumetor_9_RHU_v8670.hex role=RHU (the file name says RHU)  ||  force=YES - the role "
          "cross-check WOULD BE OVERRIDDEN  ||  run the same line as \"flashmodem ...\" to write it."),
      std::string::npos)
      << dry;
  // After an accepted forced dry run nothing may remain: no pending update, no role override and
  // an empty queue.
  EXPECT_FALSE(fw_start_state().cmd_update_pending);
  EXPECT_FALSE(fw_role_override());
  EXPECT_EQ(get_async_queue()->count(), 0);
}

// The firmware window as the command's update sees it: its stages only, nothing written.
class staged_window : public fw_window_stand_in {
 public:
  bool exists() override { return true; }
  fw_update_stage stage() override { return stage_now; }
  bool enter_stage(fw_update_stage s) override {
    // Accepts any stage and remembers it, so the update can start and the test can later set the
    // stage that means it is over.
    stage_now = s;
    return true;
  }
  fw_update_stage stage_now = fw_stage_file_select;
};
class passing_checks : public fw_checks_link {
 public:
  // Both checks let everything pass, which leaves the role check as the one that force has to get
  // over.
  bool image_window_ok(int32_t, int32_t, std::string&) override { return true; }
  bool file_name_matches_device(const std::string&, const trobot_vodudoduz_parameters&) override { return true; }
};

// A forced flashmodem lets its own update past the image role check and no later one: the
// override is gone once that update has ended, not before.
TEST_F(address_commands, a_forced_role_override_lasts_for_its_own_update_only) {
  namespace fs = std::filesystem;
  fs::create_directories(firmware_folder());
  std::ofstream(firmware_folder() + "/Radio2usb_v8670.hex")
      << testsupport::hex_text(0x08000000, std::vector<uint8_t>(64, 0x5A));
  auto& usb = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, "ttyACM1"));
  usb.active = true;
  usb.type_code = kModemType;
  usb.firmware_major = 8;
  // With this use case the image's role and the unit disagree, so without force the command would
  // be refused and no override would be set.
  usb.variant = 0x50;  // not an RHU's use case: only force writes RHU firmware here
  give_cpu(usb, {0xA1, 0, 0xB2, 0, 0xC3});
  staged_window window;
  passing_checks checks;
  // The links keep plain pointers to these two local objects, so reset_fw_links() has to run
  // before the test returns.
  fw_links().window = &window;
  fw_links().checks = &checks;
  fw_start_state().refusal_text.clear();

  const std::string started = run("flashmodem cpu=C3B2A1 force Radio2usb_v8670.hex");
  EXPECT_EQ(started.rfind("OK flashmodem: started (FORCED - role cross-check overridden), Radio2usb_v8670.hex -> ", 0),
            0u)
      << started;
  EXPECT_TRUE(fw_role_override());
  // The watch is called while the update is still pending, where dropping the override would make
  // the running update fail its own role check.
  flash_role_override_watch();
  EXPECT_TRUE(fw_role_override()) << "dropped while its update runs";

  // The update ends: the window is back at its file selection, the command's run settled.
  window.stage_now = fw_stage_file_select;
  // The override falls only when the pending mark is gone and the window is back at its file
  // selection; the watch has to be called again to notice it.
  fw_start_state().cmd_update_pending = false;
  flash_role_override_watch();
  EXPECT_FALSE(fw_role_override()) << "the next update would pass the role check unforced";
  reset_fw_links();
}

}  // namespace
}  // namespace vz
