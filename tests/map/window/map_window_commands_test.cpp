// The map window's commands offscreen: the stream capture switch, the device popup and the
// commands it starts, the robot guard, the wake button, the uploads' refusals and the
// screenshot, with fake device commands and a fake stream.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <filesystem>
#include <fstream>
#include <tuple>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "base/util/program_folder.h"
#include "map/data/pair_distance_filters.h"
#include "map/files/abs_calibration.h"
#include "map/window/map_window.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tessaro.h"

namespace vz {
namespace {

// Counts the starts and stops the window asks for and opens no port, so a test can tell a change
// of the window's own state from a real request to the stream.
struct fake_stream : map_stream_capture_stand_in {
  int starts = 0, stops = 0;
  void start() override { ++starts; }
  void stop() override { ++stops; }
};

// The device side of the window. Its methods either record their arguments in a public list or
// answer from fields the test fills beforehand, so a test first sets the fields, then presses
// something, then reads the lists.
struct fake_commands : map_device_commands_stand_in {
  // Keyed by device address. An address without an entry makes popup_facts return false and leave
  // its output untouched, and build_device_popup then gives no menu, as the popup test checks with
  // 99.
  std::map<int32_t, device_popup_facts> devices;
  std::vector<std::pair<int32_t, popup_item>> commands;
  std::vector<std::pair<int32_t, uint16_t>> reads, uploads;
  std::vector<wake_device_facts> wake;
  int broadcasts = 0, wakes_sent = 0;
  std::vector<std::string> journal_lines;
  bool tarnex = false;
  bool demo_ready = false;
  std::vector<robot_movement> movements;
  bool robot_demo_ready() override { return demo_ready; }
  // Keeps the mode alone; the address and the two other numbers are dropped, so tests of this list
  // check which commands were sent and in what order, not to which robot.
  bool robot_movement_command(int32_t, robot_movement mode, int32_t, int32_t) override {
    movements.push_back(mode);
    return true;
  }
  bool device_list_exists() override { return true; }
  bool popup_facts(int32_t a, device_popup_facts& out) override {
    auto it = devices.find(a);
    if (it == devices.end()) return false;
    out = it->second;
    return true;
  }
  void popup_command(int32_t a, popup_item item) override { commands.emplace_back(a, item); }
  // Accepts the read and notes address and file number, so the downloads test can check both reads
  // and their order.
  bool start_file_read(int32_t a, uint16_t file) override {
    reads.emplace_back(a, file);
    return true;
  }
  std::string upload_parts(int32_t a, uint16_t file, const std::vector<filet_item>&) override {
    uploads.emplace_back(a, file);
    return {};
  }
  std::vector<std::vector<uint8_t>> configurations;
  std::string upload_configuration(int32_t, const std::vector<uint8_t>& image) override {
    configurations.push_back(image);
    return {};
  }
  // One answer for whatever address is asked, switched by the test between two uploads of the same
  // file.
  bool is_tarnex(int32_t) override { return tarnex; }
  // The log player's records of the log to play, by file; a file it does not know it
  // cannot read.
  std::map<std::string, std::vector<uint8_t>> player_logs;
  bool log_player_exists() override { return true; }
  // Gives two different failures. A path that is not in player_logs returns false, which the
  // window reports as a log it could not read; a path with an empty vector is read well but holds
  // no records, which the window reports as a log without device log lines.
  bool load_log_to_play(const std::string& path, std::vector<uint8_t>& records) override {
    const auto it = player_logs.find(path);
    if (it == player_logs.end()) return false;
    records = it->second;
    return true;
  }
  std::vector<wake_device_facts> wake_devices() override { return wake; }
  bool sleep_map_broadcast() override {
    ++broadcasts;
    return true;
  }
  // The number of devices a wake reached, set by the test. While it stays 0 a press that tries to
  // wake the map starts no transition.
  int wake_map_devices() override { return wakes_sent; }
  void journal(const std::string& t) override { journal_lines.push_back(t); }
  std::vector<std::array<double, 4>> origins;  // plane, x, y, z
  bool set_map_origin(int32_t plane, double x, double y, double z) override {
    origins.push_back({double(plane), x, y, z});
    return true;
  }
  // The controlled robot's side.
  std::map<int32_t, robot_device_facts> robot_devices;
  std::vector<int32_t> current_robots, selected;
  int32_t first_robot = -1;
  std::vector<std::pair<int32_t, int32_t>> powers;       // address, power
  std::vector<std::tuple<int32_t, int32_t, bool>> resets;  // controlled, power, lidars
  std::vector<std::string> corrections;
  bool correction_ok = false;
  // An address without an entry gets default facts, and the tests use that as a device with no
  // record: 40 opens no robot control and 8 takes no typed power.
  robot_device_facts robot_device(int32_t a) override {
    const auto it = robot_devices.find(a);
    return it == robot_devices.end() ? robot_device_facts{} : it->second;
  }
  void make_current_robot(int32_t a) override { current_robots.push_back(a); }
  void select_device(int32_t a) override { selected.push_back(a); }
  int32_t first_active_robot() override { return first_robot; }
  void set_robot_power(int32_t a, int32_t power) override { powers.emplace_back(a, power); }
  void reset_robot(int32_t controlled, int32_t power, bool lidars) override {
    resets.emplace_back(controlled, power, lidars);
  }
  // The path is kept before the answer is given, so a refused file counts as offered too. That
  // lets the test tell a file the device turned down from one that was not offered at all.
  bool upload_distance_correction(int32_t, const std::string& path) override {
    corrections.push_back(path);
    return correction_ok;
  }
};

// The robot window as the map reaches it; `present` tells whether it takes the run and stop.
struct robot_window_log : map_device_windows_stand_in {
  bool present = true;
  std::vector<int32_t> bound, runs, powers;
  int stops = 0, opens = 0, parameter_shows = 0;
  // Keeps each address the robot window is bound to, in order. Binding is not the same as control:
  // a mobile beacon without external control is bound here while the map still controls no robot.
  void robot_controlled(int32_t address) override { bound.push_back(address); }
  void clear_robot_path(int32_t) override {}
  void open_position_averaging(int32_t) override {}
  // False tells the map that nobody took the run. The map then sends the movement command itself,
  // and it shows up in fake_commands::movements instead of in runs.
  bool run_robot_program(int32_t address) override {
    if (present) runs.push_back(address);
    return present;
  }
  bool robot_window_stop() override {
    if (present) ++stops;
    return present;
  }
  void open_robot_panel() override { ++opens; }
  void show_robot_power(int32_t power) override { powers.push_back(power); }
  void show_robot_parameters() override { ++parameter_shows; }
  int searches = 0;
  std::vector<std::pair<int32_t, tvector_3d>> coordinates;
  void open_forced_beacon_search() override { ++searches; }
  // The two integers are dropped; the tests look at the device and at the place handed over for
  // it.
  void open_coordinates(int32_t address, const tvector_3d& at, int, int) override { coordinates.emplace_back(address, at); }
};

// Facts of a device that the map accepts as a robot to control. The three flags are set together;
// the beacon in the robot control test has record without controllable and does not become
// controlled.
robot_device_facts robot_at(int32_t power) {
  robot_device_facts f;
  f.record = f.controllable = f.power_row = true;
  f.power = power;
  return f;
}

// Reads in binary mode so that sizes and signature bytes come out as they are on disk. A file that
// cannot be opened gives an empty string rather than an error, so a size check on it fails instead
// of passing by chance.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A window over fake devices and a fake stream. The modem has address 0 and the beacon address 12,
// both awake; a test that needs another device adds it to commands.devices, which works at any
// time because the fake looks the address up at the call.
class MapWindowCommands : public ::testing::Test {
 protected:
  // The order matters: widgets cannot be made before the Qt application exists, and the settings
  // are put back to their defaults before the window is built on them.
  MapWindowCommands() {
    testsupport::qt_app();
    // The settings are one object shared by the whole run, so without this reset a stream_capture
    // or a modem list set by one test would reach the next.
    gparams() = global_params();
    device_popup_facts modem;
    modem.address = 0;
    modem.active = modem.modem = true;
    commands.devices[0] = modem;
    device_popup_facts beacon;
    beacon.address = 12;
    beacon.active = beacon.beacon = true;
    commands.devices[12] = beacon;
    // The window is given the addresses of the fakes, not copies, so what a test changes in them
    // later is what the window sees.
    form = std::make_unique<Tvodudoduz_graph_form>(view, map_window_links{.commands = &commands, .stream = &stream});
    form->resize(900, 600);
  }

  // Compares the whole caption and gives nullptr when no item has it, so the same helper checks
  // that an item is there and that it is left out.
  QAction* action(QMenu& menu, const std::string& caption) {
    for (QAction* a : menu.actions())
      if (a->text().toStdString() == caption) return a;
    return nullptr;
  }

  // The view and the fakes are declared before the window that points to them. Members are
  // destroyed in reverse order, so the window goes first and its pointers hold to its end.
  trobot_map_view view;
  fake_commands commands;
  fake_stream stream;
  std::unique_ptr<Tvodudoduz_graph_form> form;
};

// One button does both: the first click starts the stream and the second stops it, and both clicks
// also write the stream_capture setting. The automatic start is set by hand first so that the
// click has something to clear.
TEST_F(MapWindowCommands, the_stream_button_starts_and_stops_the_main_ports_stream) {
  form->stream_auto_started = true;
  form->stream_capture_button()->click();
  EXPECT_EQ(stream.starts, 1);
  EXPECT_TRUE(gparams().stream_capture);
  EXPECT_FALSE(form->stream_auto_started);  // a press clears the automatic start
  form->stream_capture_button()->click();
  EXPECT_EQ(stream.stops, 1);
  EXPECT_FALSE(gparams().stream_capture);
}

// The pause keeps no Qt timer of its own that the test could wait for: the 500 ms tick compares
// the clock with the end of the pause. The test therefore moves the fake clock and then calls the
// tick by hand.
TEST_F(MapWindowCommands, a_paused_capture_comes_back_once_its_seconds_have_passed) {
  testsupport::fake_clock clock;
  form->pause_stream_capture(5);  // off: nothing to pause, nothing to resume
  form->start_stream_capture();
  ASSERT_EQ(stream.starts, 1);
  form->pause_stream_capture(5);
  EXPECT_EQ(stream.stops, 1);
  EXPECT_FALSE(form->stream_capture_on());
  // 4.9 of the 5 seconds have passed, so the tick below must still leave the stream stopped. The
  // next 0.2 makes 5.1, and the tick after that starts it the second time.
  clock.advance(4.9);
  form->timer_500ms_tick();
  EXPECT_EQ(stream.starts, 1);
  clock.advance(0.2);
  form->timer_500ms_tick();
  EXPECT_EQ(stream.starts, 2);
  EXPECT_TRUE(form->stream_capture_on());
  clock.advance(10);
  form->timer_500ms_tick();  // resumed once only
  EXPECT_EQ(stream.starts, 2);
}

// stream_capture_off differs from stop_stream_capture: it stops the stream and clears the setting
// but leaves the button pressed, and it posts a notice in the right-hand list. When capture is off
// already it does none of this, so no notice appears without a reason.
TEST_F(MapWindowCommands, capture_switched_off_elsewhere_says_so_once) {
  form->stream_capture_off();  // already off: nothing
  EXPECT_EQ(stream.stops, 0);
  EXPECT_TRUE(form->message_texts(false).empty());
  form->start_stream_capture();
  ASSERT_TRUE(gparams().stream_capture);
  form->stream_capture_off();
  EXPECT_EQ(stream.stops, 1);
  EXPECT_FALSE(gparams().stream_capture);
  EXPECT_TRUE(form->stream_capture_on());  // the button keeps its state
  EXPECT_EQ(form->message_texts(false), std::vector<std::string>{" Stream capture mode was disabled"});
}

TEST_F(MapWindowCommands, stop_leaves_capture_started_for_a_usb_device) {
  form->start_stream_capture();
  // Marks the running stream as started automatically. While the mark stands stop_stream_capture
  // does nothing; once it is cleared the same call ends the capture.
  form->stream_auto_started = true;
  form->stop_stream_capture();
  EXPECT_TRUE(form->stream_capture_on());
  form->stream_auto_started = false;
  form->stop_stream_capture();
  EXPECT_FALSE(form->stream_capture_on());
}

TEST_F(MapWindowCommands, device_popup_of_the_modem_and_its_commands) {
  // The caller owns the menu that is returned, hence the unique_ptr. Building it also notes the
  // device, which popup_device then tells.
  std::unique_ptr<QMenu> menu(form->build_device_popup(0));
  ASSERT_TRUE(menu);
  EXPECT_EQ(form->popup_device(), 0);
  EXPECT_EQ(action(*menu, "Remove from network"), nullptr);
  ASSERT_NE(action(*menu, "COM port"), nullptr);
  QAction* all = action(*menu, "Upload map to all beacons");
  ASSERT_NE(all, nullptr);
  // Triggering the item stands for the operator's click. The item has to carry the address the
  // popup was built for, since the command must arrive as the pair of address 0 and
  // upload_map_to_all.
  all->trigger();
  ASSERT_EQ(commands.commands.size(), 1u);
  EXPECT_EQ(commands.commands[0], std::make_pair(0, popup_item::upload_map_to_all));
  EXPECT_EQ(form->build_device_popup(99), nullptr);  // no such device: no menu
}

// The last filtered distance of the device as metres with three decimals; only a beacon or
// mobile beacon that is present and awake gives one.
TEST_F(MapWindowCommands, copy_distance_puts_the_last_filtered_distance_in_metres_on_the_clipboard) {
  // Addresses of their own: the distance filters live for the whole run.
  main_pair_distance_filters().add(2345.6f, 61, 3, 1);
  // Distances go in as millimetres: 12000 is copied as 12.000 metres, and the 2345.6 above as
  // 2.346, because the third decimal is rounded and not cut off, which would give 2.345. Address
  // 63 gets no distance here, and its row expects 0.000.
  main_pair_distance_filters().add(12000.f, 62, 3, 1);
  struct copy_case {
    const char* name;
    int32_t address;
    bool active, sleeping, beacon, rovik;
    const char* copied;  // nullptr: the clipboard keeps its text and nothing is posted
  };
  // The refusals come first, while the message list is still empty.
  const copy_case cases[] = {
      {"sleeping beacon", 61, true, true, true, false, nullptr},
      {"absent beacon", 61, false, false, true, false, nullptr},
      {"neither beacon nor rovik", 61, true, false, false, false, nullptr},
      {"beacon, rounded to mm", 61, true, false, true, false, "2.346"},
      {"rovik, above ten metres", 62, true, false, false, true, "12.000"},
      {"no filter for the device", 63, true, false, true, false, "0.000"},
  };
  // The same device facts are written anew for each row under the row's address, so one address
  // can be asleep, absent and awake in turn while its distance filter stays the same.
  for (const copy_case& c : cases) {
    SCOPED_TRACE(c.name);
    device_popup_facts f;
    f.address = c.address;
    f.active = c.active, f.sleeping = c.sleeping, f.beacon = c.beacon, f.rovik = c.rovik;
    commands.devices[c.address] = f;
    // A known text is put on the clipboard first, so a refusal can be told from a copy: after a
    // refusal it still reads "before".
    QGuiApplication::clipboard()->setText("before");
    form->device_popup_click(c.address, popup_item::rovik_distance_copy);
    if (!c.copied) {
      EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), "before");
      EXPECT_TRUE(form->message_texts(false).empty());
      continue;
    }
    EXPECT_EQ(QGuiApplication::clipboard()->text().toStdString(), c.copied);
    // Exactly one notice is expected even after the second and the third copy, so a new notice
    // takes the place of the one before it instead of being added below it.
    EXPECT_EQ(form->message_texts(false), std::vector<std::string>{std::string("Copied to clipboard: ") + c.copied});
  }
}

// The connection manager as the port submenu sees it; records the choices.
struct fake_ports : modem_port_menu {
  std::vector<port_entry> list;
  int32_t current = -1;
  bool udp = false, fixed = false;
  std::vector<int32_t> chosen;
  // Hands back the list and, through the argument, the number of the port in use. That number is
  // not an item's tag: the test reports 3 while the ticked port has tag 2.
  std::vector<port_entry> ports(int32_t& current_number) override {
    current_number = current;
    return list;
  }
  bool via_udp() override { return udp; }
  bool on_fixed_port() override { return fixed; }
  void choose(int32_t tag) override { chosen.push_back(tag); }
};

// The port submenu as the operator opens it: its list is made when it is about to show.
QMenu* port_submenu(QMenu& popup) {
  for (QAction* a : popup.actions())
    if (a->text() == "COM port" && a->menu()) {
      // The submenu fills its list in answer to this signal. No menu is really opened in the test,
      // so the signal is sent by hand; otherwise the caller would read a list that was not made
      // yet.
      emit a->menu()->aboutToShow();
      return a->menu();
    }
  return nullptr;
}

// (caption, tag, ticked) of every item but the separators.
std::vector<std::tuple<std::string, int, bool>> port_items(QMenu& menu) {
  // Ticks are read from the actions themselves, so a test compares captions, tags and ticks in one
  // go and the order of the items counts as well.
  std::vector<std::tuple<std::string, int, bool>> out;
  for (QAction* a : menu.actions())
    if (!a->isSeparator()) out.emplace_back(a->text().toStdString(), a->data().toInt(), a->isChecked());
  return out;
}

TEST_F(MapWindowCommands, device_0s_port_submenu_lists_the_ports_and_ticks_the_one_in_use) {
  fake_ports ports;
  // Slot 1 is empty: it is skipped, and the next port keeps its own index as tag.
  ports.list = {{0, "/dev/ttyS0", false}, {}, {2, "/dev/ttyUSB0-a-very-long-name", true}};
  ports.current = 3;
  gparams().udp_modems_count = 2;
  gparams().udp_modems[0] = {"hubrex", "127.0.0.1", 7100};
  gparams().udp_modems[1] = {"spare", "", 7100};
  // The fixture's own window was made without a port menu, and the links are handed over at
  // construction, so this test needs a second window. It shares the view and the fakes with the
  // first.
  Tvodudoduz_graph_form f(view, map_window_links{.commands = &commands, .stream = &stream, .ports = &ports});
  using items = std::vector<std::tuple<std::string, int, bool>>;
  // The trim setting (with this build's profile) leaves the network modems out.
  struct state_case {
    const char* name;
    bool udp, fixed, trim;
    int32_t udp_sel;
    items expected;
  };
  // With a fixed port just that port is ticked; with the automatic search both the automatic item
  // and the port it found are; over UDP the chosen modem alone is. The long port name is cut to
  // its first 15 characters, which leaves "/dev/ttyUSB0-a-".
  const state_case cases[] = {
      {"serial, fixed port",
       false, true, false, 0,
       {{"COM port (auto)", 10001, false}, {"/dev/ttyS0", 0, false}, {"/dev/ttyUSB0-a-", 2, true},
        {"hubrex via UDP (127.0.0.1:7100)", 11000, false}, {"spare via UDP...", 11001, false}}},
      {"serial, automatic search",
       false, false, false, 0,
       {{"COM port (auto)", 10001, true}, {"/dev/ttyS0", 0, false}, {"/dev/ttyUSB0-a-", 2, true},
        {"hubrex via UDP (127.0.0.1:7100)", 11000, false}, {"spare via UDP...", 11001, false}}},
      {"over UDP, second modem",
       true, false, false, 1,
       {{"COM port (auto)", 10001, false}, {"/dev/ttyS0", 0, false}, {"/dev/ttyUSB0-a-", 2, false},
        {"hubrex via UDP (127.0.0.1:7100)", 11000, false}, {"spare via UDP...", 11001, true}}},
      {"trimmed menu",
       false, true, true, 0,
       {{"COM port (auto)", 10001, false}, {"/dev/ttyS0", 0, false}, {"/dev/ttyUSB0-a-", 2, true}}},
  };
  for (const state_case& c : cases) {
    SCOPED_TRACE(c.name);
    ports.udp = c.udp, ports.fixed = c.fixed;
    gparams().ips_menu_trim = c.trim;
    gparams().udp_modem_sel = c.udp_sel;
    // The popup is built again for each state, because the settings and the fake were changed
    // since the last one. The submenu belongs to the popup, so the popup has to live until the
    // items are compared.
    std::unique_ptr<QMenu> popup(f.build_device_popup(0));
    ASSERT_TRUE(popup);
    QMenu* sub = port_submenu(*popup);
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(port_items(*sub), c.expected);
  }

  // A choice reaches the connection manager, except a network modem without a host.
  struct choice_case {
    int tag;
    bool reaches;
  };
  const choice_case choices[] = {{10001, true}, {0, true}, {2, true}, {11000, true}, {11001, false}};
  // The last state above left the menu trimmed. Without this line the network modems would not be
  // listed, and choosing 11000 would find no item to trigger.
  gparams().ips_menu_trim = false;
  for (const choice_case& c : choices) {
    SCOPED_TRACE(c.tag);
    // Clears the choice of the previous round, so the comparison below sees this round's tag or
    // nothing.
    ports.chosen.clear();
    std::unique_ptr<QMenu> popup(f.build_device_popup(0));
    QMenu* sub = port_submenu(*popup);
    ASSERT_NE(sub, nullptr);
    for (QAction* a : sub->actions())
      if (!a->isSeparator() && a->data().toInt() == c.tag) a->trigger();
    EXPECT_EQ(ports.chosen, c.reaches ? std::vector<int32_t>{c.tag} : std::vector<int32_t>{});
  }

  // Any other device has no port submenu.
  std::unique_ptr<QMenu> beacon(f.build_device_popup(12));
  ASSERT_TRUE(beacon);
  EXPECT_EQ(port_submenu(*beacon), nullptr);
}

TEST_F(MapWindowCommands, downloads_start_their_file_reads) {
  form->device_popup_click(12, popup_item::download_settings_dump);
  // Capture is switched on between the two downloads, so that the accumulated log finds it running
  // and has to end it, while the settings dump before it met no stream.
  form->start_stream_capture();
  form->device_popup_click(12, popup_item::download_acc_log);
  EXPECT_EQ(commands.reads, (std::vector<std::pair<int32_t, uint16_t>>{{12, 133}, {12, 136}}));
  EXPECT_FALSE(form->stream_capture_on());  // the accumulated log ends capture first
  EXPECT_TRUE(form->message_texts(false).empty());  // without the notice
}

TEST_F(MapWindowCommands, uploads_refuse_what_one_part_cannot_carry) {
  testsupport::temp_folder dir;
  std::vector<uint8_t> log(262, 0);
  // The refusal below counts 206 bytes for this record: the 200 given here and 6 more. That is
  // above the 120 one part takes, and the log is then refused as a whole rather than sent in a cut
  // form.
  log[5] = 200;
  // The text in the file plays no part in the result: the records come from player_logs under the
  // same path. The file is made so that there is something on disk to upload.
  std::ofstream(dir.file("play.csv")) << "a log\n";
  commands.player_logs[dir.file("play.csv")] = log;
  form->upload_file(12, popup_item::upload_log, dir.file("play.csv"));
  EXPECT_TRUE(commands.uploads.empty());
  ASSERT_EQ(form->message_texts(true).size(), 1u);
  EXPECT_EQ(form->message_texts(true)[0],
            "Log record 1 needs 206 bytes, more than one part takes (120); the log was not sent");
  // A log without device-log lines, and one the player cannot read, send nothing and say so.
  const struct {
    const char* file;
    bool known;
    const char* told;
  } logs[] = {{"positions.csv", true, "No device log lines (type 54) in positions.csv - nothing sent"},
              {"locked.csv", false, "Not sent: locked.csv - the log could not be read"}};
  for (const auto& l : logs) {
    std::ofstream(dir.file(l.file)) << "a log\n";
    // A known log gets an entry with no records and an unknown one gets no entry, which leads
    // load_log_to_play to its two different failures.
    if (l.known) commands.player_logs[dir.file(l.file)] = {};
    form->upload_file(12, popup_item::upload_log, dir.file(l.file));
    EXPECT_TRUE(commands.uploads.empty()) << l.file;
    ASSERT_FALSE(form->message_texts(true).empty()) << l.file;
    // Looks at the newest message, because the list may still hold the refusals of the earlier
    // files.
    EXPECT_EQ(form->message_texts(true).back(), l.told);
  }

  std::ofstream(dir.file("roviks.ini")) << "12=a\n13=b\n";
  form->upload_file(12, popup_item::upload_mobile_beacons, dir.file("roviks.ini"));
  EXPECT_TRUE(commands.uploads.empty());  // only a tarnex modem takes the list
  // The same file that was refused a moment ago is offered again with this answer changed, so the
  // answer alone decides. Of the two uploads that follow, the first arrives as device file 6 and
  // the absent file sends nothing.
  commands.tarnex = true;
  form->upload_file(12, popup_item::upload_mobile_beacons, dir.file("roviks.ini"));
  form->upload_file(12, popup_item::upload_mobile_beacons, dir.file("missing.ini"));
  EXPECT_EQ(commands.uploads, (std::vector<std::pair<int32_t, uint16_t>>{{12, 6}}));
}

// A configuration file goes to the device as its packed records, not as its text; a
// calibration file goes as device file 130 with the pairs it holds.
TEST_F(MapWindowCommands, configuration_and_calibration_files_go_as_the_device_takes_them) {
  testsupport::temp_folder dir;
  std::ofstream(dir.file("device.ini")) << "; comment\nGain=2\n";
  form->upload_file(12, popup_item::upload_config_file, dir.file("device.ini"));
  // The comment line of the file leaves no trace. "Gain=2" becomes the name with a closing zero,
  // and the value ends the record as a 32-bit float with its low byte first: 2.0 is 0x40000000, so
  // the bytes are 00 00 00 40.
  EXPECT_EQ(commands.configurations,
            (std::vector<std::vector<uint8_t>>{{'G', 'a', 'i', 'n', 0, 1, 0x00, 0x00, 0x00, 0x40}}));

  // Records what would be sent to the device. The calibration goes out through its own links, not
  // through fake_commands, so it needs a fake of its own.
  struct calibration_devices : calibration_links_stand_in {
    std::vector<std::pair<int32_t, tcoord_cal_array>> sent;
    bool send_calibration(int32_t a, const tcoord_cal_array& c) override {
      sent.emplace_back(a, c);
      return true;
    }
  } devices;
  abs_calibration().set_links(&devices);
  std::ofstream(dir.file("site.ccl")) << "POINT1_XR= 1\nPOINT1_YR= 2\nPOINT1_XM= 1.01\nPOINT1_YM= 1.99\n";
  form->upload_file(12, popup_item::upload_coord_calibration, dir.file("site.ccl"));
  // The calibration object outlives this test, while devices is a local variable. The link is
  // taken back so that no later test calls into a fake that is gone.
  abs_calibration().set_links(nullptr);
  ASSERT_EQ(devices.sent.size(), 1u);
  EXPECT_EQ(devices.sent[0].first, 12);
  // The file is in metres and the packed pair in millimetres: 1, 2, 1.01 and 1.99 become 1000,
  // 2000, 1010 and 1990, in the order XR, YR, XM, YM.
  EXPECT_EQ(devices.sent[0].second, pack_calibration({{1000, 2000, 1010, 1990}}));
}

// require_robot does two things at once: it answers whether a robot is controlled, and when none
// is it posts the message in the left-hand list. Callers can thus simply return on false.
TEST_F(MapWindowCommands, robot_commands_need_a_controlled_robot) {
  EXPECT_FALSE(form->require_robot());
  EXPECT_EQ(form->message_texts(true), std::vector<std::string>{"Robot is not selected. Select the robot to control"});
  form->set_controlled_robot(7);
  EXPECT_TRUE(form->require_robot());
}

TEST_F(MapWindowCommands, sleep_of_an_awake_map_broadcasts_and_releases_the_leases) {
  testsupport::fake_clock clock;
  const std::string home = exe_folder();
  // The files are separated by semicolons. The blank entry in the middle must be skipped, and the
  // names around it are taken relative to the program's folder.
  gparams().wake_lease_files = "lease_a.txt;  ;lease_b.txt";
  commands.wake = {{false, false, true, "B1"}, {false, false, true, "B2"}, {false, false, true, "B3"}};
  form->wake_map_press();
  EXPECT_EQ(commands.broadcasts, 1);
  // 2 is the transition to sleep; 1, further below, is the one to waking, and 0 means that none is
  // under way.
  EXPECT_EQ(form->wake_transition(), 2);
  EXPECT_EQ(read_all(home + "lease_a.txt").size(), 20u);
  EXPECT_EQ(read_all(home + "lease_b.txt").size(), 20u);
  ASSERT_EQ(commands.journal_lines.size(), 1u);
  form->wake_map_press();  // ignored during the transition
  EXPECT_EQ(commands.broadcasts, 1);
  // 91 seconds are enough for the transition to be over. Without this step the next press would be
  // ignored like the one just before.
  clock.advance(91);
  commands.wake = {{true, false, false, "B1"}};
  // The wake has to reach at least one device. With 0 here the press would leave no transition to
  // check, which is what the next test shows.
  commands.wakes_sent = 1;
  form->wake_map_press();
  EXPECT_EQ(form->wake_transition(), 1);
  // These files were written beside the program and not into a temporary folder, so nothing else
  // removes them after the test.
  std::filesystem::remove(home + "lease_a.txt");
  std::filesystem::remove(home + "lease_b.txt");
}

// The device is asleep, so the press tries a wake, but wakes_sent is still 0. The button must then
// stay usable: no transition is started and nothing goes into the journal.
TEST_F(MapWindowCommands, a_wake_that_reaches_nobody_starts_no_transition) {
  commands.wake = {{true, false, false, "B1"}};
  form->wake_map_press();
  EXPECT_EQ(form->wake_transition(), 0);
  EXPECT_TRUE(commands.journal_lines.empty());
}

// The start button has three meanings, chosen by robot_demo().state: 0 runs the program from its
// start, 1 pauses it and 2 continues it. While robot_demo_ready is false it sends nothing,
// whatever the state.
TEST_F(MapWindowCommands, demo_buttons_act_only_for_a_robot_in_demo_mode) {
  testsupport::fake_clock clock;
  form->start_robot_demo_button_click();
  EXPECT_TRUE(commands.movements.empty());
  commands.demo_ready = true;
  form->start_robot_demo_button_click();  // stopped: the program runs from its start
  // The state is set by hand because the fake merely notes the commands and reports no progress
  // back. Otherwise the second click would not meet a running program.
  form->robot_demo().state = 1;
  form->start_robot_demo_button_click();  // running: pause
  form->robot_demo().state = 2;
  form->start_robot_demo_button_click();  // paused: continue
  form->stop_robot_demo_button_click();
  EXPECT_EQ(commands.movements, (std::vector<robot_movement>{robot_movement::run_from_start, robot_movement::pause,
                                                             robot_movement::resume, robot_movement::stop}));
  EXPECT_EQ(form->robot_demo().message, "Robot is stopped");
  // After a stop the start is held back, even though the robot is still in demo mode.
  EXPECT_FALSE(form->robot_demo().start_allowed);
}

TEST_F(MapWindowCommands, screenshot_gets_png_unless_its_name_has_a_dot) {
  testsupport::temp_folder dir;
  form->show();
  // Lets the window handle its show and paint events first, so that there is a laid-out window to
  // take the picture of.
  QApplication::processEvents();
  ASSERT_TRUE(form->write_screenshot(dir.file("shot")));
  // A PNG file starts with one byte that is no letter, followed by the letters P, N and G, hence
  // the three characters from position 1.
  EXPECT_EQ(read_all(dir.file("shot.png")).substr(1, 3), "PNG");
  ASSERT_TRUE(form->write_screenshot(dir.file("shot.bmp")));
  // The dot in the name only keeps ".png" from being added. The content is a PNG here as well,
  // whatever the ending says.
  EXPECT_EQ(read_all(dir.file("shot.bmp")).substr(1, 3), "PNG");
  EXPECT_EQ(form->notice().line1, "Saved " + dir.file("shot.bmp"));
  EXPECT_FALSE(form->write_screenshot(dir.file("no/such/folder/shot")));
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// Counts how often the placement manual is opened. The rest of the shell does nothing, and no
// second instance is reported.
struct manual_shell : map_window_shell_stand_in {
  int manuals = 0;
  void show_request_counters(const std::string&) override {}
  void open_product_site() override {}
  void open_placement_manual() override { ++manuals; }
  bool another_instance_running() override { return false; }
};

// A separator would appear here as an empty caption, so the exact lists in the tests also show
// that the popups have none.
std::vector<std::string> captions(QMenu& menu) {
  std::vector<std::string> out;
  for (QAction* a : menu.actions()) out.push_back(a->text().toStdString());
  return out;
}

TEST(MapWindowAlarms, row_popups_offer_what_the_row_speaks_of) {
  testsupport::qt_app();
  gparams() = global_params();
  // Switched on beforehand, so that the item that disables it has an effect the test can see.
  gparams().auto_detecting_beacons = true;
  trobot_map_view view;
  manual_shell shell;
  Tvodudoduz_graph_form form(view, map_window_links{.shell = &shell});
  form.resize(1900, 600);  // wide enough for the rows to stand on one line each
  form.show();
  QApplication::processEvents();
  tmessages_list_item left_row(9001, 0, false), right_row(9002, 0, false);
  form.messages_left().put_message(&left_row, "Read the placement manual", 60, 0);
  form.messages_right().put_message(&right_row,
                                    "Auto detecting beacons. Some beacons are in default settings and some are not",
                                    60, 0);
  // A popup is asked for by its row number in the box, and a message becomes a row when the list
  // is rendered. Without the tick the rows would not be there yet.
  form.timer_500ms_tick();  // the lists render into their boxes
  // The first argument chooses the left list (true) or the right one, the second the row. The
  // popup offers what suits the text of that row, with "Copy to clipboard" at the end.
  std::unique_ptr<QMenu> left(form.build_alarm_popup(true, 0));
  ASSERT_TRUE(left);
  EXPECT_EQ(captions(*left), (std::vector<std::string>{"Show placement manual", "Copy to clipboard"}));
  left->actions()[0]->trigger();
  EXPECT_EQ(shell.manuals, 1);
  std::unique_ptr<QMenu> right(form.build_alarm_popup(false, 0));
  ASSERT_TRUE(right);
  EXPECT_EQ(captions(*right), (std::vector<std::string>{"Disable auto detect beacons",
                                                        "Remove notification about non-default beacons",
                                                        "Copy to clipboard"}));
  right->actions()[0]->trigger();
  EXPECT_FALSE(gparams().auto_detecting_beacons);
  EXPECT_EQ(form.build_alarm_popup(false, 5), nullptr);  // no such row: no popup
}

// The duplicated-address row offers the first four groups whose device is awake: the
// answering unit, then each recorded unit; an item re-addresses the unit it names.
TEST(MapWindowAlarms, a_duplicated_address_row_offers_the_units_of_each_awake_group) {
  testsupport::qt_app();
  // The row's text is taken from the string table below, so the table must be filled. It is shared
  // by the run and is built just once.
  if (string_entry_count() == 0) build_string_table();
  // Hands out the groups the test sets and notes which group and unit are to be re-addressed.
  struct duplicates : map_device_commands_stand_in {
    std::vector<duplicate_address_group> groups;
    std::vector<std::pair<int32_t, int32_t>> changed;
    std::vector<duplicate_address_group> duplicate_address_groups() override { return groups; }
    void change_duplicate_address(int32_t group, int32_t unit) override { changed.push_back({group, unit}); }
  } commands;
  // Makes a group whose answering unit has the CPU ID A1B2C3. The recorded units are left empty
  // unless given, and an empty unit gets no item in the popup.
  const auto group = [](int32_t address, bool awake, std::array<std::array<uint8_t, 3>, 4> units = {}) {
    duplicate_address_group g;
    g.address = address;
    g.awake_device = awake;
    g.connected_cpu_id = "A1B2C3";
    g.units = units;
    return g;
  };
  // The index in this list counts even for groups that are passed over: 9 is the second group
  // offered but keeps index 3, and 11 has index 4, past the first four, although two of those
  // offer nothing.
  commands.groups = {group(5, true, {{{1, 2, 3}, {}, {4, 5, 6}, {}}}),
                     group(6, false, {{{7, 7, 7}}}),  // gone to sleep
                     group(0, true),                  // no address
                     group(9, true),
                     group(11, true)};                // a fifth group is never offered
  trobot_map_view view;
  manual_shell shell;
  Tvodudoduz_graph_form form(view, map_window_links{.shell = &shell, .commands = &commands});
  form.resize(1900, 600);
  form.show();
  QApplication::processEvents();
  tmessages_list_item dup_row(9003, 0, false), other_row(9004, 1, false);
  // The row is put together from the table's own text, so it begins with what the window knows as
  // the notice about a duplicated address.
  form.messages_left().put_message(&dup_row, ml_string(s_derf_address_duplicate) + ": 5, 6, 9, 11", 60, 0);
  form.messages_left().put_message(&other_row, "Modem is not connected", 60, 0);
  form.timer_500ms_tick();
  std::unique_ptr<QMenu> menu(form.build_alarm_popup(true, 0));
  ASSERT_TRUE(menu);
  // For 5 the answering unit comes first and then the units in slots 0 and 2; the empty slots give
  // nothing. The bytes of a recorded ID are shown last to first, so {1, 2, 3} reads 030201.
  EXPECT_EQ(captions(*menu), (std::vector<std::string>{
                                 "Change address for device n5, CPU ID A1B2C3 (currently connected)",
                                 "Change address for device n5, CPU ID 030201",
                                 "Change address for device n5, CPU ID 060504",
                                 "Change address for device n9, CPU ID A1B2C3 (currently connected)",
                                 "Copy to clipboard"}));
  std::vector<std::string> names;
  for (QAction* a : menu->actions()) names.push_back(a->objectName().toStdString());
  // A recorded unit's item ends in a letter for its slot, a for 0 and c for 2. The answering
  // unit's item ends in the number of its group instead, here 3.
  EXPECT_EQ(names[1], "lap_change_address_item_a");
  EXPECT_EQ(names[2], "lap_change_address_item_c");
  EXPECT_EQ(names[3], "lap_change_address_item3");
  menu->actions()[2]->trigger();
  menu->actions()[3]->trigger();
  // Both numbers are positions, not addresses: {0, 2} is slot 2 of the first group, and in {3, -1}
  // the -1 stands for the unit that is answering at present.
  EXPECT_EQ(commands.changed, (std::vector<std::pair<int32_t, int32_t>>{{0, 2}, {3, -1}}));
  // Another row offers no re-address item.
  std::unique_ptr<QMenu> other(form.build_alarm_popup(true, 1));
  ASSERT_TRUE(other);
  EXPECT_EQ(captions(*other), std::vector<std::string>{"Copy to clipboard"});
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

TEST(MapWindowRobotSearch, a_bad_number_is_reported_with_its_line_and_starts_nothing) {
  testsupport::qt_app();
  trobot_map_view view;
  Tvodudoduz_graph_form form(view);
  testsupport::temp_folder dir;
  // The address ends in the letter O, not a zero, so it is no number. It stands on the third line,
  // which is the line the report must name.
  std::ofstream(dir.file("robot.txt")) << "Kubrel-2 config file\nMaster rovik:\nAddress: 1O\n";
  std::vector<std::string> report;
  robot_search_plan plan;
  EXPECT_FALSE(form.read_robot_search(dir.file("robot.txt"), report, plan));
  EXPECT_EQ(report, std::vector<std::string>{"Robot configuration " + dir.file("robot.txt") +
                                             ": invalid value at line 3"});
  EXPECT_FALSE(plan.complete);

  // Without the radio profiles every setting is unknown: a report, and no search.
  std::ofstream(dir.file("robot.txt")) << "Kubrel-2 config file\nMaster rovik:\nAddress: 10\n";
  // True means that the file could be read, not that a search can start: the values are well
  // formed, yet the report ends with the refusal and no search is running.
  ASSERT_TRUE(form.read_robot_search(dir.file("robot.txt"), report, plan));
  EXPECT_EQ(report.back(), "No enough data to search robot");
  EXPECT_FALSE(form.search().running());
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// The motion side of the window: the program counts as being in front, the manual box is off, and
// the commands it is given are kept in order.
struct motion_log : manual_motion_link {
  std::vector<movement_control_command> sent;
  bool foreground() override { return true; }
  bool device_list_exists() override { return true; }
  // Address 7 alone is a robot that can be driven. The target is reset before the answer, so no
  // earlier content remains in it.
  bool target(int32_t address, int, int32_t, motion_target& out) override {
    out = {};
    return address == 7;
  }
  bool manual_box() override { return false; }
  // The command is kept before false is returned, so sent tells what the window tried to send,
  // whatever it makes of the answer.
  bool send(int32_t, const movement_control_command& c) override {
    sent.push_back(c);
    return false;
  }
  void end_manual_preview() override {}
};

TEST(MapWindowRobotPanel, a_held_forward_button_drives_the_controlled_robot) {
  testsupport::qt_app();
  testsupport::fake_clock clock;
  if (string_entry_count() == 0) build_string_table();
  trobot_map_view view;
  motion_log motion;
  // The robot's caption needs the device list.
  struct device_list : map_device_commands_stand_in {
    bool device_list_exists() override { return true; }
  } devices;
  Tvodudoduz_graph_form form(view, map_window_links{.commands = &devices, .motion = &motion});
  auto* forward = form.findChild<QPushButton*>("rb_forward_button");
  ASSERT_NE(forward, nullptr);
  // setDown changes the button's state without sending a signal, so pressed has to be sent
  // separately. Both are needed to imitate a finger that stays on the button, and the release
  // below does the same in reverse.
  forward->setDown(true);
  emit forward->pressed();  // no robot yet: the message, and nothing sent
  EXPECT_EQ(form.message_texts(true), std::vector<std::string>{"Robot is not selected. Select the robot to control"});
  EXPECT_TRUE(motion.sent.empty());
  // From here on the button has a robot to drive. The caption and its visibility follow the
  // controlled address at once, and with -1 at the end the caption is hidden again.
  form.set_controlled_robot(7);
  EXPECT_EQ(form.robot_select_label()->text().toStdString(), "Robot7");
  EXPECT_FALSE(form.robot_select_label()->isHidden());
  emit forward->pressed();
  ASSERT_EQ(motion.sent.size(), 1u);
  EXPECT_EQ(motion.sent[0].direction, kMotionForward);
  clock.advance(0.6);
  forward->setDown(false);
  emit forward->released();
  // Letting go sends a command of its own, so the robot is told that the movement ends and does
  // not depend on the last forward command running out.
  ASSERT_EQ(motion.sent.size(), 2u);
  EXPECT_EQ(motion.sent[1].command, 0);
  EXPECT_EQ(motion.sent[1].values[0], 60);
  form.set_controlled_robot(-1);
  EXPECT_TRUE(form.robot_select_label()->isHidden());
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// All four calls go into one list, so a test can check the order between loading a plan and
// announcing the change.
struct floors_log : map_floor_plans_stand_in {
  std::vector<std::string> log;
  void load_saved_floorplan(const std::string&) override { log.push_back("saved"); }
  void load_floorplan_picture(const std::string&) override { log.push_back("picture"); }
  void floorplan_changed() override { log.push_back("changed"); }
  void remove_all_floorplans() override { log.push_back("remove all"); }
};

TEST(MapWindowFloorPlans, saved_plans_by_their_extension_in_any_case_pictures_otherwise) {
  testsupport::qt_app();
  trobot_map_view view;
  floors_log floors;
  Tvodudoduz_graph_form form(view, map_window_links{.floors = &floors});
  testsupport::temp_folder dir;
  // The files must exist, since an absent one is reported and not loaded. Their content does not
  // matter, because the fake opens nothing; the ending alone decides between the two ways.
  for (const char* name : {"plan.DSF", "plan.png"}) std::ofstream(dir.file(name)) << "x";
  form.load_floorplan_file(dir.file("plan.DSF"));
  form.load_floorplan_file(dir.file("plan.png"));
  form.load_floorplan_file(dir.file("missing.dsf"));  // reported, nothing loaded
  // "plan.DSF" goes the way of a saved plan in spite of its capitals, and the other file that of a
  // picture. Each load is followed by one announcement, and the absent file adds neither.
  EXPECT_EQ(floors.log, (std::vector<std::string>{"saved", "changed", "picture", "changed"}));
}

TEST_F(MapWindowCommands, set_to_zero_makes_the_beacons_place_the_maps_origin) {
  form->device_popup_click(12, popup_item::set_beacon_to_zero);  // not on the map: nothing
  EXPECT_TRUE(commands.origins.empty());
  // Puts the beacon on the map, which gives the command a place to work with; before this the
  // beacon had none and the first click sent nothing.
  view.get_or_create_device_item(12, 0)->set_map_position({1.25, -0.5, 2});
  form->device_popup_click(12, popup_item::set_beacon_to_zero);
  ASSERT_EQ(commands.origins.size(), 1u);
  // The beacon's place is passed on as it stands, with its sign unchanged: plane 0, then x, y and
  // z.
  EXPECT_EQ(commands.origins[0], (std::array<double, 4>{0, 1.25, -0.5, 2}));
  const std::vector<std::string> right = form->message_texts(false);
  EXPECT_NE(std::find(right.begin(), right.end(), "Map (0,0) point was changed"), right.end());
}

TEST_F(MapWindowCommands, upload_firmware_opens_the_firmware_window_for_the_device) {
  // Notes the device the firmware window is opened for, in place of a real window.
  struct opener : map_firmware_opener {
    std::vector<int32_t> opened;
    void open_for_device(int32_t address) override { opened.push_back(address); }
  } firmware;
  // The links are taken when the window is made: this one has the firmware window.
  map_window_links links{.commands = &commands, .stream = &stream};
  links.firmware = &firmware;
  Tvodudoduz_graph_form form2(view, links);
  // Capture is started first, so that the stop checked below is caused by the popup command.
  form2.start_stream_capture();
  form2.device_popup_click(12, popup_item::upload_fw);
  EXPECT_EQ(firmware.opened, std::vector<int32_t>{12});
  // A stream on the main port would keep the write from being queued.
  EXPECT_EQ(stream.stops, 1);
  EXPECT_FALSE(gparams().stream_capture);
  // The window deals with this item itself; it must not also reach the device commands.
  EXPECT_TRUE(commands.commands.empty());
}

// The robot control window follows the robot the map controls and clears its path from
// the map's menu; a mobile beacon's "Rovik position averaging" opens the averaging window
// and its "Rovik status view" the status log.
TEST_F(MapWindowCommands, the_device_windows_follow_the_controlled_robot_and_the_popup) {
  // Notes the address for each window that is opened, in a list per kind, so a call to the wrong
  // window shows as well as a wrong address.
  struct windows : map_device_windows_stand_in {
    std::vector<int32_t> robots, averaged, cleared, statuses, calibrated;
    void robot_controlled(int32_t address) override { robots.push_back(address); }
    void clear_robot_path(int32_t address) override { cleared.push_back(address); }
    void open_position_averaging(int32_t address) override { averaged.push_back(address); }
    void open_rovik_status(int32_t address) override { statuses.push_back(address); }
    void open_rovik_log_view() override { ++log_views; }
    void open_distance_calibration(int32_t address) override { calibrated.push_back(address); }
    int log_views = 0;
  } device_windows;
  map_window_links links{.commands = &commands, .stream = &stream};
  links.device_windows = &device_windows;
  Tvodudoduz_graph_form form2(view, links);
  commands.robot_devices[33] = robot_at(100);
  form2.device_popup_click(40, popup_item::robot_clear_path);
  EXPECT_TRUE(device_windows.cleared.empty()) << "no robot controlled yet";
  // 21 has no facts in the fake, and the robot window is still told of it. The path is then
  // cleared for 21, the controlled robot, and not for 40, whose popup was clicked.
  form2.set_controlled_robot(21);
  form2.device_popup_click(40, popup_item::robot_clear_path);
  EXPECT_EQ(device_windows.cleared, std::vector<int32_t>{21});
  // Opening the movement program makes 33 the controlled robot, so the list of bound robots goes
  // from 21 to 33. The averaging after it concerns 12 alone and leaves that list as it is.
  form2.device_popup_click(33, popup_item::movement_prog);
  form2.device_popup_click(12, popup_item::rovik_pos_av);
  EXPECT_EQ(device_windows.robots, (std::vector<int32_t>{21, 33}));
  EXPECT_EQ(device_windows.averaged, std::vector<int32_t>{12});
  form2.device_popup_click(14, popup_item::rovik_status);
  EXPECT_EQ(device_windows.statuses, std::vector<int32_t>{14});
  form2.device_popup_click(52, popup_item::calibrate_uwb);
  EXPECT_EQ(device_windows.calibrated, std::vector<int32_t>{52});
  QPushButton* log_view = form2.findChild<QPushButton*>("Button1");
  ASSERT_NE(log_view, nullptr);
  log_view->click();
  EXPECT_EQ(device_windows.log_views, 1) << "the map's Button1 opens the log view";
  EXPECT_TRUE(commands.commands.empty());
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// Adds a window that is linked to a robot window. The base class's own window still exists beside
// it without that link, so these tests have to work through robot_form.
class MapWindowRobotControl : public MapWindowCommands {
 protected:
  MapWindowRobotControl() {
    if (string_entry_count() == 0) build_string_table();
    // The link is set before the window is made, as the window takes its links at construction.
    links.device_windows = &windows;
    robot_form = std::make_unique<Tvodudoduz_graph_form>(view, links);
  }
  QLineEdit* power_box() { return robot_form->value_edit(Tvodudoduz_graph_form::robot_power_box); }
  // Imitates an operator's entry in the power box: the text is set, the form is told which box is
  // being edited, and the check then applies the value. setText alone would show the number
  // without sending it.
  void type_power(const char* text) {
    power_box()->setText(text);
    robot_form->track_value_edit(Tvodudoduz_graph_form::robot_power_box);
    robot_form->check_value_edit(true);
  }
  // Holds the addresses of the fakes. It stands before robot_form, as does windows, so both
  // outlive the window made from them.
  map_window_links links{.commands = &commands, .stream = &stream};
  robot_window_log windows;
  std::unique_ptr<Tvodudoduz_graph_form> robot_form;
};

// Opening robot control from the map: what becomes controlled, selected and shown, by the
// kind of device.
TEST_F(MapWindowRobotControl, opening_robot_control_by_the_kind_of_device) {
  robot_device_facts beacon_off;
  beacon_off.record = beacon_off.ext_control_off = true;
  commands.robot_devices[7] = robot_at(100);
  commands.robot_devices[9] = beacon_off;
  const std::string ext_message =
      "To control the robot enable \"General robot control\" in menu \"Interfaces/External device control\"";
  struct row {
    int32_t address;
    bool keep_closed;
    int32_t controlled;  // afterwards
    int opens;
    bool selected, message;
  } rows[] = {
      {40, false, -1, 0, false, false},  // no such device: nothing at all
      {9, false, -1, 1, true, true},     // a mobile beacon without external control
      {9, true, -1, 0, true, true},      // the window kept closed
      {7, false, 7, 1, true, false},     // a robot
  };
  // Each row gets a window and a robot window log of its own, so the robot controlled in one row
  // cannot carry over into the next.
  for (const row& r : rows) {
    SCOPED_TRACE(r.address);
    commands.selected.clear();
    commands.current_robots.clear();
    robot_window_log fresh;
    links.device_windows = &fresh;
    Tvodudoduz_graph_form form(view, links);
    // Selecting, binding and controlling are separate. Beacon 9 is selected and bound although it
    // does not become controlled; robot 7 gets all three; and 40, without a record, gets none.
    form.open_robot_control(r.address, r.keep_closed);
    EXPECT_EQ(form.controlled_robot(), r.controlled);
    EXPECT_EQ(fresh.opens, r.opens);
    EXPECT_EQ(commands.selected, r.selected ? std::vector<int32_t>{r.address} : std::vector<int32_t>{});
    const std::vector<std::string> right = form.message_texts(false);
    // The message is searched for rather than compared with the whole list, because other notices
    // may stand beside it.
    EXPECT_EQ(std::find(right.begin(), right.end(), ext_message) != right.end(), r.message);
    if (r.selected) {
      ASSERT_FALSE(fresh.bound.empty());
      EXPECT_EQ(fresh.bound.back(), r.address) << "the robot window is bound to the device";
      EXPECT_EQ(commands.current_robots, std::vector<int32_t>{r.address});
    }
  }
}

// The robot's power shows in the power box without being written back; a typed power goes
// to the controlled robot and the robot window, and "Reset robot" applies it again first.
TEST_F(MapWindowRobotControl, the_manual_power_follows_the_controlled_robot) {
  commands.robot_devices[7] = robot_at(40);
  robot_form->set_controlled_robot(7);
  EXPECT_EQ(power_box()->text().toStdString(), "40");
  // Showing the robot's own 40 must not count as an entry. If it did, choosing a robot would
  // already send it a power.
  EXPECT_TRUE(commands.powers.empty());
  EXPECT_EQ(windows.powers, std::vector<int32_t>{40});
  type_power("55");
  EXPECT_EQ(commands.powers, (std::vector<std::pair<int32_t, int32_t>>{{7, 55}}));
  EXPECT_EQ(windows.powers.back(), 55);
  EXPECT_EQ(windows.bound.back(), 7);

  // The popup belongs to beacon 12, but the reset goes to the controlled robot 7 with the 55 typed
  // above. The two items differ just in the flag for the lidars.
  robot_form->device_popup_click(12, popup_item::reset_robot);
  robot_form->device_popup_click(12, popup_item::reset_robot_lidars);
  EXPECT_EQ(commands.resets,
            (std::vector<std::tuple<int32_t, int32_t, bool>>{{7, 55, false}, {7, 55, true}}));

  // A controlled address with no device record takes no power.
  robot_form->set_controlled_robot(8);
  type_power("30");
  // The single entry is still the 55 for robot 7; the 30 went nowhere.
  EXPECT_EQ(commands.powers.size(), 1u);
}

TEST_F(MapWindowRobotControl, run_and_stop_go_through_the_robot_window_when_there_is_one) {
  commands.robot_devices[7] = robot_at(100);
  robot_form->device_popup_click(12, popup_item::robot_run);  // no robot: nothing runs
  EXPECT_TRUE(windows.runs.empty());
  robot_form->set_controlled_robot(7);
  robot_form->robot_run_click();
  robot_form->robot_stop_click();
  EXPECT_EQ(windows.runs, std::vector<int32_t>{7});
  EXPECT_EQ(windows.stops, 1);
  EXPECT_TRUE(commands.movements.empty());
  // The same two clicks are repeated with the robot window refusing them, so the commands must now
  // appear in movements, which was empty until here.
  windows.present = false;  // without the window the map sends the commands itself
  robot_form->robot_run_click();
  robot_form->robot_stop_click();
  EXPECT_EQ(commands.movements, (std::vector<robot_movement>{robot_movement::run_from_start, robot_movement::stop}));
}

TEST_F(MapWindowRobotControl, the_motion_buttons_act_only_while_a_robot_is_named) {
  robot_device_facts q58 = robot_at(100);
  // This flag alone sets device 5 apart from robot 7, whose facts are otherwise the same. It is
  // enough to hide the caption and disable the panel.
  q58.device0_q58 = true;
  commands.robot_devices[7] = robot_at(100);
  commands.robot_devices[5] = q58;
  struct row {
    int32_t address;
    bool named;
  } rows[] = {{7, true}, {-1, false}, {5, false}, {255, true}};
  // The rows run on one window, so the panel has to switch off and on again as the address
  // changes. 255 counts as named although the fake has no facts for it.
  for (const row& r : rows) {
    robot_form->set_controlled_robot(r.address);
    EXPECT_EQ(!robot_form->robot_select_label()->isHidden(), r.named) << r.address;
    EXPECT_EQ(robot_form->robot_ctrl_panel()->isEnabled(), r.named) << r.address;
  }
}

TEST_F(MapWindowRobotControl, the_robot_menu_takes_the_first_active_robot_only_when_none_is_controlled) {
  commands.first_robot = 21;
  robot_form->select_first_robot();
  EXPECT_EQ(robot_form->controlled_robot(), 21);
  EXPECT_EQ(commands.selected, std::vector<int32_t>{21});
  // Another robot now comes first, but 21 is still controlled and must not be replaced behind the
  // operator's back.
  commands.first_robot = 22;
  robot_form->select_first_robot();
  EXPECT_EQ(robot_form->controlled_robot(), 21);
  robot_form->set_controlled_robot(255);  // the unit on the port is no radio robot
  robot_form->select_first_robot();
  EXPECT_EQ(robot_form->controlled_robot(), 22);
}

TEST_F(MapWindowRobotControl, a_distance_correction_file_the_device_cannot_take_is_named) {
  testsupport::temp_folder dir;
  std::ofstream(dir.file("bad.csv")) << "x";
  robot_form->upload_file(12, popup_item::upload_distance_correction, dir.file("missing.csv"));
  EXPECT_TRUE(commands.corrections.empty()) << "a missing file is not offered";
  robot_form->upload_file(12, popup_item::upload_distance_correction, dir.file("bad.csv"));
  EXPECT_EQ(robot_form->message_texts(true), std::vector<std::string>{"Incorrect distance correction file: bad.csv"});
  commands.correction_ok = true;
  std::ofstream(dir.file("good.csv")) << "x";
  robot_form->upload_file(12, popup_item::upload_distance_correction, dir.file("good.csv"));
  // The bad file and the good one were offered, one call each; the absent file was stopped before
  // it got that far.
  EXPECT_EQ(commands.corrections.size(), 2u);
  EXPECT_EQ(robot_form->message_texts(true).size(), 1u) << "a taken file adds no message";
}

// "Forced beacon search" opens its window; "Manual setup coordinates" opens the coordinates
// window with the device's place on the map, for an awake beacon or mobile beacon only.
TEST_F(MapWindowRobotControl, forced_search_and_manual_coordinates_open_their_windows) {
  robot_form->device_popup_click(0, popup_item::preliminary_search_beacon);
  EXPECT_EQ(windows.searches, 1);
  // A copy of the awake beacon with another address and put to sleep, so sleep is what makes the
  // difference between 13 and 12.
  device_popup_facts sleeping = commands.devices[12];
  sleeping.address = 13;
  sleeping.sleeping = true;
  commands.devices[13] = sleeping;
  view.get_or_create_device_item(12, 0)->set_map_position({1.5, -2, 0.75});
  // The modem and the sleeping beacon are tried before the beacon that is allowed, so the single
  // entry must come from 12. Its place was set on the map just above, and that place is what the
  // window receives.
  for (int32_t a : {0, 13, 12}) robot_form->device_popup_click(a, popup_item::set_position);
  ASSERT_EQ(windows.coordinates.size(), 1u) << "neither the modem nor a sleeping beacon";
  EXPECT_EQ(windows.coordinates[0].first, 12);
  EXPECT_DOUBLE_EQ(windows.coordinates[0].second.x, 1.5);
  EXPECT_DOUBLE_EQ(windows.coordinates[0].second.z, 0.75);
}

}  // namespace
}  // namespace vz
