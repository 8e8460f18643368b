// The map window's half-second upkeep offscreen: the config folder's distance gradient
// file, the device press reported to the modem once nothing crosses it (and the double
// click that follows a press), and the modem port under the stream capture; with fakes for
// the device list, the commands and the main port, the test's clock and a program folder
// of the test's own.
#include <gtest/gtest.h>

#include <QPushButton>
#include <filesystem>
#include <fstream>

#include "base/settings/global_params.h"
#include "base/util/data_folders.h"
#include "live/trackers/device_health.h"
#include "map/data/submap_model.h"
#include "map/window/distance_grad_check.h"
#include "support/fake_clock.h"
#include "support/temp_folder.h"
#include "tests/map/window/offscreen_form.h"

namespace vz {
namespace {

struct grad_devices : map_window_devices_stand_in {
  bool list = true;
  std::vector<std::string> loads;
  std::optional<double> uptime;  // device 0's time from reset
  bool exists() override { return list; }
  std::optional<double> device0_uptime_s() override { return uptime; }
  void load_distance_grad_file(const std::string& file) override { loads.push_back(file); }
};

struct press_commands : map_device_commands_stand_in {
  bool writing = false;
  std::vector<int32_t> reported, toggled;
  bool device_list_exists() override { return true; }
  bool submap_write_waiting() override { return writing; }
  bool report_pressed_beacon(int32_t address) override { return reported.push_back(address), true; }
  void toggle_device_sleep(int32_t address) override { toggled.push_back(address); }
};

struct fake_port : map_stream_capture {
  bool lost = false;
  int reopens = 0;
  void start() override {}
  void stop() override {}
  bool port_lost() override { return lost; }
  void reopen_port() override { ++reopens; }
};

class MapWindowUpkeep : public ::testing::Test {
 protected:
  // Each test runs in a process with a program folder of its own (the test main's).
  void SetUp() override {
    gparams() = global_params();
    main_submaps().clear(true);
    form = maptest::offscreen_form(view, map_window_links{.devices = &devices, .commands = &commands, .stream = &port});
  }
  void TearDown() override {
    form.reset();
    main_submaps().clear(true);
  }
  void half_seconds(int n) {
    for (int i = 0; i < n; ++i) {
      clock.advance(0.5);
      form->timer_500ms_tick();
    }
  }
  std::string grad_file() const { return config_folder() + distance_grad_check::kFileName; }

  testsupport::fake_clock clock{100.0};
  trobot_map_view view;
  grad_devices devices;
  press_commands commands;
  fake_port port;
  std::unique_ptr<Tvodudoduz_graph_form> form;
};

// The file is read at the first tick; a change of it is taken at the next 5 s check, not
// sooner, and a quiet folder is not read again.
TEST_F(MapWindowUpkeep, GradientFileIsReadFirstThenAfterEachChangeAtTheFiveSecondCheck) {
  devices.list = false;
  half_seconds(2);
  EXPECT_TRUE(devices.loads.empty());  // nothing before the device list exists
  devices.list = true;
  half_seconds(1);
  ASSERT_EQ(devices.loads, std::vector<std::string>{grad_file()});
  std::ofstream(grad_file()) << "1.02,1.00\n";
  half_seconds(9);  // 4.5 s
  EXPECT_EQ(devices.loads.size(), 1u);
  half_seconds(1);  // 5 s after the first read
  EXPECT_EQ(devices.loads.size(), 2u);
  half_seconds(20);
  EXPECT_EQ(devices.loads.size(), 2u);
  std::ofstream(config_folder() + "other.csv") << "x";  // any file of the folder counts
  half_seconds(10);
  EXPECT_EQ(devices.loads.size(), 3u);
  EXPECT_EQ(devices.loads.back(), grad_file());
}

// A press is reported on the next tick that finds no whole-map move and no submap write of
// device 0 waiting; once only.
TEST_F(MapWindowUpkeep, APressIsReportedOnlyWhenNoMapMoveOrSubmapWriteWaits) {
  form->device_actions().note_device_press(12);
  EXPECT_EQ(form->pending_device_press(), 12);
  commands.writing = true;
  half_seconds(3);
  main_submaps().pending_move.rotation = 100;
  commands.writing = false;
  half_seconds(3);
  EXPECT_TRUE(commands.reported.empty());
  EXPECT_EQ(form->pending_device_press(), 12);
  main_submaps().pending_move.rotation = 0;
  half_seconds(1);
  EXPECT_EQ(commands.reported, std::vector<int32_t>{12});
  EXPECT_EQ(form->pending_device_press(), -1);
  half_seconds(4);
  EXPECT_EQ(commands.reported.size(), 1u);
  // A later press replaces one not reported yet.
  commands.writing = true;
  form->device_actions().note_device_press(5);
  form->device_actions().note_device_press(6);
  commands.writing = false;
  half_seconds(1);
  EXPECT_EQ(commands.reported, (std::vector<int32_t>{12, 6}));
}

// A double click within 1 s of a press on a device wakes it or puts it to sleep instead of
// the clean-map switch; later, or after a press on device 0, the switch runs as always.
TEST_F(MapWindowUpkeep, ADoubleClickWithinASecondOfADevicePressTogglesItsSleep) {
  struct row {
    int32_t pressed;
    double after_s;
    bool toggles;
  } rows[] = {{12, 0.3, true}, {12, 0.95, true}, {12, 1.05, false}, {0, 0.2, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.pressed) + " after " + std::to_string(r.after_s));
    commands.toggled.clear();
    const bool panels_hidden = form->slides()[side_panel::left].hidden();
    form->device_actions().note_device_press(r.pressed);
    clock.advance(r.after_s);
    form->map_double_click(500, 300, Qt::NoModifier);
    EXPECT_EQ(commands.toggled, r.toggles ? std::vector<int32_t>{r.pressed} : std::vector<int32_t>{});
    EXPECT_EQ(form->slides()[side_panel::left].hidden() != panels_hidden, !r.toggles);
    // The press's double click is used up.
    commands.toggled.clear();
    form->map_double_click(500, 300, Qt::NoModifier);
    EXPECT_TRUE(commands.toggled.empty());
  }
}

// While the capture is on and the port it reads is lost, every tick tries to open it again.
TEST_F(MapWindowUpkeep, ALostPortUnderTheStreamCaptureIsReopenedEachTick) {
  struct row {
    bool capture, lost;
    int reopens;
  } rows[] = {{true, true, 4}, {true, false, 0}, {false, true, 0}};
  for (const row& r : rows) {
    SCOPED_TRACE(std::to_string(r.capture) + std::to_string(r.lost));
    port.reopens = 0;
    port.lost = r.lost;
    form->stream_capture_button()->setChecked(r.capture);
    form->stream_capture_button_click();
    half_seconds(4);
    EXPECT_EQ(port.reopens, r.reopens);
  }
}

// Without a watch of the folder only the first tick reads the file.
TEST(DistanceGradCheck, AFolderThatCannotBeWatchedIsReadAtTheFirstTickOnly) {
  testsupport::temp_folder dir;
  const std::string missing = dir.file("missing/");
  distance_grad_check check;
  EXPECT_TRUE(check.tick(10, missing));
  EXPECT_FALSE(check.watching());
  std::filesystem::create_directory(missing);
  std::ofstream(missing + distance_grad_check::kFileName) << "1,1\n";
  for (double t = 10.5; t < 40; t += 0.5) EXPECT_FALSE(check.tick(t, missing)) << t;
}

// A reset sent to the modem on the port is done once the window sees its time from reset
// fall (above 2 s, below the last value); a time that only grows, or one not above 2 s,
// confirms nothing, and no reading at all (the modem not ready) leaves the last value.
TEST_F(MapWindowUpkeep, a_fall_of_the_modems_time_from_reset_confirms_its_reset) {
  struct modem0 : reset_devices_stand_in {
    bool device0_address(int32_t& a) override { return a = 1, true; }
  } list;
  reset_tracker& tracker = reset_tracking();
  tracker.reset();
  tracker.devices = &list;
  devices.uptime = 100;
  half_seconds(1);
  tracker.sent(1, "modem", false);
  const struct {
    std::optional<double> uptime;
    bool done;
  } steps[] = {{150, false}, {std::nullopt, false}, {2, false}, {1.5, false}, {3, false}, {2.5, true}};
  for (const auto& step : steps) {
    SCOPED_TRACE(step.uptime ? *step.uptime : -1);
    devices.uptime = step.uptime;
    half_seconds(1);
    EXPECT_EQ(tracker.active_slots() == 0, step.done);
  }
  EXPECT_EQ(tracker.banner().text, "Reset modem: done - the device restarted");
  tracker.devices = &shared_stand_in<reset_devices_stand_in>();
  tracker.reset();
}

}  // namespace
}  // namespace vz
