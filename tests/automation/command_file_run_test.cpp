// The command file against the running program (off screen) and devsim: a script writes a
// line into the program folder and reads the answer back, as the README shows.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "command_file_script.h"
#include "support/hex_image.h"

namespace {

using namespace std::chrono_literals;
using namespace command_file_support;

// Sets or clears the immutable flag; false where the file system or the user cannot.
bool set_immutable(const std::string& path, bool on) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

TEST(command_file_run, status_unknown_words_safe_forms_and_bad_lines_against_the_running_program) {
  program_run run({"--type", "48", "--fw", "8.47.6", "--device", "3:56:8.47.6", "--device", "7:57:8.47.6"}, 90000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;

  // The word is lower-cased and only the first line counts; the file is gone once taken.
  std::this_thread::sleep_for(2s);  // the beacon is identified
  std::filesystem::remove(io.result_path());
  io.put("STATUS\r\nhelp\r\n");
  const auto status = io.wait_answer();
  ASSERT_FALSE(status.empty());
  EXPECT_TRUE(std::regex_search(status[0], kStamp)) << status[0];
  EXPECT_EQ(script::text(status), "STATUS");
  EXPECT_FALSE(io.command_file_there());
  ASSERT_EQ(status.size(), 8u);
  EXPECT_TRUE(contains(status[1], "tx_policy=")) << status[1];
  EXPECT_TRUE(contains(status[2], "active beacons=2 roviks=1")) << status[2];
  EXPECT_TRUE(contains(status[3], "type=48  ver=8.47.6  addr=0")) << status[3];
  EXPECT_TRUE(contains(status[4], "dev 3  name=Beacon3  type=56  link=ok  ver=8.47.6  sleeping=FALSE  awake=TRUE"))
      << status[4];
  EXPECT_TRUE(contains(status[5], "  [nosleep=")) << status[5];
  EXPECT_TRUE(contains(status[6], "dev 7  name=Rovik7  type=57  link=ok")) << status[6];
  EXPECT_TRUE(contains(status[7], " rxrssi=n/a (no record 24 for 5 s)]")) << status[7];

  EXPECT_EQ(script::text(io.ask("devsleep5")), "ERROR: unknown command \"devsleep5\" (try: help)");
  // The confirmed main modem is bound: the writing form passes the gate.
  const std::string yaw = script::text(io.ask("YawMode 7 2 0,5"));
  EXPECT_EQ(yaw.rfind("OK yawmode: Rovik7 mode ", 0), 0u) << yaw;
  EXPECT_TRUE(contains(yaw, " -> 2 dist ") && contains(yaw, " -> 0.50 - IMU + fusion block write queued")) << yaw;

  // Lines no handler may see: answered with the word, nothing run.
  struct bad_line {
    std::string line;
    std::string answer;
  } bad_lines[] = {
      {"setzone " + std::string(2000, '9'), "ERROR setzone: the line is longer than 1024 characters - nothing done"},
      {"setzone 5\xC2\xB5", "ERROR setzone: character 10 is not printable ASCII - nothing done"},
  };
  for (const bad_line& b : bad_lines) EXPECT_EQ(script::text(io.ask(b.line)), b.answer);

  // Files anyone else could have written are answered with the reason and left alone.
  const std::string target = io.file("elsewhere.txt");
  struct unsafe {
    const char* what;
    std::function<bool()> make;
    const char* reason;
  } unsafe_files[] = {
      {"symbolic link",
       [&] {
         FILE* f = std::fopen(target.c_str(), "wb");
         std::fputs("help\r\n", f);
         std::fclose(f);
         std::filesystem::create_symlink(target, io.command_path());
         return true;
       },
       "ERROR command file: the command file is a symbolic link - not taken"},
      {"group-writable", [&] { io.put("help\r\n", 0664); return true; },
       "ERROR command file: the command file is writable by group or others (mode 0664) - not taken"},
      {"other owner",
       [&] {
         io.put("help\r\n");
         return ::geteuid() == 0 && ::chown(io.command_path().c_str(), 65534, 65534) == 0;
       },
       "ERROR command file: the command file belongs to user 65534"},
  };
  for (const unsafe& u : unsafe_files) {
    std::filesystem::remove(io.result_path());
    if (!u.make()) continue;
    const auto answer = io.wait_answer();
    EXPECT_TRUE(contains(script::text(answer), u.reason)) << u.what << ": " << script::text(answer);
    EXPECT_TRUE(io.command_file_there()) << u.what;
    // Answered once, not again every tick.
    std::filesystem::remove(io.result_path());
    EXPECT_TRUE(io.wait_answer(2500ms).empty()) << u.what;
    std::filesystem::remove(io.command_path());
    std::filesystem::remove(target);
  }

  // A file of blanks stays and is not answered.
  std::filesystem::remove(io.result_path());
  io.put("   \r\n");
  EXPECT_TRUE(io.wait_answer(2500ms).empty());
  EXPECT_TRUE(io.command_file_there());
  std::filesystem::remove(io.command_path());

  // A command file that cannot be deleted runs once, not on every later tick.
  io.put("help\r\n");
  std::filesystem::remove(io.result_path());
  if (set_immutable(io.command_path(), true)) {
    EXPECT_FALSE(io.wait_answer().empty());
    std::filesystem::remove(io.result_path());
    EXPECT_TRUE(io.wait_answer(2500ms).empty()) << "the undeletable command ran again";
    set_immutable(io.command_path(), false);
    std::filesystem::remove(io.command_path());
  } else {
    std::filesystem::remove(io.command_path());
  }
  // The program still answers after all of it.
  EXPECT_EQ(script::text(io.ask("devsleep5")), "ERROR: unknown command \"devsleep5\" (try: help)");

  const program_test::run_result r = run.close();
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string journal = run.journal();
  EXPECT_TRUE(contains(journal, "  VIEW MENU (boot): 2=1 ")) << journal.substr(0, 2000);
  EXPECT_TRUE(contains(journal, "  COMMAND FILE: the command file is a symbolic link - not taken\r\n"));
  EXPECT_FALSE(contains(journal, "IDENTITY GATE"));
}

// A beacon on the main port is no confirmed main modem: the reading form is answered, the
// writing form is refused by the gate and journalled.
TEST(command_file_run, the_identity_gate_refuses_the_writing_form_while_no_main_modem_is_bound) {
  program_run run({"--type", "56", "--fw", "8.47.6"}, 60000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  std::this_thread::sleep_for(1500ms);
  EXPECT_EQ(script::text(io.ask("yawmode 7")), "ERROR yawmode: no ACTIVE device at address 7");
  const std::string refused = script::text(io.ask("yawmode 7 2"));
  EXPECT_EQ(refused.rfind("ERROR identity: the bound unit is not the confirmed MAIN modem (", 0), 0u) << refused;
  EXPECT_TRUE(contains(refused, " type=56 usecase=")) << refused;
  EXPECT_TRUE(contains(refused, ") - the command \"yawmode 7 2\" is refused (identity gate); run \"status\" / "
                                "\"usbscan\", then \"usbconnect <COMn>\" of the modem"))
      << refused;
  run.close();
  EXPECT_TRUE(contains(run.journal(), "  IDENTITY GATE: refused \"yawmode 7 2\" - bound unit: ")) << run.journal();
}

// The radio reports and a channel sweep through the command file of the running program, with
// devsim as the modem: the routed list is devsim's own, and the sweep's abort brings the
// modem back to the channel it started from.
TEST(command_file_run, radio_reports_and_a_sweep_against_the_running_program) {
  program_run run({"--type", "48", "--fw", "8.47.6", "--device", "3:56:8.47.6", "--device", "7:57:8.47.6"}, 90000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  std::this_thread::sleep_for(2s);  // the beacons are identified

  const auto routed = io.ask("routed");
  ASSERT_EQ(routed.size(), 3u) << script::text(routed);
  EXPECT_EQ(script::text(routed), "ROUTED n=2");
  EXPECT_EQ(routed[1].rfind("  adr=3  fw=8.47.6 opt=", 0), 0u) << routed[1];
  EXPECT_TRUE(contains(routed[1], "  type=56  flags=$")) << routed[1];
  EXPECT_EQ(routed[2].rfind("  adr=7  fw=8.47.6 opt=", 0), 0u) << routed[2];

  const auto info = io.ask("radioinfo");
  ASSERT_GE(info.size(), 2u);
  EXPECT_EQ(script::text(info), "RADIOINFO");
  EXPECT_EQ(info[1].rfind("modem   prof=", 0), 0u) << info[1];
  EXPECT_EQ(script::text(io.ask("radioregs")).rfind("OK radioregs modem: was_read=", 0), 0u);

  EXPECT_EQ(script::text(io.ask("modemch 300")), "ERROR modemch: bad channel \"300\"");
  // Stopped by hand, the modem goes home.
  const std::string started = script::text(io.ask("sweep 9 10 12 500"));
  ASSERT_EQ(started.rfind("OK sweep: searching device 9 on channels 10..12 (500 ms each, ~1 s); ", 0), 0u) << started;
  const std::string home = started.substr(started.rfind(' ') + 1);
  std::this_thread::sleep_for(1500ms);
  const std::string stopped = script::text(io.ask("sweepstop"));
  EXPECT_TRUE(stopped == "OK sweepstop: sweep aborted, modem back on channel " + home ||
              stopped == "OK sweepstop: no sweep running")
      << stopped;
  // Found: the modem's stream announces device 3 registered again while the sweep runs.
  ASSERT_EQ(script::text(io.ask("sweep 3 20 40 1000")).rfind("OK sweep: searching device 3 on channels 20..40", 0), 0u);
  std::this_thread::sleep_for(2500ms);
  run.sim.say("reregister 3");
  std::this_thread::sleep_for(9s);
  run.close();
  const std::string journal = run.journal();
  EXPECT_TRUE(contains(journal, "  SWEEP START: device 9, channels 10..12, dwell 500 ms, home channel " + home))
      << journal.substr(0, 3000);
  EXPECT_TRUE(contains(journal, "  MODEMCH: modem main channel " + home + " -> 10 (sweep for device 9; "));
  EXPECT_TRUE(contains(journal, "  DEV n3 FOUND again (modem stream event: re-registered)"));
  EXPECT_TRUE(contains(journal, "  SWEEP: device 3 ANSWERED on channel ")) << journal.substr(0, 6000);
  EXPECT_TRUE(contains(journal, " and reset - it should re-register on its channel - modem back on channel " + home +
                                    "\r\n"));
}

// The flash and device commands in the running program: the expectation and the status
// read the firmware update's own state, the boot window switches the Firmware menu's
// setting for a while, a refused address change sends nothing, and the Default of beacon 3
// is scheduled for its CPU id.
TEST(command_file_run, flash_status_boot_window_and_device_commands_answer_in_the_running_program) {
  program_run run({"--type", "48", "--fw", "8.47.6", "--device", "3:56:8.47.6"}, 60000);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  std::this_thread::sleep_for(2s);  // the beacon is identified
  const std::string expect = script::text(io.ask("flashexpect 8.44.1b"));
  EXPECT_EQ(expect.rfind("OK flashexpect v8.44.1b - the next flash is CONFIRMED only if the device reports exactly", 0),
            0u)
      << expect;
  EXPECT_EQ(script::text(io.ask("flashexpect")), "flashexpect: armed for v8.44.1b");
  EXPECT_EQ(script::text(io.ask("flashstatus")).rfind("FLASH NOT RUNNING; last result: not ok", 0), 0u);
  EXPECT_EQ(script::text(io.ask("bootwindow on")).rfind("OK bootwindow on - ", 0), 0u);
  EXPECT_EQ(script::text(io.ask("bootwindow off")), "OK bootwindow off - the bootloader window is closed.");
  EXPECT_EQ(script::text(io.ask("setaddr 3 255")), "ERROR setaddr: bad addresses \"3\" \"255\"");
  const std::string scheduled = script::text(io.ask("applydefaults 3"));
  EXPECT_EQ(scheduled.rfind("OK applydefaults: scheduled for Beacon3 (adr 3, cpu ", 0), 0u) << scheduled;
  run.close();
  const std::string journal = run.journal();
  EXPECT_TRUE(contains(journal, "BOOT-WINDOW ARMED for [manual bootwindow on] - operator setting was False")) << journal;
  EXPECT_TRUE(contains(journal, "APPLY-DEFAULTS scheduled: Beacon3 (adr 3) cpu ")) << journal;
}

// A beacon's update started from a command file with an image of the firmware folder: the
// write, the restart and the version read back, polled with flashstatus to its PASS; an
// image outside the folder is refused before anything is written.
TEST(command_file_run, flash_updates_beacon_3_from_the_firmware_folder_until_flashstatus_passes) {
  program_run run({"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--fw-after", "3:8.67.0"}, 240000,
                  "flash_needs_default= 0\r\n");
  ASSERT_TRUE(run.settings_written);
  ASSERT_TRUE(run.started()) << "the program never answered";
  const script& io = run.io;
  const std::string folder = run.home.file("firmware");
  std::filesystem::create_directories(folder);
  const std::string hex = testsupport::hex_text(0x10000, testsupport::image_bytes(32 * 40));
  for (const std::string& path : {folder + "/Lumetor_4_9_v8670.hex", run.home.file("Lumetor_4_9_v8670.hex")}) {
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(hex.data(), 1, hex.size(), f);
    std::fclose(f);
  }
  std::this_thread::sleep_for(3s);  // the beacon is identified
  const std::string outside = script::text(io.ask("flash 3 ../Lumetor_4_9_v8670.hex"));
  EXPECT_EQ(outside.rfind("ERROR flash: the image must lie in the program's firmware folder (", 0), 0u) << outside;
  EXPECT_EQ(run.sim.ask("identity 3", "IDENTITY"), "IDENTITY 3 56 8.66.0 COMMITS 0");

  const std::string started = script::text(io.ask("flash 3 Lumetor_4_9_v8670.hex"));
  ASSERT_EQ(started, "OK flash: started, Lumetor_4_9_v8670.hex -> dev 3 over radio. Poll with \"flashstatus\" - do NOT "
                     "power the beacon off.");
  std::string status;
  const auto end = std::chrono::steady_clock::now() + 180s;
  while (std::chrono::steady_clock::now() < end) {
    status = script::text(io.ask("flashstatus"));
    if (status.rfind("PASS", 0) == 0 || status.rfind("FAIL", 0) == 0 || status.rfind("NOT CONFIRMED", 0) == 0 ||
        status.rfind("FLASHED, NOT COMPLETE", 0) == 0 || status.rfind("FLASH REFUSED BEFORE COMMIT", 0) == 0)
      break;
    std::this_thread::sleep_for(1s);
  }
  EXPECT_EQ(status.rfind("PASS - FLASH CONFIRMED - ", 0), 0u) << status;
  EXPECT_EQ(run.sim.ask("identity 3", "IDENTITY"), "IDENTITY 3 56 8.67.0 COMMITS 1");
  run.close();
}

}  // namespace
