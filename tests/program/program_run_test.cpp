// The built program, run as an operator would start it: off screen, in a program folder
// of its own, closed by its test-only timer through the normal close.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "program/program_process.h"
#include "support/comma_locale.h"
#include "support/devsim_process.h"
#include "support/temp_folder.h"
#include "wire/registers.h"

namespace {

using program_test::program_process;
using program_test::run_program;
using program_test::run_result;
using program_test::events_of;

// Whether a process other than this one and `except` has the device open.
bool held_by_another(const std::string& device, qint64 except) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& proc : fs::directory_iterator("/proc", ec)) {
    const std::string pid = proc.path().filename().string();
    if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
    if (pid == std::to_string(getpid()) || pid == std::to_string(except)) continue;
    std::error_code fd_ec;
    for (const auto& fd : fs::directory_iterator(proc.path() / "fd", fd_ec)) {
      std::error_code link_ec;
      if (fs::read_symlink(fd.path(), link_ec).string() == device) return true;
    }
  }
  return false;
}

// The connection text of a pseudo-terminal's port: its own name, as the library has it.
// The connection text once the device model has read the modem's identity: its model and
// the tty's own name.
std::string connected_to(const std::string& pty) {
  return "Connected: Modem (" + pty.substr(std::string("/dev/").size()) + ")";
}

// The program run against a devsim started with these arguments for `quit_ms` (in the
// given program folder, else in one of its own), and the test-run line that starts with
// `head` (empty when the run printed none).
struct sim_run {
  run_result result;
  std::string line;
};
sim_run run_against_devsim(const QStringList& sim_args, int quit_ms, const std::string& head,
                           const std::string& extra_env = "", const testsupport::temp_folder* in_home = nullptr) {
  testsupport::devsim_process sim(sim_args);
  sim_run out;
  if (!sim.serving()) return out;
  testsupport::temp_folder own_home;
  const std::string& home = in_home ? in_home->path() : own_home.path();
  out.result = run_program(home, "VODUDODUZ_TEST_QUIT_MS=" + std::to_string(quit_ms) + " " + extra_env,
                           "'" + sim.pty() + "'");
  const auto at = out.result.output.find(head);
  if (at != std::string::npos) out.line = out.result.output.substr(at, out.result.output.find('\n', at) - at);
  return out;
}

// The line of the program's output that starts with head (empty when none).
std::string test_line(const std::string& output, const std::string& head) {
  const size_t at = output.find(head);
  return at == std::string::npos ? std::string() : output.substr(at, output.find('\n', at) - at);
}

// A modem with two stationary beacons.
const QStringList kTwoBeacons{"--type", "48", "--fw", "9.20.0", "--device", "3:56:9.20.0", "--device", "4:56:9.20.0"};


// The writes devsim kept for one radio address, each as "ADDRESS:REGISTER:DATA".
std::vector<std::string> writes_to(testsupport::devsim_process& sim, int address) {
  const std::string writes = sim.ask("writes", "WRITES");
  const std::string head = " " + std::to_string(address) + ":";
  std::vector<std::string> to;
  for (size_t at = writes.find(head); at != std::string::npos; at = writes.find(head, at + 1))
    to.push_back(writes.substr(at + 1, writes.find(' ', at + 1) - at - 1));
  return to;
}

}  // namespace

TEST(program_run, starts_without_settings_and_closes_cleanly) {
  testsupport::temp_folder home;
  const run_result r = run_program(home.path(), "", "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // Every window once (the splash, the about window, the eight tool windows after the main
  // window, the CSV log settings window, the log player's three windows, the multi player
  // window, the IMU fusion log window, the firmware wizard, the automatic submap build
  // window, the payload monitor, the map files editor, the absolute calibration, the
  // ultrasound self-calibration window and self-test, the radio test emission and spectrum
  // scan windows, the radio statistics and the device search, the distances chart, the radio
  // registers, the beacons list, the parameter mismatch window, the receive oscilloscope,
  // the recording oscilloscope, the accelerometer calibration, the battery test, the beacon and robot test benches and
  // the benches' copy dialog, the IMU log window, the gyroscope, compass and accelerometer
  // charts, the 3D orientation view, the two timing windows, the RSSI test, the automatic
  // gain and the BER/PER test windows), maximised without a settings file, no dialog before start-up
  // allowed one.
  EXPECT_NE(r.output.find("vodudoduz test run: windows_created=60 maximised=1 dialogs_before_setup=0"),
            std::string::npos)
      << r.output;
  const std::string events = events_of(home.path());
  EXPECT_NE(events.find("vodudoduz started"), std::string::npos) << events;
  EXPECT_NE(events.find("vodudoduz closed"), std::string::npos) << events;
  EXPECT_LT(events.find("vodudoduz started"), events.find("vodudoduz closed"));
  EXPECT_NE(testsupport::read_file(home.file("global_params.ini")).find("mainwin_maximized= 1"), std::string::npos);
  EXPECT_NE(testsupport::read_file(home.file("_kv_heartbeat.txt")).find("  ver=9.20.0  gui_tick="), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(home.file("tmp")));
}

TEST(program_run, a_port_argument_and_stored_settings) {
  testsupport::temp_folder home;
  {
    FILE* f = std::fopen(home.file("global_params.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("mainwin_maximized= 0\r\nview_dist_table= 0\r\n", f);
    std::fclose(f);
  }
  const run_result r = run_program(home.path(), "", "/dev/pts/999");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("maximised=0"), std::string::npos) << r.output;
  // The settings went back out as they came in, numbers with a point.
  const std::string settings = testsupport::read_file(home.file("global_params.ini"));
  EXPECT_NE(settings.find("view_dist_table= 0"), std::string::npos);
  EXPECT_NE(settings.find("map_view_pixels_per_meter= 128.00"), std::string::npos);
}

TEST(program_run, numbers_keep_the_point_under_a_comma_locale) {
  testsupport::temp_folder locales;
  const auto comma = testsupport::find_comma_locale(locales);
  if (!comma) GTEST_SKIP() << "no locale with a decimal comma";
  testsupport::temp_folder home;
  {
    FILE* f = std::fopen(home.file("global_params.ini").c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fputs("map_view_rotation= 12.75\r\n", f);
    std::fclose(f);
  }
  std::string env = "LC_ALL=" + comma->name;
  if (!comma->locpath.empty()) env += " LOCPATH='" + comma->locpath + "'";
  const run_result r = run_program(home.path(), env, "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string settings = testsupport::read_file(home.file("global_params.ini"));
  EXPECT_NE(settings.find("map_view_rotation= 12.75"), std::string::npos) << settings;
  EXPECT_NE(settings.find("map_view_pixels_per_meter= 128.00"), std::string::npos);
}

// The modem named on the command line: the program opens it, the device model reads the
// identity of the unit on it, and the status bar names it by its model (the test-run line
// carries the connection text at close; before the answer it would say "Device").
TEST(program_run, connects_to_the_modem_named_on_the_command_line_and_reads_its_identity) {
  testsupport::devsim_process sim({"--type", "24"});
  ASSERT_TRUE(sim.serving());
  testsupport::temp_folder home;
  const run_result r = run_program(home.path(), "VODUDODUZ_TEST_QUIT_MS=3000", "'" + sim.pty() + "'");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("dialogs_before_setup=0 connection=\"" + connected_to(sim.pty())), std::string::npos)
      << r.output;
  // The areas the device code reaches that are not built yet are named at start-up.
  const std::string events = events_of(home.path());
  EXPECT_NE(events.find("STAND-IN,devices -> map view and map window"), std::string::npos) << events;
}

// The operator's program on a simulated network of a modem, four beacons and two mobile
// beacons: it finds every device through the modem, polls them, and fills each one's tree
// from its answers (the test-run line at close lists the active records: address, type,
// firmware, "tree" once no identification read is pending, and device 0's state answers).
TEST(program_run, finds_the_simulated_network_and_fills_every_tree) {
  const sim_run run = run_against_devsim({"--type", "48", "--fw", "8.47.6", "--device", "3:56:8.47.6", "--device",
                                           "4:56:8.47.6", "--device", "5:56:8.47.6", "--device", "6:56:8.47.6",
                                           "--device", "7:57:8.47.6", "--device", "8:57:8.47.6"},
                                          9000, "vodudoduz test devices:");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  ASSERT_FALSE(run.line.empty()) << run.result.output;
  const std::string& line = run.line;
  for (const char* device : {" 3:56:8.47:tree:", " 4:56:8.47:tree:", " 5:56:8.47:tree:", " 6:56:8.47:tree:",
                             " 7:57:8.47:tree:", " 8:57:8.47:tree:"})
    EXPECT_NE(line.find(device), std::string::npos) << device << " in " << line;
  // Device 0 is polled for its state all along.
  int state_answers = 0;
  ASSERT_EQ(std::sscanf(line.c_str() + line.find(" 0:48:8.47:tree:"), " 0:48:8.47:tree:%d", &state_answers), 1) << line;
  EXPECT_GT(state_answers, 5) << line;
  // Nothing else is in the list.
  EXPECT_EQ(std::count(line.begin(), line.end(), ' '), 2 + 7) << line;
}

// A modem that goes away while the program runs (here the simulator is killed and its
// link removed, as an unplugged modem's device node goes) is noticed without any exchange:
// the status bar no longer says "Connected" and the program lets go of the device.
TEST(program_run, a_modem_that_goes_away_is_noticed) {
  testsupport::temp_folder home;
  const std::string link = home.file("modem");
  testsupport::devsim_process sim({"--link", QString::fromStdString(link)});
  ASSERT_TRUE(sim.serving());
  program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=6000", "'" + link + "'");
  // Start-up ends with the port open: some process besides devsim holds the device.
  bool opened = false;
  for (int i = 0; i < 150 && !opened; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    opened = held_by_another(sim.pty(), sim.pid());
  }
  sim.kill();
  std::filesystem::remove(link);
  const run_result r = run.finish();
  ASSERT_TRUE(opened) << r.output;
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("dialogs_before_setup=0 connection=\"No plug: " + link + "\""), std::string::npos)
      << r.output;
}

// The modem's port goes away under the running program (devsim killed with its link
// removed, or told to quit) and stays away: the operator reads the loss in the map
// window's left messages list, not only in the status bar, and the device buttons show
// the devices as not reachable (taking no click, no longer in a device's colour).
TEST(program_run, a_lost_port_is_told_in_the_messages_and_on_the_device_buttons) {
  for (const bool by_quit : {false, true}) {
    SCOPED_TRACE(by_quit ? "quit" : "killed");
    testsupport::temp_folder home;
    const std::string link = home.file("modem");
    testsupport::devsim_process sim(QStringList(kTwoBeacons) << "--link" << QString::fromStdString(link));
    ASSERT_TRUE(sim.serving());
    program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=14000", "'" + link + "'");
    std::this_thread::sleep_for(std::chrono::seconds(8));  // the devices read, their buttons green
    if (by_quit) {
      sim.say("quit");
      sim.stop();
    } else {
      sim.kill();
      std::filesystem::remove(link);
    }
    const run_result r = run.finish();
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(events_of(home.path()).find("Modem port lost: "), std::string::npos) << r.output;
    EXPECT_NE(test_line(r.output, "vodudoduz test messages left:").find("Modem port lost: "), std::string::npos)
        << r.output;
    const std::string buttons = test_line(r.output, "vodudoduz test buttons:");
    for (const char* beacon : {" 3:", " 4:"}) {
      const size_t at = buttons.find(beacon);
      ASSERT_NE(at, std::string::npos) << buttons;
      const std::string button = buttons.substr(at + 1, buttons.find(' ', at + 1) - at - 1);
      EXPECT_TRUE(button.ends_with(":off")) << button;
      EXPECT_EQ(button.find(":008000"), std::string::npos) << button;
    }
  }
}

// The port comes back (a new devsim on the same link): the return is said in the same
// list, the loss's line goes, and the devices are read again.
TEST(program_run, a_port_that_comes_back_is_told_and_its_devices_return) {
  testsupport::temp_folder home;
  const std::string link = home.file("modem");
  const QStringList args = QStringList(kTwoBeacons) << "--link" << QString::fromStdString(link);
  auto sim = std::make_unique<testsupport::devsim_process>(args);
  ASSERT_TRUE(sim->serving());
  program_process run(home.path(), "VODUDODUZ_TEST_QUIT_MS=22000", "'" + link + "'");
  std::this_thread::sleep_for(std::chrono::seconds(7));
  sim->kill();
  std::filesystem::remove(link);
  std::this_thread::sleep_for(std::chrono::seconds(4));
  sim = std::make_unique<testsupport::devsim_process>(args);
  ASSERT_TRUE(sim->serving());
  const run_result r = run.finish();
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string events = events_of(home.path());
  const size_t lost = events.find("Modem port lost: "), back = events.find("Modem port back: ");
  ASSERT_NE(lost, std::string::npos) << events;
  ASSERT_NE(back, std::string::npos) << events;
  EXPECT_LT(lost, back);
  const std::string left = test_line(r.output, "vodudoduz test messages left:");
  EXPECT_NE(left.find("Modem port back: "), std::string::npos) << r.output;
  EXPECT_EQ(left.find("Modem port lost: "), std::string::npos) << left;
  const std::string devices = test_line(r.output, "vodudoduz test devices:");
  EXPECT_NE(devices.find(" 3:56:9.20:tree"), std::string::npos) << devices;
  EXPECT_NE(devices.find(" 4:56:9.20:tree"), std::string::npos) << devices;
}

// A port that opens but where nothing answers (a pseudo-terminal whose far end only
// listens) is shown as such in the status bar, not as a connected device.
TEST(program_run, a_port_where_nothing_answers_is_shown_as_such) {
  const int far_end = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(far_end, 0);
  ASSERT_EQ(grantpt(far_end), 0);
  ASSERT_EQ(unlockpt(far_end), 0);
  const std::string pty = ptsname(far_end);
  testsupport::temp_folder home;
  const run_result r = run_program(home.path(), "VODUDODUZ_TEST_QUIT_MS=5000", "'" + pty + "'");
  close(far_end);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string shown = pty.substr(std::string("/dev/").size());
  EXPECT_NE(r.output.find("connection=\"No answer: " + shown + " - the port is open, nothing answers there\""),
            std::string::npos)
      << r.output;
}

// Another copy of the program running for the same user holds the port hand-over in that
// user's runtime folder; a test run of the program is not disturbed by it.
TEST(program_run, another_copy_for_the_same_user_leaves_a_test_run_alone) {
  testsupport::temp_folder user_runtime;
  const int owner = open(user_runtime.file("Korvane_IPS_ports_owner.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(owner, 0);
  ASSERT_EQ(flock(owner, LOCK_EX | LOCK_NB), 0);
  const char* old = std::getenv("XDG_RUNTIME_DIR");
  const std::string saved = old ? old : "";
  setenv("XDG_RUNTIME_DIR", user_runtime.path().c_str(), 1);

  testsupport::devsim_process sim({});
  ASSERT_TRUE(sim.serving());
  testsupport::temp_folder home;
  const run_result r = run_program(home.path(), "VODUDODUZ_TEST_QUIT_MS=2000", "'" + sim.pty() + "'");
  old ? setenv("XDG_RUNTIME_DIR", saved.c_str(), 1) : unsetenv("XDG_RUNTIME_DIR");
  close(owner);
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("connection=\"" + connected_to(sim.pty())), std::string::npos) << r.output;
}

TEST(program_run, a_port_name_that_is_no_tty_is_refused_and_the_program_runs_on) {
  testsupport::temp_folder home;
  const std::string not_a_tty = home.file("global_params.ini");
  {
    FILE* f = std::fopen(not_a_tty.c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  const run_result r = run_program(home.path(), "", "'" + not_a_tty + "'");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("dialogs_before_setup=0"), std::string::npos) << r.output;
  EXPECT_EQ(r.output.find("connection=\"Connected"), std::string::npos) << r.output;
  EXPECT_NE(events_of(home.path()).find("is not a tty device: not opened"), std::string::npos);
}

// Every link the wiring leaves to a stand-in is named in the events log at start-up, each
// once; the links it plugs with a built part are not.
TEST(program_run, the_events_log_names_the_links_still_standing_in) {
  testsupport::temp_folder home;
  const run_result r = run_program(home.path(), "", "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  const std::string events = events_of(home.path());
  const size_t first = events.find(",STAND-IN,");
  ASSERT_NE(first, std::string::npos) << events;
  const size_t line_end = events.find('\n', first);
  const std::string first_line = events.substr(first, line_end - first + 1);
  EXPECT_EQ(events.find(first_line, line_end), std::string::npos) << first_line;
  for (const char* plugged :
       {"start-up -> splash, installation, port hand-over", "start-up -> modem port connection", "shell -> bench lock",
        "shell -> port hand-over", "shell -> modem port menu", "interface mode -> main window, modifier keys",
        "port connection -> notices", "devices -> live data (stream, position log, playback)",
        "map window -> map data: state history (undo, redo, revert)", "press feedback -> map window",
        "bench lock banner -> map window", "port hand-over -> map window", "port hand-over -> firmware update",
        "shell -> device list (rates)", "main window -> live data (stream figures)", "devices -> firmware update",
        "UDP position server -> map items, device list", "map view -> position outputs",
        "beacon bench -> RSSI test window", "beacon bench -> device label printing"})
    EXPECT_EQ(events.find(std::string(",STAND-IN,") + plugged + "\r\n"), std::string::npos) << plugged;
}

// An option is no port name: the program refuses it with one line of usage and starts
// nothing, however it is spelt.
TEST(program_run, an_argument_that_starts_with_a_dash_gets_the_usage) {
  for (const char* args : {"--help", "-h", "/dev/pts/999 -x"}) {
    SCOPED_TRACE(args);
    testsupport::temp_folder home;
    const run_result r = run_program(home.path(), "", args);
    EXPECT_EQ(r.exit_code, 2);
    EXPECT_EQ(r.output.rfind("usage: vodudoduz [PORT]", 0), 0u) << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
    EXPECT_FALSE(std::filesystem::exists(home.file("global_params.ini")));
  }
}

// A settings file that holds no setting does not vanish under the defaults: the program
// keeps it beside the new one under a dated name and says so in the events log.
TEST(program_run, an_unreadable_settings_file_is_kept_aside) {
  testsupport::temp_folder home;
  const std::string garbage("\x7f" "ELF\x02\x01\x01\0\0\0\xff\xfe\x01\x02\n\x00\x9c\xa7", 19);
  {
    FILE* f = std::fopen(home.file("global_params.ini").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(garbage.data(), 1, garbage.size(), f);
    std::fclose(f);
  }
  const run_result r = run_program(home.path(), "", "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  std::string kept;
  for (const auto& e : std::filesystem::directory_iterator(home.path()))
    if (e.path().filename().string().rfind("global_params_unreadable_", 0) == 0) kept = e.path().string();
  ASSERT_FALSE(kept.empty());
  EXPECT_EQ(testsupport::read_file(kept), garbage);
  EXPECT_NE(testsupport::read_file(home.file("global_params.ini")).find("mainwin_maximized= 1"), std::string::npos);
  EXPECT_NE(events_of(home.path()).find("SETTINGS,"), std::string::npos);
}

// The parameter panel run as the operator runs it, on the simulated network: a mobile
// beacon's button clicked in the device bar, its "Duty, % (10..90)" row found in the panel
// by opening its groups, a value typed into the row's editor. The beacon receives that
// write, of the ultrasound block, carrying that value, and nothing else.
TEST(program_run, a_setting_edited_in_the_panel_reaches_the_beacon_as_exactly_that_write) {
  testsupport::devsim_process sim({"--type", "48", "--fw", "8.47.6", "--device", "4:57:8.47.6"});
  ASSERT_TRUE(sim.serving());
  testsupport::temp_folder home;
  const run_result r = run_program(
      home.path(), "VODUDODUZ_TEST_QUIT_MS=20000 VODUDODUZ_TEST_PANEL_EDIT='4:Duty, % (10..90):37'", "'" + sim.pty() + "'");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("vodudoduz test panel edit: selected typed"), std::string::npos) << r.output;
  EXPECT_NE(r.output.find(" value=37 modified=0\n"), std::string::npos) << r.output;
  const std::vector<std::string> to_beacon = writes_to(sim, 4);
  // A write whose exchange failed is sent again (seen once on a loaded machine): any second
  // write must carry the same bytes.
  ASSERT_FALSE(to_beacon.empty());
  for (const std::string& w : to_beacon) EXPECT_EQ(w, to_beacon[0]);
  char reg[8];
  std::snprintf(reg, sizeof reg, "%04X", unsigned(tessaro::protocol::kRegUltrasoundSettings));
  EXPECT_EQ(to_beacon[0].substr(0, 7), std::string("4:") + reg + ":") << to_beacon[0];
  // The duty's place in the block as this firmware lays it out: its third byte.
  EXPECT_EQ(to_beacon[0].substr(7 + 2 * 2, 2), "25") << to_beacon[0];
}

// The link falls silent for about a second (devsim leaves its next ten requests
// unanswered) at several moments shortly after the operator typed a beacon's new setting
// in the panel. The edit is not lost: it reaches the beacon once the beacon answers again
// (the row shows the typed value and waits no more, which only the beacon's answer to the
// write does), and the beacon's button loses the silence's marks as soon as answers
// resume: no "-?" of settings not read, no state other than the normal one.
TEST(program_run, an_edit_reaches_the_beacon_across_a_short_silence_of_the_link) {
  for (const int delay_ms : {0, 700, 1400}) {
    SCOPED_TRACE(delay_ms);
    testsupport::devsim_process sim({"--type", "48", "--fw", "8.47.6", "--device", "4:57:8.47.6"});
    ASSERT_TRUE(sim.serving());
    testsupport::temp_folder home;
    // Its own quit is only a bound: the test closes it once the edit has had its time.
    program_process run(home.path(),
                        "VODUDODUZ_TEST_QUIT_MS=120000 VODUDODUZ_TEST_PANEL_EDIT='4:Duty, % (10..90):37'",
                        "'" + sim.pty() + "'");
    const bool typed = run.wait_for_line("vodudoduz test panel edit: just typed");
    const auto typed_at = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::milliseconds(delay_ms));
    sim.say("fault silence 10");
    // 18 s from the edit to get through the silence (it takes about 2), counted from the
    // edit, so that a slow start-up on a loaded machine does not eat into it.
    std::this_thread::sleep_until(typed_at + std::chrono::seconds(18));
    run.close();
    const run_result r = run.finish();
    ASSERT_TRUE(typed) << r.output;
    EXPECT_EQ(r.exit_code, 0) << r.output;
    EXPECT_NE(r.output.find(" value=37 modified=0\n"), std::string::npos) << r.output;
    const std::vector<std::string> to_beacon = writes_to(sim, 4);
    ASSERT_FALSE(to_beacon.empty());
    // The duty's place in the block: its third byte.
    EXPECT_EQ(to_beacon.back().substr(7 + 2 * 2, 2), "25") << to_beacon.back();
    const size_t at = r.output.find("vodudoduz test buttons:");
    ASSERT_NE(at, std::string::npos) << r.output;
    const std::string buttons = r.output.substr(at, r.output.find('\n', at) - at);
    EXPECT_EQ(buttons.find("-?"), std::string::npos) << buttons;
    EXPECT_NE(r.output.find("vodudoduz test states:\n"), std::string::npos) << r.output;
  }
}

// The system check in the running program: a beacon with firmware older than its minimum
// shows its warning in the map window's left messages list, the others none.
TEST(program_run, an_old_firmware_shows_its_message) {
  const sim_run run = run_against_devsim({"--type", "48", "--fw", "9.20.0", "--device", "3:56:9.20.0", "--device",
                                           "4:56:6.50.0", "--device", "5:56:9.20.0"},
                                          9000, "vodudoduz test messages left:");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const std::string& left = run.line;
  EXPECT_NE(left.find("  - too old. Update firmware"), std::string::npos) << run.result.output;
  EXPECT_EQ(left.find("too old", left.find("too old") + 1), std::string::npos) << left;  // one device only
}

// A beacon whose battery runs low: its short telemetry brings the supply into its record,
// and the system check lists it as discharged in the left messages list; the beacon with a
// good supply is not listed.
TEST(program_run, a_low_battery_beacon_shows_its_message) {
  const sim_run run = run_against_devsim({"--type", "48", "--fw", "9.20.0", "--device", "3:56:9.20.0", "--device",
                                           "4:56:9.20.0", "--supply", "3:4100", "--supply", "4:3400"},
                                          12000, "vodudoduz test messages left:");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  const std::string& left = run.line;
  EXPECT_NE(left.find("Discharged devices: n4"), std::string::npos) << run.result.output;
  EXPECT_EQ(left.find("n3"), std::string::npos) << left;
}

// A beacon that stops answering while the program runs (devsim: five seconds after it was
// first asked): the modem lists it as lost, so its record's state line says so, and the
// modem's stream-log event puts "Beacon n4 lost" on the left messages list. The beacon that
// still answers shows neither, and the modem, which answers for itself all along, is not
// taken for silent because one device behind it is.
TEST(program_run, a_beacon_that_stops_answering_shows_its_message) {
  const sim_run run = run_against_devsim({"--type", "48", "--fw", "9.20.0", "--device", "3:56:9.20.0", "--device",
                                           "4:56:9.20.0", "--silent", "4:5"},
                                          10000, "vodudoduz test messages left:");
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_NE(run.line.find("Beacon n4 lost"), std::string::npos) << run.result.output;
  EXPECT_EQ(run.line.find("n3"), std::string::npos) << run.line;
  EXPECT_EQ(run.line.find("Modem not answering"), std::string::npos) << run.line;
  const std::string& out = run.result.output;
  const size_t at = out.find("vodudoduz test states:");
  ASSERT_NE(at, std::string::npos) << out;
  const std::string states = out.substr(at, out.find('\n', at) - at);
  EXPECT_NE(states.find(" 4:state: LOST - the modem itself reports no answer from this unit on the radio"),
            std::string::npos)
      << states;
  EXPECT_EQ(states.find(" 3:"), std::string::npos) << states;
}

// The operator starts the main port's stream with the map window's "Stream" button: the
// modem's stream reaches the CSV log, every kind of record it streams as its own line.
TEST(program_run, the_stream_started_from_the_map_window_reaches_the_csv_log) {
  testsupport::temp_folder home;
  const sim_run run = run_against_devsim({"--type", "48", "--fw", "9.20.0", "--device", "3:56:9.20.0", "--device",
                                           "7:43:9.20.0", "--stream", "all"},
                                          9000, "vodudoduz test messages right:", "VODUDODUZ_TEST_STREAM_MS=4000", &home);
  EXPECT_EQ(run.result.exit_code, 0) << run.result.output;
  EXPECT_NE(run.line.find("Stream capture mode enabled"), std::string::npos) << run.result.output;
  // devsim streams at the rate its modem's router block asks for: no rate complaint.
  EXPECT_EQ(run.line.find("Location update rate"), std::string::npos) << run.line;
  std::string log;
  for (const auto& e : std::filesystem::directory_iterator(home.path() + "/logs"))
    log += testsupport::read_file(e.path().string());
  // Line type 41 with the stream code: extended positions, beacons, raw and fused inertial
  // data, distances, telemetry and quality.
  for (const char* kind : {",41,17,", ",41,18,", ",41,3,", ",41,5,", ",41,4,", ",41,6,", ",41,7,"})
    EXPECT_NE(log.find(kind), std::string::npos) << kind;
}

// A firmware write cut short leaves its marker beside the program: the next start reports
// the update that did not finish, and keeps the marker until the operator acknowledges it.
TEST(program_run, an_unfinished_firmware_update_is_reported_at_start) {
  testsupport::temp_folder home;
  const std::string marker = home.path() + "/_fw_flash_in_progress.txt";
  { std::ofstream(marker) << "2026-12-14 19:55:35 | Beacon12 | beacon_hw27.hex\n"; }
  const run_result r = run_program(home.path(), "", "");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(events_of(home.path())
                .find(",fw flash indicator failure,startup: previous firmware update did not finish: 2026-12-14 "
                      "19:55:35 | Beacon12 | beacon_hw27.hex\r\n"),
            std::string::npos)
      << events_of(home.path());
  EXPECT_TRUE(std::filesystem::exists(marker));
}

// A close signal (the session ending, Ctrl+C in a terminal, the terminal going away)
// closes the program as its window's close does: settings written, ports let go, the
// closing logged, exit status 0.
TEST(program_run, close_signals_close_the_program_as_its_window_does) {
  for (int signal_number : {SIGTERM, SIGINT, SIGHUP}) {
    SCOPED_TRACE(strsignal(signal_number));
    testsupport::devsim_process sim({"--type", "48", "--fw", "9.20.0"});
    ASSERT_TRUE(sim.serving());
    testsupport::temp_folder home, runtime;
    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VODUDODUZ_HOME", QString::fromStdString(home.path()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString(runtime.path()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VODUDODUZ_TEST_QUIT_MS", "120000");  // far beyond the test: the signal closes it
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::MergedChannels);
    program.start(VODUDODUZ_BINARY, {QString::fromStdString(sim.pty())});
    ASSERT_TRUE(program.waitForStarted(5000));
    // Running once its heartbeat is written: start-up is over and the event loop turns.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!std::filesystem::exists(home.file("_kv_heartbeat.txt")) && std::chrono::steady_clock::now() < until)
      program.waitForFinished(100);
    ASSERT_TRUE(std::filesystem::exists(home.file("_kv_heartbeat.txt"))) << program.readAll().toStdString();
    std::filesystem::remove(home.file("global_params.ini"));

    ASSERT_EQ(::kill(pid_t(program.processId()), signal_number), 0);
    ASSERT_TRUE(program.waitForFinished(30000));
    const std::string output = program.readAll().toStdString();
    EXPECT_EQ(program.exitStatus(), QProcess::NormalExit) << output;
    EXPECT_EQ(program.exitCode(), 0) << output;
    EXPECT_NE(testsupport::read_file(home.file("global_params.ini")).find("mainwin_maximized="), std::string::npos);
    EXPECT_NE(events_of(home.path()).find("vodudoduz closed"), std::string::npos);
  }
}

// The operator opens "Modem port..." of the Settings menu, types the second modem's port
// and presses Connect: the program leaves the first modem's port without a restart and
// the second modem's beacons come into the device list.
TEST(program_run, the_port_chooser_switches_to_another_modem_without_a_restart) {
  testsupport::devsim_process first(kTwoBeacons);
  testsupport::devsim_process second({"--type", "48", "--fw", "9.20.0", "--device", "7:56:9.20.0"});
  ASSERT_TRUE(first.serving() && second.serving());
  testsupport::temp_folder home;
  const run_result r = run_program(
      home.path(),
      "VODUDODUZ_TEST_QUIT_MS=16000 VODUDODUZ_TEST_PRESS='port_chooser_item@5000,port_chooser_connect@6500' "
      "VODUDODUZ_TEST_TYPE='port_chooser_path=" + second.pty() + "@6000'",
      "'" + first.pty() + "'");
  EXPECT_EQ(r.exit_code, 0) << r.output;
  EXPECT_NE(r.output.find("vodudoduz test press: port_chooser_connect"), std::string::npos) << r.output;
  const std::string devices = test_line(r.output, "vodudoduz test devices:");
  EXPECT_NE(devices.find(" 7:56:9.20:tree"), std::string::npos) << r.output;
  EXPECT_EQ(devices.find(" 3:56:"), std::string::npos) << devices;
}
