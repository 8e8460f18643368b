// The USB port commands of the running program (off screen) with several units plugged in:
// each a devsim on its own pseudo-terminal behind a made-up USB tty (ttyACM0 the main
// modem, ttyACM1 an RHU, ttyACM2 a beacon on USB, ttyACM3 a second plain modem), found by
// the program's own port discovery. The units' ports have stream readers of their own in
// the running program, which a probe must keep off the line.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <thread>

#include "command_file_script.h"
#include "support/fake_sysfs.h"

namespace {

using namespace std::chrono_literals;
using namespace command_file_support;

struct plugged_unit {
  std::string tty;
  QStringList args;
  std::string cpu;  // 24 hex digits
};

class usb_ports_run : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const plugged_unit& u : units) {
      sims.push_back(std::make_unique<testsupport::devsim_process>(
          u.args + QStringList{"--cpu-id", QString::fromStdString(u.cpu)}));
      ASSERT_TRUE(sims.back()->serving()) << u.tty;
      tree.add_usb({u.tty, "STMicroelectronics", "STM32 Virtual ComPort", sims.back()->pty()});
    }
    std::ofstream(home.file("global_params.ini")) << "auto_prefer_trial_dwell_s=2\n";
    std::filesystem::create_directories(home.file("firmware"));
    for (const char* image : {"firmware/Radio2usb_v8670.hex", "firmware/Modem_hw32_v8670.hex"})
      std::ofstream(home.file(image)) << ":00000001FF\n";
    program = std::make_unique<program_test::program_process>(
        home.path(),
        "VODUDODUZ_TEST_QUIT_MS=120000 TESSARO_SYSFS_ROOT='" + tree.sys() + "' TESSARO_DEV_ROOT='" +
            tree.dev() + "'",
        "ttyACM0");
  }
  void TearDown() override {
    if (program) close_program();
  }
  // Closes the program as the desktop's close signal would, and waits for its end.
  void close_program() {
    program_run::terminate_program_of(home);
    program->finish();
    program.reset();
  }
  // Asks until the answer passes the test (at most `within`); the last answer.
  std::vector<std::string> ask_until(const std::string& line,
                                     const std::function<bool(const std::vector<std::string>&)>& good,
                                     std::chrono::seconds within = 30s) {
    const auto end = std::chrono::steady_clock::now() + within;
    std::vector<std::string> got;
    while (std::chrono::steady_clock::now() < end) {
      got = io.ask(line);
      if (!got.empty() && good(got)) break;
      std::this_thread::sleep_for(500ms);
    }
    return got;
  }
  std::string journal() const { return testsupport::read_file(io.file("_kv_events.txt")); }

  const std::vector<plugged_unit> units{
      {"ttyACM0", {"--type", "48", "--fw", "8.47.6", "--device", "3:56:8.47.6"}, "A0A1A2A3A4A5A6A7A8A9AAAB"},
      {"ttyACM1", {"--type", "48", "--fw", "8.47.6", "--variant", "20"}, "B0B1B2B3B4B5B6B7B8B9BABB"},
      {"ttyACM2", {"--type", "22", "--fw", "8.47.6"}, "C0C1C2C3C4C5C6C7C8C9CACB"},
      {"ttyACM3", {"--type", "48", "--fw", "8.47.6"}, "D0D1D2D3D4D5D6D7D8D9DADB"},
  };
  testsupport::temp_folder home;
  testsupport::fake_sysfs tree;
  std::vector<std::unique_ptr<testsupport::devsim_process>> sims;
  std::unique_ptr<program_test::program_process> program;
  script io{home.path()};
};

TEST_F(usb_ports_run, usbscan_and_usbconnect_with_four_units_on_usb) {
  ASSERT_TRUE(program);
  ASSERT_FALSE(ask_until("help", [](const std::vector<std::string>&) { return true; }).empty())
      << "the program never answered";

  // Every pty is listed with its unit: probed, or named as the port unit the program keeps.
  const auto scan =
      ask_until("usbscan", [](const std::vector<std::string>& a) { return script::text(a) == "USBSCAN"; });
  ASSERT_GE(scan.size(), 7u) << testing::PrintToString(scan);
  EXPECT_EQ(scan[1],
            "port ttyACM0  index=0  status=1  device=BOUND (this Vodudoduz works through this port - not "
            "probed; see \"status\" for the device)");
  const char* types[] = {"48", "48", "22", "48"};
  for (size_t i = 1; i < units.size(); ++i) {
    const std::regex line("^port " + units[i].tty + "  index=" + std::to_string(i) +
                          "  status=0  device=(KORVANE  type=" + types[i] +
                          "  ver=\\S+  cpu=" + units[i].cpu +
                          "|IN USE by this Vodudoduz as an ext-USB unit: .+ \\(not probed\\))$");
    EXPECT_TRUE(std::regex_match(scan[i + 1], line)) << scan[i + 1];
  }
  EXPECT_EQ(scan[5], "ports found=4");
  EXPECT_EQ(scan[6], "bound now: ttyACM0");

  // A bare role is never forced, whichever units are plugged in.
  EXPECT_EQ(script::text(io.ask("flashmodem rhu force Radio2usb_v8670.hex")),
            "ERROR flashmodem: force requires an explicit target - use cpu=<cpuid> or port=<COMn>. Forcing a "
            "bare role "
            "is refused: the role is exactly what is in doubt.");

  // The operator binds the beacon: the supervisor leaves it there; back on the main modem the
  // latch goes.
  EXPECT_EQ(script::text(io.ask("usbconnect ttyACM2")),
            "OK usbconnect: switched to ttyACM2 - run \"status\" to see who lives there");
  std::this_thread::sleep_for(8s);  // four dwell times
  // The scan probes between the device reads of the newly bound port: it may wait on them.
  const auto later = io.ask("usbscan", 30s);
  ASSERT_FALSE(later.empty());
  EXPECT_EQ(later.back(), "bound now: ttyACM2") << testing::PrintToString(later);
  EXPECT_EQ(journal().find("AUTO-PREFER: return to the main modem"), std::string::npos);
  EXPECT_EQ(script::text(io.ask("usbconnect ttyACM0")),
            "OK usbconnect: switched to ttyACM0 - run \"status\" to see who lives there");
  const auto end = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < end &&
         journal().find("AUTO-PREFER: the operator bound the MAIN modem - the manual latch is released") ==
             std::string::npos)
    std::this_thread::sleep_for(500ms);
  EXPECT_NE(journal().find("AUTO-PREFER: the operator bound the MAIN modem - the manual latch is released"),
            std::string::npos);
}

// The units behind the other ports identify themselves in the running program; with two
// plain modems plugged in the main role is ambiguous, and the RHU refuses the main modem's
// image. Nothing is written to any unit.
TEST_F(usb_ports_run, units_on_usb_are_named_and_flashmodem_refuses_what_it_cannot_tell_apart) {
  ASSERT_TRUE(program);
  ASSERT_FALSE(ask_until("help", [](const std::vector<std::string>&) { return true; }).empty())
      << "the program never answered";

  const std::string ambiguous = "the target is AMBIGUOUS - 2 devices match role MAIN: ";
  const auto dry = ask_until(
      "flashcheck main Modem_hw32_v8670.hex",
      [&](const std::vector<std::string>& a) { return contains(script::text(a), ambiguous); }, 40s);
  ASSERT_EQ(script::text(dry).rfind("REFUSED flashcheck (nothing was written): " + ambiguous, 0), 0u)
      << script::text(dry) << "\n" << journal();
  // The two modems may be named before the RHU's use case is read; unread, nothing would
  // stop the main modem's image from going to it.
  const std::string rhu_refusal = " reports an RHU usecase, and this is MAIN MODEM firmware - refusing.";
  const auto rhu_known = ask_until(
      "flashcheck port=ttyACM1 Modem_hw32_v8670.hex",
      [&](const std::vector<std::string>& a) { return contains(script::text(a), rhu_refusal); }, 40s);
  ASSERT_TRUE(contains(script::text(rhu_known), rhu_refusal)) << script::text(rhu_known) << "\n" << journal();

  const std::string both = script::text(io.ask("flashmodem main Modem_hw32_v8670.hex"));
  EXPECT_EQ(both.rfind("ERROR flashmodem: " + ambiguous, 0), 0u) << both;
  EXPECT_NE(both.find(" port=ttyACM3 - refusing to guess which one to write."), std::string::npos) << both;

  const std::string crossed = script::text(io.ask("flashmodem port=ttyACM1 Modem_hw32_v8670.hex"));
  EXPECT_EQ(crossed.rfind("ERROR flashmodem: the selected ", 0), 0u) << crossed;
  EXPECT_NE(crossed.find(
                rhu_refusal +
                " If this unit was written with the wrong firmware and you are putting the right one back, "
                "repeat the command with: flashmodem port=ttyACM1 force <hex>"),
            std::string::npos)
      << crossed;

  // Each unit is named with the version it read (a unit's read may still be on its way).
  auto named = [](const std::string& line) {
    return contains(line, "  device=IN USE by this Vodudoduz as an ext-USB unit: ") &&
           contains(line, "8.47.6") && !contains(line, "never read");
  };
  const auto scan = ask_until("usbscan", [&](const std::vector<std::string>& a) {
    return script::text(a) == "USBSCAN" && a.size() >= 5 && std::all_of(a.begin() + 2, a.begin() + 5, named);
  });
  ASSERT_GE(scan.size(), 5u) << testing::PrintToString(scan);
  for (size_t i = 2; i <= 4; ++i) EXPECT_TRUE(named(scan[i])) << scan[i];
  EXPECT_EQ(journal().find("FLASH FORCE OVERRIDE"), std::string::npos);
}

}  // namespace
