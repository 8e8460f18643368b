// The modem port connection manager against the simulator running as its own process, on
// a pseudo-terminal and on UDP loopback. The manager's 100 ms and 1 s ticks are driven
// directly with a stepped clock; the port exchanges themselves are real.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QThread>
#include <QTimer>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/queue/async_queue_db.h"
#include "base/queue/exchange_worker.h"
#include "base/state/busy_predicates.h"
#include "app/shell/device_change_watch.h"
#include "base/state/global_state.h"
#include "app/shell/port_chooser.h"
#include "app/shell/port_connection.h"
#include "base/state/ports_left.h"
#include "app/shell/port_menu_hooks.h"
#include "app/shell/control_handover.h"
#include "base/strings/string_table.h"
#include "support/devsim_process.h"
#include "support/doc_picture.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tessaro.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_discovery.h"
#include "tessaro/ports/port_registry.h"

using namespace vz;
using testsupport::devsim_process;

namespace {

bool starts_with(const std::string& text, const std::string& head) { return text.rfind(head, 0) == 0; }

// The port number the library gives a pseudo-terminal: the digits of "pts/N".
int pty_number(const std::string& pty) { return std::stoi(pty.substr(pty.rfind('/') + 1)); }

std::string pty_short_name(const std::string& pty) { return pty.substr(std::string("/dev/").size()); }

// A queued request that never becomes eligible, so only a clear takes it out.
struct parked_item : tasync_item {
  parked_item() { not_before = 1e12; }
};

}  // namespace

// Hears the manager's notices, as the operator would.
class port_connection_test : public ::testing::Test, public port_notices {
 protected:
  void notice(const std::string& text) override { notices.push_back(text); }

  // No test reaches the machine's own serial ports: the automatic search finds an empty
  // sysfs. Device nodes stay under /dev, where the pseudo-terminals are.
  port_connection_test() : saved_roots_(tessaro::port_discovery_roots()) {
    tessaro::port_discovery_roots().sysfs = no_sysfs_.path();
  }
  ~port_connection_test() override { tessaro::port_discovery_roots() = saved_roots_; }

  void SetUp() override {
    testsupport::qt_app();
    tessaro::port_registry().reset();
    tessaro::port_control().reset();
    strings_init();
    busy_lists_init();
    set_app_running(true);
    set_app_closing(false);
    control_handover().set_state_for_test(0);
    gparams() = global_params{};
    port_connection_link().notices = this;
    connection_status_hook() = [this](const std::string& text) { texts.push_back(text); };
  }

  void TearDown() override {
    port_connection_finish();
    robot_port_close();
    tessaro::port_registry().reset();
    get_async_queue()->clear();
    get_async_queue()->busy = false;
    async_queue_cancel_clear();
    connection_status_hook() = {};
    port_connection_link() = {};
    set_app_running(false);
  }

  // What the device list does: reads the identity of the unit on the port, reports its
  // version to the library, and asks for the port to be released when it stops answering.
  void watch_modem() {
    add_port_health_check([] {
      versions_and_id id{};
      uint8_t ok = 0;
      mb_read_versions_and_id(255, &id, &ok);
      if (!ok) return 1;
      modem_version_success();
      return 0;
    });
  }

  // One 100 ms tick of the manager; every tenth tick also runs the 1 s subscribers
  // (the manager's refresh, then the queue's clearing check).
  void tick() {
    clock.advance(0.1);
    usb_connection_check();
    if (++ticks_ % 10 == 0) {
      usb_refresh_low_rate();
      async_queue_check();
    }
  }
  // Ticks until the condition holds; the number of ticks it took, or -1 after `limit`.
  int ticks_until(const std::function<bool()>& done, int limit) {
    for (int n = 1; n <= limit; ++n) {
      tick();
      if (done()) return n;
    }
    return -1;
  }
  const std::string& status() const { return connection_status_text(); }

  testsupport::fake_clock clock;
  testsupport::temp_folder folder;
  std::vector<std::string> notices;
  std::vector<std::string> texts;

 private:
  testsupport::temp_folder no_sysfs_;
  tessaro::discovery_roots saved_roots_;
  int ticks_ = 0;
};

TEST_F(port_connection_test, a_pty_named_on_the_command_line_connects) {
  devsim_process sim({});
  ASSERT_TRUE(sim.serving());
  int opened = 0;
  port_connection_init(sim.pty());
  add_port_opened_listener([&] { ++opened; });
  watch_modem();
  modem_link_start();

  const std::string connected = "Connected: " + pty_short_name(sim.pty());
  EXPECT_EQ(status(), connected + ", no connection");  // the modem has not answered yet
  EXPECT_EQ(opened, 1);
  // The first health check reads the modem's identity, and the next refresh says so.
  EXPECT_GT(ticks_until([&] { return status() == connected; }, 10), 0) << status();
  EXPECT_FALSE(modem_via_udp());
  EXPECT_TRUE(notices.empty());
}

TEST_F(port_connection_test, the_network_modem_of_the_settings_connects_over_udp) {
  devsim_process sim({"--udp", "0"});
  ASSERT_TRUE(sim.serving());
  global_params& p = gparams();
  p.udp_modems[0] = {"bench modem", "127.0.0.1", sim.udp_port()};
  p.normalize_udp_modem_list();
  p.udp_modem_keep = true;
  port_connection_init("");
  watch_modem();
  modem_link_start();

  ASSERT_TRUE(modem_via_udp());
  const std::string connected = "Connected: UDP bench modem 127.0.0.1:" + std::to_string(sim.udp_port());
  EXPECT_EQ(status(), connected + ", no connection");
  // Only an answer over the link makes the version known.
  EXPECT_GT(ticks_until([&] { return status() == connected; }, 10), 0) << status();
}

TEST_F(port_connection_test, a_lost_modem_shows_no_plug_clears_the_queue_and_reopens_on_return) {
  const std::string link = folder.path() + "/modem";
  auto sim = std::make_unique<devsim_process>(QStringList{"--link", QString::fromStdString(link)});
  ASSERT_TRUE(sim->serving());
  int lost = 0, opened = 0;
  port_connection_init(link);
  add_connection_status_listener([&] { ++lost; });
  add_port_opened_listener([&] { ++opened; });
  watch_modem();
  modem_link_start();
  ASSERT_GT(ticks_until([] { return get_modem_version_available() != 0; }, 10), 0) << status();

  parked_item request;
  get_async_queue()->add(
      &request, [] {}, [] {}, false);
  sim->stop();
  ASSERT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(link)));

  const int to_no_plug = ticks_until([&] { return status() == "No plug: " + link; }, 20);
  EXPECT_GT(to_no_plug, 0) << status();
  EXPECT_LE(to_no_plug, 10);  // the next 1 s refresh
  EXPECT_EQ(lost, 1);
  EXPECT_TRUE(request.is_queued());

  // Cleared 2 to 3 s after the loss, although the port stays away all along.
  const int to_clear = ticks_until([&] { return !request.is_queued(); }, 40);
  EXPECT_GE(to_clear, 20) << to_clear;
  EXPECT_LE(to_clear, 30) << to_clear;
  EXPECT_EQ(status(), "No plug: " + link);
  EXPECT_GE(lost, 3);  // once per refresh while it stays away

  // The simulator comes back on the same link, behind a new pseudo-terminal.
  sim = std::make_unique<devsim_process>(QStringList{"--link", QString::fromStdString(link)});
  ASSERT_TRUE(sim->serving());
  const int to_reopen = ticks_until([] { return robot_port_opened() != 0; }, 20);
  EXPECT_GT(to_reopen, 0);
  EXPECT_LE(to_reopen, 5);  // every fifth tick while closed
  EXPECT_TRUE(starts_with(status(), "Connected: " + pty_short_name(sim->pty()))) << status();
  EXPECT_EQ(opened, 2);
}

// A modem that goes away is noticed by its line's hang-up alone, with no exchange to find
// out: at the next 1 s refresh, as an unplugged USB modem is.
TEST_F(port_connection_test, a_hang_up_alone_counts_as_the_port_lost) {
  auto sim = std::make_unique<devsim_process>(QStringList{});
  ASSERT_TRUE(sim->serving());
  const std::string pty = sim->pty();
  port_connection_init(pty);
  modem_link_start();
  ASSERT_TRUE(starts_with(status(), "Connected: " + pty_short_name(pty))) << status();
  sim->kill();
  const int to_no_plug = ticks_until([&] { return status() == "No plug: " + pty; }, 20);
  EXPECT_GT(to_no_plug, 0) << status();
  EXPECT_LE(to_no_plug, 10);
  EXPECT_EQ(robot_port_opened(), 0);
}

namespace {

// Opens pseudo-terminals, keeping them open meanwhile, until one is named `name` or
// `count` are open; whether one was.
bool a_new_terminal_is_named(const std::string& name, int count) {
  std::vector<int> opened;
  bool named = false;
  for (int i = 0; i < count && !named; ++i) {
    const int fd = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) break;
    opened.push_back(fd);
    char path[128];
    named = ptsname_r(fd, path, sizeof path) == 0 && name == path;
  }
  for (const int fd : opened) ::close(fd);
  return named;
}

}  // namespace

// While the test runs, a lost simulator's terminal name is not handed to a terminal opened
// after it (under a parallel run, any test's): a program looking for its lost modem under
// that name finds nothing there, rather than another unit whose answers it would take.
TEST_F(port_connection_test, a_lost_simulators_terminal_name_is_not_given_to_another_terminal) {
  for (const bool killed : {true, false}) {
    SCOPED_TRACE(killed ? "killed" : "stopped");
    devsim_process sim({});
    ASSERT_TRUE(sim.serving());
    const std::string pty = sim.pty();
    killed ? sim.kill() : sim.stop();
    EXPECT_FALSE(std::filesystem::exists(pty));
    // The kernel frees a closed terminal's name a little later, off the closing thread.
    for (int look = 0; look < 10; ++look) {
      ASSERT_FALSE(a_new_terminal_is_named(pty, 32)) << pty;
      std::this_thread::sleep_for(std::chrono::milliseconds(30));
    }
  }
}

TEST_F(port_connection_test, a_burst_of_device_notices_runs_the_listeners_once) {
  // n: a device-change notice; '.': one 100 ms tick.
  struct burst_case {
    const char* name;
    const char* schedule;
    std::vector<int> runs_after_tick;  // ticks (1-based) after which a run is seen
  };
  const burst_case cases[] = {
      {"five notices within 300 ms", "nn.n.n.n.....", {6}},
      {"one notice", "n.....", {3}},
      {"two bursts 600 ms apart", "nn......nn.....", {3, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port_connection_init("");
    int runs = 0;
    std::vector<int> seen;
    add_device_change_listener([&] { ++runs; });
    int ticks = 0;
    for (const char* s = c.schedule; *s; ++s) {
      if (*s == 'n') {
        device_change_notice();
        continue;
      }
      const int before = runs;
      usb_connection_check();
      ++ticks;
      if (runs != before) seen.push_back(ticks);
    }
    EXPECT_EQ(seen, c.runs_after_tick);
  }
}

TEST_F(port_connection_test, the_rescan_reports_what_udev_did_not) {
  struct rescan_case {
    const char* name;
    bool devices_change;
    bool udev_event_first;
    int notices;
  };
  const rescan_case cases[] = {
      {"nothing changed", false, false, 0},
      {"a port came and udev was silent", true, false, 1},
      {"udev told first", true, true, 1},
      {"udev told of something the rescan cannot see", false, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    int count = 0;
    std::vector<std::string> devices{"ttyS0"};
    device_change_watch watch([&] { ++count; });
    watch.set_snapshot_source([&] { return devices; });
    watch.start(60000);
    if (c.devices_change) devices.push_back("ttyACM0");
    if (c.udev_event_first) watch.udev_event();
    watch.rescan();
    watch.rescan();  // the new state is the baseline now
    EXPECT_EQ(count, c.notices);
  }
}

TEST_F(port_connection_test, the_rescan_timer_notices_a_new_port_from_the_event_loop) {
  int count = 0;
  std::vector<std::string> devices;
  device_change_watch watch([&] { ++count; });
  watch.set_snapshot_source([&] { return devices; });
  watch.start(10);
  devices.push_back("ttyACM0");
  QEventLoop loop;
  QElapsedTimer waited;
  waited.start();
  while (count == 0 && waited.elapsed() < 2000) loop.processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(count, 1);
}

// With the folders watched the rescan timer is slow (10 s and more): a port that comes or
// goes is noticed from the watch's event, long before the timer's next look.
TEST_F(port_connection_test, a_watched_tty_folder_tells_of_a_port_that_came_or_went_without_the_timer) {
  namespace fs = std::filesystem;
  const fs::path sys = fs::path(folder.path()) / "watched" / "sys";
  const fs::path dev = fs::path(folder.path()) / "watched" / "dev";
  fs::create_directories(sys / "class" / "tty");
  fs::create_directories(dev);
  // The watch and its snapshots look where the program's environment points.
  struct made_up_roots {
    made_up_roots(const fs::path& sys, const fs::path& dev) {
      set("TESSARO_SYSFS_ROOT", sys.string(), 0);
      set("TESSARO_DEV_ROOT", dev.string(), 1);
    }
    ~made_up_roots() {
      restore("TESSARO_SYSFS_ROOT", 0);
      restore("TESSARO_DEV_ROOT", 1);
    }
    void set(const char* name, const std::string& value, int i) {
      const char* old = std::getenv(name);
      had[i] = old != nullptr;
      if (old) saved[i] = old;
      ::setenv(name, value.c_str(), 1);
    }
    void restore(const char* name, int i) {
      if (had[i]) ::setenv(name, saved[i].c_str(), 1);
      else ::unsetenv(name);
    }
    bool had[2]{};
    std::string saved[2];
  } roots(sys, dev);
  int count = 0;
  device_change_watch watch([&] { ++count; });
  watch.start(60000);
  ASSERT_TRUE(watch.folders_watched());
  auto wait_for = [&](int n) {
    QEventLoop loop;
    QElapsedTimer waited;
    waited.start();
    while (count < n && waited.elapsed() < 10000) loop.processEvents(QEventLoop::AllEvents, 20);
    return count;
  };
  fs::create_directories(sys / "class" / "tty" / "ttyACM0" / "device");
  EXPECT_GE(wait_for(1), 1) << "a port came";
  const int before = count;
  fs::remove_all(sys / "class" / "tty" / "ttyACM0");
  EXPECT_GT(wait_for(before + 1), before) << "the port went";
}

TEST_F(port_connection_test, the_snapshot_lists_ttys_with_a_device_behind_them) {
  namespace fs = std::filesystem;
  const fs::path tty = fs::path(folder.path()) / "class" / "tty";
  for (const char* name : {"ttyACM1", "ttyACM0", "tty0", "ptmx"}) fs::create_directories(tty / name);
  for (const char* name : {"ttyACM1", "ttyACM0"}) fs::create_directories(tty / name / "device");
  EXPECT_EQ(serial_device_snapshot(folder.path()), (std::vector<std::string>{"ttyACM0", "ttyACM1"}));
  EXPECT_TRUE(serial_device_snapshot(folder.path() + "/missing").empty());
}

TEST_F(port_connection_test, port_menu_tags) {
  devsim_process a({"--udp", "0"});
  devsim_process b({});
  ASSERT_TRUE(a.serving() && b.serving());
  global_params& p = gparams();
  p.udp_modems_count = 2;
  p.udp_modems[0] = {"bench modem", "127.0.0.1", a.udp_port()};
  p.udp_modems[1] = {"far modem", "127.0.0.1", 9};
  p.normalize_udp_modem_list();
  const std::string a_serial = "Connected: " + pty_short_name(a.pty());
  const std::string b_serial = "Connected: " + pty_short_name(b.pty());
  const std::string a_udp = "Connected: UDP bench modem 127.0.0.1:" + std::to_string(a.udp_port());

  enum class start { serial_a, udp };
  // A menu tag, or the switch of the link kind itself (serial_mode).
  enum class target { udp_0, udp_2, serial_a, serial_b, automatic, serial_mode };
  struct tag_case {
    const char* name;
    start from;
    target choice;
    bool open_before_reopen;  // what the port-change listeners see
    bool udp_after;
    std::string status_after;
  };
  const tag_case cases[] = {
      {"network modem while on serial", start::serial_a, target::udp_0, false, true, a_udp},
      {"network modem index past the list takes the first", start::serial_a, target::udp_2, false, true,
       a_udp},
      {"serial port while on UDP closes UDP first", start::udp, target::serial_a, false, false, a_serial},
      {"serial to serial closes the port left", start::serial_a, target::serial_b, false, false, b_serial},
      {"automatic search keeps the serial port", start::serial_a, target::automatic, true, false, a_serial},
      {"serial mode while on serial keeps the port", start::serial_a, target::serial_mode, true, false,
       a_serial},
      {"serial mode while on UDP closes UDP first", start::udp, target::serial_mode, false, false, a_serial},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts afresh: no port left by the case before.
    vz::reset_ports_left();
    // The library knows both pseudo-terminals.
    tessaro::port_registry().reset();
    ASSERT_TRUE(robot_port_open_by_name(b.pty().c_str()));
    ASSERT_TRUE(robot_port_open_by_name(a.pty().c_str()));
    port_connection_init(a.pty());
    p.udp_modem_sel = 1;
    p.udp_modem_keep = c.from == start::udp;
    p.normalize_udp_modem_list();
    if (c.from == start::udp) p.select_udp_modem(0);
    modem_link_start();
    ASSERT_TRUE(robot_port_opened());
    ASSERT_EQ(modem_via_udp(), c.from == start::udp);

    port_list_buffer list{};
    int32_t com = 0;
    ASSERT_TRUE(port_list_get(list, com));
    if (c.from == start::serial_a) {
      EXPECT_EQ(com, pty_number(a.pty()));
    }
    auto tag_of = [&](const std::string& pty) {
      for (const auto& e : list.entries)
        if (e.state != 255 && pty_short_name(pty) == e.name) return int32_t(e.index);
      return int32_t(-1);
    };
    int32_t tag = 0;
    switch (c.choice) {
      case target::udp_0:
        tag = kPortTagUdpFirst;
        break;
      case target::udp_2:
        tag = kPortTagUdpFirst + 2;
        break;
      case target::serial_a:
        tag = tag_of(a.pty());
        break;
      case target::serial_b:
        tag = tag_of(b.pty());
        break;
      case target::automatic:
        tag = kPortTagAutoSearch;
        break;
      case target::serial_mode:
        break;
    }
    ASSERT_GE(tag, 0);

    std::vector<bool> open_at_change;
    add_port_change_listener([&] { open_at_change.push_back(robot_port_opened() != 0); });
    if (c.choice == target::serial_mode)
      set_modem_udp_mode(false);
    else
      port_menu_choose(tag);
    refresh_connection_status();  // the status follows with the next refresh
    EXPECT_EQ(open_at_change, std::vector<bool>{c.open_before_reopen});
    EXPECT_EQ(modem_via_udp(), c.udp_after);
    EXPECT_TRUE(starts_with(status(), c.status_after)) << status();
    if (c.udp_after) {
      // The selection is clamped and written to the settings file.
      EXPECT_EQ(p.udp_modem_sel, 0);
      global_params stored;
      stored.udp_modem_sel = 1;
      ASSERT_TRUE(load_global_params(stored, global_params_path(), false));
      EXPECT_EQ(stored.udp_modem_sel, 0);
    }
    EXPECT_EQ(port_name_chosen(), c.choice != target::automatic);
    if (c.choice == target::serial_b) {
      const tessaro::tserial_port_item* left = tessaro::port_registry().find_port_by_name(pty_short_name(a.pty()));
      EXPECT_TRUE(!left || !left->handle_valid()) << "the port left is still open";
    }
    port_connection_finish();
    robot_port_close();
  }
  EXPECT_TRUE(notices.empty());
}

TEST_F(port_connection_test, a_command_line_port_must_be_a_tty_device) {
  devsim_process sim({});
  ASSERT_TRUE(sim.serving());
  namespace fs = std::filesystem;
  const std::string file = folder.path() + "/plain.txt";
  std::ofstream(file) << "not a port\n";
  const std::string link = folder.path() + "/link";
  fs::create_symlink(sim.pty(), link);
  const std::string file_link = folder.path() + "/file_link";
  fs::create_symlink(file, file_link);

  struct name_case {
    const char* what;
    std::string name;
    bool accepted;
    bool opens;
  };
  const name_case cases[] = {
      {"the pseudo-terminal", sim.pty(), true, true},
      {"a link to it", link, true, true},
      {"a short name not present yet", "ttyNOTHERE7", true, false},
      {"a regular file", file, false, false},
      {"a link to a regular file", file_link, false, false},
      {"a folder", folder.path(), false, false},
      {"a device that is no tty", "/dev/null", false, false},
      {"a relative path out of the device folder", "../../../../../../../.." + file, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    notices.clear();
    port_connection_init(c.name);
    EXPECT_EQ(port_name_chosen(), c.accepted);
    ASSERT_EQ(notices.size(), c.accepted ? 0u : 1u);
    if (!c.accepted) {
      EXPECT_NE(notices[0].find("is not a tty device"), std::string::npos) << notices[0];
    }
    EXPECT_EQ(modem_port_open(), c.opens);
    EXPECT_EQ(robot_port_opened() != 0, c.opens);
    refresh_connection_status();
    if (!c.opens) {
      EXPECT_EQ(status(), c.accepted ? "No plug: " + c.name : "No plug");
    }
    robot_port_close();
  }
}

TEST_F(port_connection_test, the_open_policy) {
  devsim_process sim({});
  ASSERT_TRUE(sim.serving());
  struct policy_case {
    const char* name;
    bool udp;
    std::string udp_ip;
    std::string chosen;
    std::string hint;
    bool prefer_known;
    int viewer_state;
    bool busy;
    bool opens;
  };
  const std::string pty = sim.pty();
  const std::string missing = folder.path() + "/gone";
  const policy_case cases[] = {
      {"the chosen name", false, "", pty, "", true, 0, false, true},
      {"the chosen name before the remembered one", false, "", missing, pty, true, 0, false, false},
      {"the remembered name, trimmed", false, "", "", "  " + pty + " ", true, 0, false, true},
      {"the remembered name only when preferred", false, "", "", pty, false, 0, false, false},
      {"UDP without an address never falls back to serial", true, "", pty, pty, true, 0, false, false},
      {"nothing while the viewer has control", false, "", pty, "", true, 2, false, false},
      {"nothing while control is taken back", false, "", pty, "", true, 3, false, false},
      {"control here", false, "", pty, "", true, 1, false, true},
      {"nothing while a busy predicate holds", false, "", pty, "", true, 0, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The automatic search would otherwise try the port of the case before.
    tessaro::port_registry().reset();
    busy_lists_init();
    if (c.busy) busy_register([] { return true; });
    control_handover().set_state_for_test(c.viewer_state);
    gparams().udp_modem_ip = c.udp_ip;
    gparams().main_modem_port_hint = c.hint;
    gparams().startup_prefer_known_modem = c.prefer_known;
    port_connection_init(c.chosen);
    port_connection().udp_mode = c.udp;
    int opened = 0;
    add_port_opened_listener([&] { ++opened; });

    EXPECT_EQ(modem_port_open(), c.opens);
    EXPECT_EQ(robot_port_opened() != 0, c.opens);
    EXPECT_EQ(opened, c.opens ? 1 : 0);
    robot_port_close();
  }
}

TEST_F(port_connection_test, status_texts_while_the_port_is_closed) {
  struct text_case {
    const char* name;
    bool udp;
    std::string chosen;
    int viewer_state;
    std::string text;
  };
  const text_case cases[] = {
      {"automatic search", false, "", 0, "No plug"},
      {"a chosen port", false, "ttyACM5", 0, "No plug: ttyACM5"},
      {"a network modem", true, "ttyACM5", 0, "No plug: UDP hubrex 1 192.168.100.10:49300"},
      {"the viewer has control", false, "ttyACM5", 2, "Control: Diduvizoz 3O: ttyACM5"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    control_handover().set_state_for_test(c.viewer_state);
    port_connection_init(c.chosen);
    port_connection().udp_mode = c.udp;
    int lost = 0;
    add_connection_status_listener([&] { ++lost; });
    texts.clear();
    refresh_connection_status();
    refresh_connection_status();
    EXPECT_EQ(texts, (std::vector<std::string>{c.text, c.text}));
    EXPECT_EQ(lost, 2);
    EXPECT_TRUE(async_queue_clear_pending());
    async_queue_cancel_clear();
  }

  // The library's callback: a USB reset is announced; nothing before start-up ends or
  // once closing began.
  control_handover().set_state_for_test(0);
  port_connection_init("");
  on_library_connection_status(1);
  EXPECT_EQ(status(), "reset port");
  on_library_connection_status(0);
  EXPECT_EQ(status(), "No plug");
  set_app_running(false);
  on_library_connection_status(1);
  EXPECT_EQ(status(), "No plug");
  set_app_running(true);
  set_app_closing(true);
  texts.clear();
  refresh_connection_status();
  on_library_connection_status(1);
  EXPECT_TRUE(texts.empty());
}

// After a run of version reads of the unit on the port the library closes and reopens
// the port by itself, inside the exchange; with exchanges on the worker thread the
// manager's ticks go on meanwhile (here a link silence makes the reads long). That moment
// of a closed port is no lost port: while the call runs no listener hears of a loss (the
// device list would drop every device and the operator's waiting edits) and the queue is
// not set to be cleared; the status is looked at once the call is over.
TEST_F(port_connection_test, the_library_reopening_the_port_inside_a_worker_call_is_no_lost_port) {
  devsim_process sim({});
  ASSERT_TRUE(sim.serving());
  port_connection_init(sim.pty());
  watch_modem();
  modem_link_start();
  ASSERT_GT(ticks_until([] { return get_modem_version_available() != 0; }, 10), 0) << status();

  exchange_worker worker;
  sim.say("fault silence 10");
  const std::shared_ptr<exchange_ticket> call = run_exchange(
      [] {
        for (int i = 0; i < 8; ++i) {
          versions_and_id id{};
          uint8_t ok = 0;
          mb_read_versions_and_id(255, &id, &ok);
        }
      },
      [] {});
  int lost_during_call = 0;
  add_connection_status_listener([&] { lost_during_call += call->over() ? 0 : 1; });
  // A watcher of its own sees the port closed for a moment: the library did reopen it.
  // It reads the open mark alone (robot_port_opened also looks at the line, and could
  // close a port being reopened).
  std::atomic<bool> seen_closed{false};
  std::thread watcher([&] {
    while (!call->over()) {
      const tessaro::tcomm_port_item* port = tessaro::port_registry().current_port.load();
      if (!port || !port->is_open.load()) seen_closed = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  QElapsedTimer waited;
  waited.start();
  bool clear_set_during_call = false;
  // The manager's ticks, and its refresh at every one of them, while the call runs.
  while (!call->over() && waited.elapsed() < 20000) {
    tick();
    usb_refresh_low_rate();
    clear_set_during_call = clear_set_during_call || (async_queue_clear_pending() && !call->over());
    QCoreApplication::processEvents();
    QThread::msleep(1);
  }
  watcher.join();
  ASSERT_TRUE(call->over());
  EXPECT_TRUE(seen_closed);
  EXPECT_EQ(lost_during_call, 0);
  EXPECT_FALSE(clear_set_during_call);
  // The look that waited for the call's end tells what the port is now.
  for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  if (robot_port_opened()) {
    EXPECT_TRUE(starts_with(status(), "Connected: " + pty_short_name(sim.pty()))) << status();
  } else {
    EXPECT_EQ(status(), "No plug: " + sim.pty());
  }
}

// A call handed to the worker may not have begun when the manager's next tick comes
// (the worker thread has yet to take it): the port checks keep away from the port all
// the same, since the library may reopen it as soon as the call begins. The deferred
// refresh tells the port's state once the call is over.
TEST_F(port_connection_test, a_call_handed_to_the_worker_and_not_yet_begun_keeps_the_port_checks_away) {
  devsim_process sim({});
  ASSERT_TRUE(sim.serving());
  port_connection_init(sim.pty());
  ASSERT_TRUE(modem_port_open());
  int asked = 0;
  add_port_health_check([&asked] {
    ++asked;
    return 0;
  });
  exchange_worker worker;
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    sim.say("fault silence 1");
    texts.clear();
    asked = 0;
    const std::shared_ptr<exchange_ticket> call = run_exchange(
        [] {
          versions_and_id id{};
          uint8_t ok = 0;
          mb_read_versions_and_id(255, &id, &ok);
        },
        [] {});
    set_modem_status_changed(1);
    check_port_health();
    refresh_connection_status();
    reconnect_attempt();
    EXPECT_EQ(asked, 0);
    EXPECT_TRUE(texts.empty()) << texts.front();
    QElapsedTimer waited;
    waited.start();
    while ((!call->over() || texts.empty()) && waited.elapsed() < 10000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_TRUE(call->over());
    EXPECT_EQ(texts.size(), 1u);
    EXPECT_TRUE(starts_with(status(), "Connected: " + pty_short_name(sim.pty()))) << status();
    set_modem_status_changed(0);
  }
}

// A port choice closes and opens the port under the library's lock, which an exchange with
// a silent unit holds for seconds: the menu, the network modem window and the port dialog
// get their answer at once, and the choice is made when the exchange is over, the last one
// made while it ran holding.
TEST_F(port_connection_test, a_port_choice_made_while_an_exchange_runs_waits_for_its_end_not_the_window) {
  devsim_process serial({});
  devsim_process network({"--udp", "0"});
  ASSERT_TRUE(serial.serving() && network.serving());
  global_params& p = gparams();
  p.udp_modems[0] = {"bench modem", "127.0.0.1", network.udp_port()};
  p.normalize_udp_modem_list();
  port_connection_init(serial.pty());
  ASSERT_TRUE(modem_port_open());
  exchange_worker worker;
  serial.say("fault silence 3");
  // Reads with the silent unit for a second and a half at least, whatever the silence's start.
  const std::shared_ptr<exchange_ticket> call = run_exchange(
      [] {
        QElapsedTimer held;
        held.start();
        while (held.elapsed() < 1500) {
          versions_and_id id{};
          uint8_t ok = 0;
          mb_read_versions_and_id(255, &id, &ok);
        }
      },
      [] {});
  while (!exchange_call_running()) QThread::msleep(1);
  QElapsedTimer answered;
  answered.start();
  port_menu_apply(kPortTagAutoSearch);
  port_menu_apply(kPortTagUdpFirst);
  EXPECT_LT(answered.elapsed(), 200);
  ASSERT_FALSE(call->over());
  EXPECT_FALSE(modem_via_udp());
  QElapsedTimer waited;
  waited.start();
  while (!modem_via_udp() && waited.elapsed() < 15000) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  EXPECT_TRUE(call->over());
  EXPECT_TRUE(modem_via_udp());
  EXPECT_TRUE(robot_port_opened());
  EXPECT_TRUE(starts_with(status(), "Connected: UDP bench modem")) << status();
}

TEST_F(port_connection_test, health_checks_are_asked_in_order_until_one_answers) {
  devsim_process sim({});
  ASSERT_TRUE(sim.serving());
  struct health_case {
    const char* name;
    std::vector<int32_t> answers;
    int asked;
    bool open_after;
  };
  const health_case cases[] = {
      {"all fine", {0, 0}, 2, true},
      {"1 releases the port", {0, 1, 0}, 2, false},
      {"2 stops the asking and releases nothing", {2, 1}, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    port_connection_init(sim.pty());
    ASSERT_TRUE(modem_port_open());
    int asked = 0;
    for (int32_t answer : c.answers)
      add_port_health_check([&asked, answer] {
        ++asked;
        return answer;
      });
    check_port_health();
    EXPECT_EQ(asked, c.asked);
    EXPECT_EQ(robot_port_opened() != 0, c.open_after);
    robot_port_close();
  }
}

TEST_F(port_connection_test, a_network_modem_choice_holds_when_the_settings_file_cannot_be_written) {
  // A folder where the file belongs makes the write fail.
  namespace fs = std::filesystem;
  const fs::path settings = global_params_path();
  ASSERT_FALSE(fs::is_directory(settings));
  fs::remove(settings);
  fs::create_directories(settings);
  gparams().udp_modems[0] = {"bench modem", "127.0.0.1", 9};
  struct notice_list : settings_notice {
    std::vector<std::string> texts;
    void tell(const std::string& text) override { texts.push_back(text); }
  } told;
  plug_settings_notice(&told);
  port_connection_init("");
  port_menu_choose(kPortTagUdpFirst);
  plug_settings_notice(nullptr);
  fs::remove_all(settings);

  EXPECT_TRUE(modem_via_udp());
  ASSERT_EQ(told.texts.size(), 1u);
  EXPECT_NE(told.texts[0].find(ml_string(s_settings_not_saved)), std::string::npos) << told.texts[0];
}

// The Settings menu's port chooser: the serial ports of the sysfs walk (here a made-up
// tree whose two ttys lead to a pseudo-terminal where nothing answers and to a second
// simulated modem), the open port and the settings' network modem are listed with what answers there; choosing the
// second modem closes the first and opens it, and a typed path takes the first back.
TEST_F(port_connection_test, the_port_chooser_lists_what_answers_and_switches_to_the_chosen_port) {
  namespace fs = std::filesystem;
  devsim_process first({"--type", "46"});
  devsim_process second({"--type", "48"});
  ASSERT_TRUE(first.serving() && second.serving());
  const int silent_master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(silent_master, 0);
  ASSERT_EQ(grantpt(silent_master), 0);
  ASSERT_EQ(unlockpt(silent_master), 0);
  const std::string silent = ptsname(silent_master);
  port_chooser_roots roots{folder.path() + "/sys", folder.path() + "/dev"};
  for (const char* tty : {"ttyACM0", "ttyACM1"}) fs::create_directories(roots.sysfs + "/class/tty/" + tty + "/device");
  fs::create_directories(roots.dev);
  fs::create_symlink(silent, roots.dev + "/ttyACM0");
  fs::create_symlink(second.pty(), roots.dev + "/ttyACM1");

  port_connection_init(first.pty());
  watch_modem();
  modem_link_start();
  ASSERT_GT(ticks_until([&] { return status() == "Connected: " + pty_short_name(first.pty()); }, 10), 0) << status();

  auto modem_type = [] {
    versions_and_id id{};
    uint8_t ok = 0;
    mb_read_versions_and_id(255, &id, &ok);
    return ok ? int(id.device_type) : -1;
  };
  {
    tport_chooser chooser(nullptr, roots);
    QElapsedTimer waited;
    waited.start();
    while (!chooser.probes_done() && waited.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(chooser.probes_done());
    const std::vector<std::string> lines = chooser.lines();
    ASSERT_EQ(lines.size(), 4u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0], roots.dev + "/ttyACM0 - No answer");
    EXPECT_TRUE(starts_with(lines[1], roots.dev + "/ttyACM1 - device type 48, firmware ")) << lines[1];
    EXPECT_EQ(lines[2], first.pty() + " - open now: Connected: " + pty_short_name(first.pty()));
    EXPECT_EQ(lines[3], "UDP " + gparams().udp_modem_menu_caption(0));  // the settings' network modem
    chooser.show();
    testsupport::save_doc_picture(chooser, "port_chooser.png");
    chooser.choose_row(1);
  }
  EXPECT_EQ(modem_port_name(), pty_short_name(second.pty()));
  EXPECT_EQ(modem_type(), 48);
  EXPECT_GT(ticks_until([&] { return status() == "Connected: " + pty_short_name(second.pty()); }, 10), 0) << status();
  {
    tport_chooser chooser(nullptr, roots);
    chooser.choose_typed(first.pty());
  }
  EXPECT_EQ(modem_port_name(), pty_short_name(first.pty()));
  EXPECT_EQ(modem_type(), 46);
  EXPECT_TRUE(notices.empty());
  ::close(silent_master);
}
