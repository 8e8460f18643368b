// The USB ports of the workstation against several simulated units, each on a
// pseudo-terminal behind a made-up USB tty: the bound unit is devsim's modem on ttySIM0,
// and ttyACM1.. are further units (the main modem, an RHU, a beacon on USB, a board in its
// bootloader, a silent port). The auto-prefer supervisor, the USB hold and the usbscan /
// usbconnect / usbhold commands run through the real library on the test's clock.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>

#include <QCoreApplication>

#include <atomic>
#include <thread>

#include "app/shell/port_connection.h"
#include "base/queue/exchange_worker.h"
#include "automation/commands/status_report.h"
#include "automation/commands/usb_ports.h"
#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/records/device_identity_texts.h"
#include "firmware/fw_links.h"
#include "support/fake_sysfs.h"
#include "tessaro.h"
#include "tests/automation/radio_commands_fixture.h"
#include "wire/registers.h"

namespace vz {
namespace {

constexpr uint8_t kBeaconType = 22;

// The version of every simulated unit here, as the identity texts write it.
std::string ver() { return firmware_version_text(8, 47, 0).substr(1); }

std::array<uint8_t, 12> cpu_of(uint8_t first) {
  std::array<uint8_t, 12> id{};
  for (size_t i = 0; i < id.size(); ++i) id[i] = uint8_t(first + i);
  return id;
}

// A unit on a USB port of its own: devsim's network on a pseudo-terminal, listed as an
// STM32 virtual COM port.
struct usb_unit {
  usb_unit(testsupport::fake_sysfs& tree, const std::string& tty, uint8_t type, uint8_t variant,
           uint8_t cpu_first)
      : name(tty) {
    sim.net.change([&] {
      auto& id = sim.net.modem().id();
      id.type_code = type;
      id.hw_variant = variant;
      id.fw_major = 8;
      id.fw_minor = 47;
      id.fw_build = 0;
      id.cpu_id = cpu_of(cpu_first);
    });
    tree.add_usb({tty, "STMicroelectronics", "STM32 Virtual ComPort", sim.link.slave_path()});
  }
  // Version reads the unit saw, with their stay bits.
  std::vector<uint8_t> version_read_modes() const {
    std::vector<uint8_t> modes;
    for (const auto& rq : sim.net.requests())
      if (rq.reg == tessaro::protocol::kRegVersion) modes.push_back(rq.mode);
    return modes;
  }
  std::string name;
  testsupport::sim_port sim;
};

// The firmware window in its update stage.
class updating_window : public fw_window_stand_in {
 public:
  bool exists() override { return true; }
  fw_update_stage stage() override { return fw_stage_update; }
};

class usb_ports : public testsupport::radio_commands_test {
 protected:
  void SetUp() override {
    radio_commands_test::SetUp();
    usb_ports_reset();
    reset_main_modem_guard();
    // The bound port stays listed beside the made-up USB units.
    tree.add_node("ttySIM0", sim.link.slave_path());
    sim.net.change([&] { sim.net.modem().id().cpu_id = cpu_of(0x10); });
    gparams().usb_hold_auto = false;
    main_modem_guard().main_modem_cpu = uid_short_hex(cpu_of(0x10).data());
  }
  void TearDown() override {
    port_connection().chosen_port_name.clear();
    reset_fw_links();
    usb_ports_reset();
    reset_main_modem_guard();
    radio_commands_test::TearDown();
  }

  usb_unit& plug(const std::string& tty, uint8_t type, uint8_t variant, uint8_t cpu_first) {
    units.push_back(std::make_unique<usb_unit>(tree, tty, type, variant, cpu_first));
    return *units.back();
  }
  // The device list's record of the unit on its port, as the port units keep it once it
  // identified itself.
  trobot_vodudoduz_parameters_ext_usb& port_record(usb_unit& u, bool active = true) {
    auto& r = list.add_unit(std::make_unique<trobot_vodudoduz_parameters_ext_usb>(0, &list, u.name));
    auto& id = u.sim.net.modem().id();
    r.active = active;
    r.type_code = id.type_code;
    r.variant = id.hw_variant;
    r.firmware_major = id.fw_major;
    r.firmware_minor = id.fw_minor;
    std::copy(id.cpu_id.begin(), id.cpu_id.end(), r.cpu_id.begin());
    return r;
  }
  // Device 0 takes the identity of the unit now bound, as its identification answer gives it.
  void identify_bound_unit() {
    versions_and_id id{};
    uint8_t ok = 0;
    mb_read_versions_and_id(255, &id, &ok);
    ASSERT_EQ(ok, 1) << "the bound unit did not answer";
    d0->type_code = id.device_type;
    d0->variant = id.hw_variant;
    d0->firmware_major = id.fw_major;
    std::copy(std::begin(id.cpu_id), std::end(id.cpu_id), d0->cpu_id.begin());
    // The main-port identity follows the answer, as the identification does.
    main_modem_guard().port_cpu = uid_short_hex(id.cpu_id);
    main_modem_guard().port_type = id.device_type;
    main_modem_guard().port_variant = id.hw_variant;
  }
  // Device 0 is the RHU on the bound port.
  void bound_to_rhu() {
    sim.net.change([&] {
      sim.net.modem().id().hw_variant = 0x20;
      sim.net.modem().id().cpu_id = cpu_of(0x30);
    });
    identify_bound_unit();
  }
  // Advances past the dwell and runs one check.
  void check() {
    clock.advance(gparams().auto_prefer_trial_dwell_s + 0.1);
    main_modem_auto_prefer_supervisor();
  }
  // One hold pass on the next tick.
  void hold_tick() {
    clock.advance(1);
    usb_hold_supervisor();
  }
  int lines_with(const std::string& part) {
    int n = 0;
    for (const auto& l : journal_lines()) n += l.find(part) != std::string::npos;
    return n;
  }

  // The application object that the exchange worker posts its hand-backs to.
  void with_application() {
    if (!QCoreApplication::instance()) app = std::make_unique<QCoreApplication>(argc, argv);
  }

  testsupport::fake_sysfs tree;
  std::vector<std::unique_ptr<usb_unit>> units;
  int argc = 1;
  char name[17] = "automation_tests";
  char* argv[2] = {name, nullptr};
  std::unique_ptr<QCoreApplication> app;
};

// ---- Auto-prefer ----

TEST_F(usb_ports, bound_to_an_rhu_the_supervisor_returns_to_the_main_modem_by_identity_in_one_check) {
  bound_to_rhu();
  usb_unit& main = plug("ttyACM1", kModemType, 0x00, 0x10);   // the stored main modem's cpu
  usb_unit& other = plug("ttyACM2", kModemType, 0x00, 0x40);  // a plain modem of another network
  port_record(other);
  port_record(main);
  ASSERT_EQ(bound_port_name(), "ttySIM0");

  check();
  EXPECT_EQ(bound_port_name(), "ttyACM1") << "the modem of another network was taken, or nothing";
  EXPECT_EQ(lines_with("AUTO-PREFER: return to the main modem by identity -> ttyACM1"), 1);
  EXPECT_EQ(lines_with("AUTO-PREFER-MODEM: bound unit "), 1);
  EXPECT_EQ(lines_with("; the main modem is identified on ttyACM1 (cpu " +
                       uid_short_hex(cpu_of(0x10).data()) + ") - binding there by identity"),
            1);
  EXPECT_TRUE(d0->stale_mark);

  // Back on it: the port is remembered as the next start's hint and the modem read again
  // once, the panel having held the RHU's values.
  identify_bound_unit();
  check();
  check();
  EXPECT_EQ(gparams().main_modem_port_hint, "ttyACM1");
  EXPECT_EQ(
      lines_with("AUTO-PREFER: main modem port hint saved = ttyACM1 (opened first on the next port open)"),
      1);
  EXPECT_EQ(lines_with("AUTO-PREFER: back on the main modem - Read all of the modem"), 1);
}

// A pseudo-terminal's name is handed out anew each time: the next start must not open
// whatever terminal has it then.
TEST_F(usb_ports, a_pseudo_terminal_is_never_kept_as_the_next_starts_port) {
  testsupport::sim_port modem_on_pty;
  modem_on_pty.net.change([&] {
    modem_on_pty.net.modem().id().type_code = kModemType;
    modem_on_pty.net.modem().id().cpu_id = cpu_of(0x10);
  });
  std::filesystem::create_directories(tree.dev() + "/pts");
  tree.add_node("pts/77", modem_on_pty.link.slave_path());
  tessaro::port_registry().find_or_add_serial_port("pts/77");
  ASSERT_TRUE(usb_port_entries());
  ASSERT_EQ(run_answer("usbconnect pts/77").rfind("OK usbconnect", 0), 0u);
  identify_bound_unit();
  clock.advance(10);
  check();
  EXPECT_EQ(bound_port_name(), "pts/77");
  EXPECT_EQ(gparams().main_modem_port_hint, "");
  EXPECT_EQ(lines_with("AUTO-PREFER: main modem port hint saved"), 0);
}

TEST_F(usb_ports, the_trials_note_one_port_once_and_pause_60_s_after_a_full_round) {
  bound_to_rhu();
  for (int i = 0; i < 4; ++i) check();
  EXPECT_EQ(lines_with("AUTO-PREFER: trial - only one port present, nothing to try"), 1);

  // Two more ports whose units answer as no main modem; known units are tried as well.
  gparams().auto_prefer_skip_known_units = false;
  plug("ttyACM1", kBeaconType, 0x00, 0x50);
  plug("ttyACM2", kModemType, 0x20, 0x60);
  int switches = 0;
  for (int i = 0; i < 3; ++i) {
    const std::string before = bound_port_name();
    check();
    switches += bound_port_name() != before;
    identify_bound_unit();
  }
  EXPECT_EQ(lines_with("AUTO-PREFER-MODEM: trial full switch to "), 3);
  EXPECT_EQ(switches, 3);
  check();
  EXPECT_EQ(
      lines_with("AUTO-PREFER: a full round of 3 port trials found no main modem - 60 s pause, then again"),
      1);
  const std::string resting = bound_port_name();
  for (int i = 0; i < 5; ++i) check();  // 5 x 8.1 s, inside the pause
  EXPECT_EQ(lines_with("AUTO-PREFER-MODEM: trial full switch to "), 3);
  EXPECT_EQ(bound_port_name(), resting);
  clock.advance(20);
  check();
  EXPECT_EQ(lines_with("AUTO-PREFER-MODEM: trial full switch to "), 4) << "no new round after the pause";
}

TEST_F(usb_ports, the_probe_switches_to_a_main_modem_the_device_list_does_not_know_yet) {
  bound_to_rhu();
  plug("ttyACM1", kBeaconType, 0x00, 0x50);
  plug("ttyACM2", kModemType, 0x00, 0x10);
  check();
  EXPECT_EQ(bound_port_name(), "ttyACM2");
  EXPECT_EQ(lines_with("AUTO-PREFER: probe of ttyACM1 - type 22 is not a modem"), 1);
  EXPECT_EQ(
      lines_with(
          "AUTO-PREFER-MODEM: bound device type=48 is not a modem; switching to ttyACM2 (modem type=48)"),
      1);
}

TEST_F(usb_ports, a_port_the_operator_bound_is_left_alone_until_it_is_the_main_modem) {
  usb_unit& beacon = plug("ttyACM1", kBeaconType, 0x00, 0x50);
  usb_unit& main = plug("ttyACM2", kModemType, 0x00, 0x10);
  port_record(main);
  ASSERT_TRUE(usb_port_entries());
  EXPECT_EQ(run_answer("usbconnect 1"),
            "OK usbconnect: switched to 1 - run \"status\" to see who lives there");
  EXPECT_TRUE(port_bound_by_operator());
  identify_bound_unit();
  for (int i = 0; i < 3; ++i) check();
  EXPECT_EQ(bound_port_name(), beacon.name) << "the supervisor took the operator's port away";
  EXPECT_EQ(lines_with("USBCONNECT: user bound the Vodudoduz to 1"), 1);

  EXPECT_EQ(run_answer("usbconnect " + main.name),
            "OK usbconnect: switched to ttyACM2 - run \"status\" to see who "
            "lives there");
  identify_bound_unit();
  clock.advance(10);  // on the main modem a check comes every 10 s
  check();
  EXPECT_FALSE(port_bound_by_operator());
  EXPECT_EQ(lines_with("AUTO-PREFER: the operator bound the MAIN modem - the manual latch is released"), 1);
}

TEST_F(usb_ports, nothing_is_probed_or_switched_while_a_firmware_update_runs) {
  bound_to_rhu();
  usb_unit& main = plug("ttyACM1", kModemType, 0x00, 0x10);
  port_record(main);
  updating_window window;
  fw_links().window = &window;
  const size_t asked = main.sim.net.request_count();
  for (int i = 0; i < 3; ++i) check();
  EXPECT_EQ(bound_port_name(), "ttySIM0");
  EXPECT_EQ(main.sim.net.request_count(), asked);
  reset_fw_links();
  check();
  EXPECT_EQ(bound_port_name(), "ttyACM1");
}

// ---- usbconnect ----

TEST_F(usb_ports, usbconnect_binds_by_list_index_or_by_name) {
  plug("ttyACM1", kBeaconType, 0x00, 0x50);
  plug("ttyACM2", kBeaconType, 0x00, 0x60);
  ASSERT_TRUE(usb_port_entries());
  struct row {
    const char* line;
    const char* answer;
    const char* bound;
  };
  const row rows[] = {
      {"usbconnect 2", "OK usbconnect: switched to 2 - run \"status\" to see who lives there", "ttyACM2"},
      {"usbconnect ttyacm1", "OK usbconnect: switched to ttyacm1 - run \"status\" to see who lives there",
       "ttyACM1"},
      {"usbconnect 0", "OK usbconnect: switched to 0 - run \"status\" to see who lives there", "ttySIM0"},
      // Beyond the list's 100 entries a number is a name, and no port has it.
      {"usbconnect 100",
       "ERROR usbconnect: cannot switch to 100 (no such port / not connectable) - run \"usbscan\" to list "
       "ports",
       "ttySIM0"},
      {"usbconnect 7",
       "ERROR usbconnect: cannot switch to 7 (no such port / not connectable) - run \"usbscan\" to list "
       "ports",
       "ttySIM0"},
      {"usbconnect /dev/ttyACM1",
       "ERROR usbconnect: cannot switch to /dev/ttyACM1 (no such port / not connectable) - run \"usbscan\" "
       "to list "
       "ports",
       "ttySIM0"},
      {"usbconnect    ", "ERROR usbconnect: no port given", "ttySIM0"},
  };
  for (const row& r : rows) {
    EXPECT_EQ(run_answer(r.line), r.answer) << r.line;
    EXPECT_EQ(bound_port_name(), r.bound) << r.line;
  }
}

// ---- usbscan ----

TEST_F(usb_ports, usbscan_lists_every_port_with_the_unit_that_answers_on_it) {
  plug("ttyACM1", kBeaconType, 0x00, 0x50);
  usb_unit& rhu = plug("ttyACM2", kModemType, 0x20, 0x60);
  trobot_vodudoduz_parameters_ext_usb& rhu_record = port_record(rhu);
  usb_unit& quiet = plug("ttyACM3", kModemType, 0x00, 0x70);
  quiet.sim.net.inject(devsim::fault::silence, 1000);
  tree.add_usb({"ttyACM4", "STMicroelectronics", "STM32 Virtual ComPort", ""});  // listed, no device node

  run("usbscan");
  // The silent port spends its time-out; the report is whole at the next tick.
  EXPECT_TRUE(answer().empty());
  clock.advance(1);
  tick();
  const auto lines = answer();
  ASSERT_EQ(lines.size(), 8u) << testing::PrintToString(lines);
  EXPECT_EQ(lines[0], "USBSCAN");
  EXPECT_EQ(lines[1],
            "port ttySIM0  index=0  status=1  device=BOUND (this Vodudoduz works through this port - not "
            "probed; see "
            "\"status\" for the device)");
  EXPECT_EQ(lines[2], "port ttyACM1  index=1  status=0  device=KORVANE  type=22  ver=" + ver() +
                          "  cpu=505152535455565758595A5B");
  EXPECT_EQ(lines[3],
            "port ttyACM2  index=2  status=0  device=IN USE by this Vodudoduz as an ext-USB unit: " +
                device_display_name(&rhu_record) + " " + device_version_text(rhu_record) + " (not probed)");
  EXPECT_EQ(lines[4], "port ttyACM3  index=3  status=0  device=NO ANSWER (not Korvane, or link lost)");
  EXPECT_EQ(lines[5], "port ttyACM4  index=4  status=0  select=FAILED (busy/gone)");
  EXPECT_EQ(lines[6], "ports found=5");
  EXPECT_EQ(lines[7], "bound now: ttySIM0");
}

TEST_F(usb_ports, usbscan_without_any_serial_port_says_so) {
  tessaro::port_registry().reset();
  run("usbscan");
  EXPECT_EQ(answer(), (std::vector<std::string>{"USBSCAN", "ports found=0", "(no serial ports at all)",
                                                "bound now: "}));
}

// Each silent port costs one exchange time-out; a tick asks at most one silent port, so the
// window never waits for more than one time-out however many silent ports are plugged in.
// The usbscan report, the hold and the auto-prefer probe are each stepped with three.
TEST_F(usb_ports, a_tick_asks_at_most_one_silent_port) {
  std::vector<usb_unit*> silent;
  for (int i = 1; i <= 3; ++i) {
    silent.push_back(&plug("ttyACM" + std::to_string(i), kModemType, 0x00, uint8_t(0x40 + 16 * i)));
    silent.back()->sim.net.inject(devsim::fault::silence, 1000);
  }
  const auto asked = [&] {
    size_t n = 0;
    for (usb_unit* u : silent) n += u->version_read_modes().size();
    return n;
  };
  const auto seconds = [](const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // A step asks one silent port at most, and the three are all asked in the end.
  const auto stepped = [&](const std::string& what, const std::function<void()>& step, int steps) {
    const size_t before = asked();
    double longest = 0;
    for (int i = 0; i < steps; ++i) {
      const size_t at = asked();
      longest = std::max(longest, seconds(step));
      EXPECT_LE(asked() - at, 1u) << what << ", step " << i;
    }
    EXPECT_EQ(asked() - before, size_t(steps)) << what;
    RecordProperty(what + "_longest_step_s", std::to_string(longest));
  };

  ASSERT_TRUE(usb_port_entries());
  stepped(
      "usbscan",
      [&] {
        clock.advance(1);
        if (answer().empty() && asked() == 0)
          run("usbscan");
        else
          tick();
      },
      3);
  EXPECT_EQ(answer().size(), 7u) << "the report is whole once every port was asked";

  gparams().usb_hold_auto = true;
  stepped(
      "hold", [&] { hold_tick(); }, 3);
  gparams().usb_hold_auto = false;
  run("usbhold off");

  bound_to_rhu();
  stepped(
      "auto_prefer", [&] { check(); }, 3);
}

// The supervisors run on the GUI thread every tick; the port list they look at is made
// under the library's transaction lock, which an exchange on the worker holds until its
// answer or its time-out. While the bound modem is silent and an exchange waits on it, a
// pass of the hold and a check of the auto-prefer supervisor come back at once.
TEST_F(usb_ports, the_supervisors_do_not_wait_for_an_exchange_running_on_the_worker) {
  plug("ttyACM1", kModemType, 0x00, 0x50);
  bound_to_rhu();
  with_application();
  exchange_worker worker;
  sim.net.inject(devsim::fault::silence, 1000);
  std::atomic<bool> calling{false};
  auto ticket = run_exchange(
      [&] {
        calling = true;
        versions_and_id id{};
        uint8_t ok = 0;
        mb_read_versions_and_id(255, &id, &ok);
      },
      [] {});
  while (!calling) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));  // inside the exchange now
  ASSERT_TRUE(exchange_call_running());
  const auto seconds = [](const std::function<void()>& f) {
    const auto start = std::chrono::steady_clock::now();
    f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  gparams().usb_hold_auto = true;
  EXPECT_LT(seconds([&] { hold_tick(); }), 0.1) << "a hold pass waited for the exchange";
  EXPECT_LT(seconds([&] { check(); }), 0.1) << "an auto-prefer check waited for the exchange";
  ASSERT_TRUE(exchange_call_running()) << "the exchange ended before the supervisors were timed";
  gparams().usb_hold_auto = false;
  ticket->settle();
  journal_lines();  // the hold's notes go to this test's journal, not the next one's
}

// With the exchange worker a probe's calls run there and its bookkeeping once they are
// back: the check returns before the probe's answer is looked at, a check meanwhile starts
// no second pass and no trial, and the switch to the modem found comes with the probe's
// answer.
TEST_F(usb_ports, with_the_worker_a_check_meanwhile_starts_no_second_pass) {
  bound_to_rhu();
  usb_unit& beacon = plug("ttyACM1", kBeaconType, 0x00, 0x50);
  usb_unit& main = plug("ttyACM2", kModemType, 0x00, 0x10);
  with_application();
  exchange_worker worker;
  check();
  EXPECT_EQ(bound_port_name(), "ttySIM0") << "the probe's answer was looked at inside the check";
  // The probe's call is over on the worker; what it found waits for the GUI thread.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (exchange_call_running() && std::chrono::steady_clock::now() < end)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  check();
  while (bound_port_name() != "ttyACM2" && std::chrono::steady_clock::now() < end) {
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  EXPECT_EQ(bound_port_name(), "ttyACM2");
  EXPECT_EQ(beacon.version_read_modes().size(), 1u) << "a second pass probed the port again";
  EXPECT_EQ(main.version_read_modes().size(), 1u);
  EXPECT_EQ(lines_with("AUTO-PREFER-MODEM: trial full switch to "), 0) << "a trial went ahead of the probe";
  EXPECT_EQ(lines_with("AUTO-PREFER: probe of ttyACM1 - type 22 is not a modem"), 1);
  EXPECT_EQ(
      lines_with(
          "AUTO-PREFER-MODEM: bound device type=48 is not a modem; switching to ttyACM2 (modem type=48)"),
      1);
}

// ---- The USB hold ----

TEST_F(usb_ports, the_hold_opens_by_itself_and_usbhold_off_keeps_it_closed_for_the_run) {
  gparams().usb_hold_auto = true;
  for (int i = 0; i < 3; ++i) hold_tick();
  EXPECT_EQ(
      lines_with("USBHOLD AUTO: idle ports are probed continuously (global_params.ini usb_hold_auto=1); the "
                 "bootloader-STAY bit rides the probe ONLY while a flash is pending"),
      1);
  EXPECT_EQ(run_answer("usbhold"),
            "OK usbhold: armed=True by_hand=False stay_bit=False auto_release=True flash_pending=False "
            "hits=0 last= "
            "(probes every port except the bound one, 150 ms apart, on the Vodudoduz timer; stay_bit = a "
            "bootloader "
            "found by the probe is left waiting: only while a flash is pending or after \"usbhold on\" with "
            "usbhold_auto_release=1, always with 0; stay_bit false = a bootloader is released by a second "
            "read with "
            "rq_options=0 the moment it is identified (the probe itself always carries rq_options=1, the "
            "only read a "
            "bootloader answers); released_ports=0)");
  EXPECT_EQ(run_answer("usbhold off"), "OK usbhold: disarmed after 0 hits; last=");
  usb_unit& beacon = plug("ttyACM1", kBeaconType, 0x00, 0x50);
  for (int i = 0; i < 3; ++i) hold_tick();
  EXPECT_TRUE(beacon.version_read_modes().empty()) << "the hold opened again by itself";
  EXPECT_EQ(run_answer("usbhold status").rfind("OK usbhold: armed=False by_hand=False", 0), 0u);
  EXPECT_EQ(run_answer("usbhold maybe"), "ERROR usbhold: usage: usbhold on|off|status");
  EXPECT_EQ(lines_with("USBHOLD DISARMED after 0 hits"), 1);
}

TEST_F(usb_ports, a_bootloader_with_no_flash_pending_is_released_and_told_once_while_it_keeps_coming_back) {
  gparams().usb_hold_auto = true;
  usb_unit& board = plug("ttyACM1", kBeaconType, 0x00, 0x50);
  board.sim.net.start_in_bootloader();
  hold_tick();
  EXPECT_FALSE(board.sim.net.in_bootloader()) << "the board was not let go to its application";
  EXPECT_EQ(board.version_read_modes(), (std::vector<uint8_t>{1, 0}));
  const std::string told =
      "USBHOLD ttyACM1: released (no flash pending) - ttyACM1 type=22 ver=" + ver() +
      " "
      "cpu=505152535455565758595A5B answered as a bootloader; a second read with rq_options=0 (do "
      "not stay) was sent (no answer, as the bootloader source says), the application starts at "
      "once. To hold a board for a rescue: usbhold on, then usbconnect ttyACM1 and flash.";
  EXPECT_EQ(lines_with(told), 1);

  // It keeps dropping back into its bootloader: released every time, told once.
  for (int i = 0; i < 3; ++i) {
    board.sim.net.start_in_bootloader();
    hold_tick();
  }
  EXPECT_EQ(board.sim.net.bootloader_releases(), 4);
  EXPECT_EQ(lines_with(told), 1);
  // Once it answered as its application, a new release is told again.
  hold_tick();
  board.sim.net.start_in_bootloader();
  hold_tick();
  EXPECT_EQ(lines_with(told), 2);
  EXPECT_EQ(run_answer("usbhold").find("released_ports=1)") != std::string::npos, true);
}

TEST_F(usb_ports, usbhold_on_keeps_a_bootloader_waiting_and_the_hits_are_told_1_to_3_then_every_50th) {
  usb_unit& board = plug("ttyACM1", kBeaconType, 0x00, 0x50);
  board.sim.net.start_in_bootloader();
  EXPECT_EQ(run_answer("usbhold on"),
            "OK usbhold: ARMED for 3600 s. A board that appears for a second in its bootloader is pinned by "
            "the first "
            "probe that reaches it. Watch with: usbhold status");
  for (int i = 0; i < 60; ++i) hold_tick();
  EXPECT_TRUE(board.sim.net.in_bootloader());
  EXPECT_EQ(board.sim.net.bootloader_releases(), 0);
  const std::string stay =
      ": ttyACM1 type=22 ver=" + ver() +
      " cpu=505152535455565758595A5B - answered a version read "
      "carrying rq_options=1, which buys ~10 s in the bootloader instead of ~3 s (it is NOT a "
      "latch). Long enough to bind (usbconnect ttyACM1) and START a flash;";
  for (int hit : {1, 2, 3, 50}) EXPECT_EQ(lines_with("USBHOLD HIT #" + std::to_string(hit) + stay), 1) << hit;
  EXPECT_EQ(lines_with("USBHOLD HIT #"), 4);
  EXPECT_EQ(run_answer("usbhold status").rfind("OK usbhold: armed=True by_hand=True stay_bit=True", 0), 0u);

  // The window closes by its own time limit.
  clock.advance(3600);
  hold_tick();
  EXPECT_EQ(lines_with("USBHOLD: window closed by its own time limit - no board was pinned"), 1);
}

TEST_F(usb_ports, the_hold_never_probes_a_port_the_operator_chose_or_one_a_unit_of_the_list_uses) {
  usb_unit& chosen = plug("ttyACM1", kBeaconType, 0x00, 0x50);
  chosen.sim.net.start_in_bootloader();
  usb_unit& listed = plug("ttyACM2", kModemType, 0x20, 0x60);
  port_record(listed);
  usb_unit& idle = plug("ttyACM3", kBeaconType, 0x00, 0x70);
  port_connection().chosen_port_name = "ttyACM1";
  run("usbhold on");
  for (int i = 0; i < 3; ++i) hold_tick();
  EXPECT_TRUE(chosen.version_read_modes().empty());
  EXPECT_TRUE(listed.version_read_modes().empty());
  EXPECT_EQ(idle.version_read_modes(), (std::vector<uint8_t>{1, 1, 1}));
}

}  // namespace
}  // namespace vz
