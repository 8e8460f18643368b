// The map window offscreen: its cells, timers, clicks, shortcuts and device-state label,
// with a fake device list, a fake main window, fake keys and the test's clock.
#include "map/window/map_window.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <QColorDialog>
#include <QPushButton>

#include "app/shell/main_menu.h"
#include "app/shell/main_window_links.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/timers/action_timers.h"
#include "base/strings/string_table.h"
#include "app/tools/color_dialog_form.h"
#include "app/tools/coord_enter_form.h"
#include "app/widgets/edit_wrappers.h"
#include "map/editors/map_editors.h"
#include "support/fake_clock.h"
#include "support/qt_app.h"
#include "tessaro.h"

namespace vz {
namespace {

struct fake_devices : map_window_devices_stand_in {
  reference_device ref;
  int selections = 0, cleared = 0;
  bool exists() override { return true; }
  reference_device reference() override { return ref; }
  void select_pressed_device() override { ++selections; }
  void clear_device_tracks() override { ++cleared; }
  std::vector<robot_sleep_facts> robots() override { return {}; }
  bool modem_active() override { return false; }
  void write_robots_sleeping(const std::array<uint8_t, 32>&) override {}
  std::optional<test_unit> selected;
  std::vector<test_unit> units;
  std::vector<int32_t> chosen;
  bool locked = false;
  std::optional<test_unit> selected_unit() override { return selected; }
  std::vector<test_unit> test_units() override { return units; }
  void select_unit(const test_unit& u) override {
    chosen.push_back(u.address);
    selected = u;
  }
  bool side_panels_locked() override { return locked; }
  std::optional<int32_t> rovik_on_port;
  bool frequency_typed = false;
  bool selected_frequency_modified() override { return frequency_typed; }
  std::optional<int32_t> device0_rovik_ready() override { return rovik_on_port; }
};

// The device commands: which file reads were started.
struct fake_file_reads : map_device_commands_stand_in {
  std::vector<std::pair<int32_t, uint16_t>> reads;
  bool start_file_read(int32_t address, uint16_t file) override {
    reads.emplace_back(address, file);
    return true;
  }
};

// The benches of the test shortcuts: which is shown, how often the multitest opened.
struct fake_benches : map_test_benches_stand_in {
  bool device_bench = false, robot_bench = false;
  int opened = 0;
  bool bench_shown(bool robot) override { return robot ? robot_bench : device_bench; }
  void open_multitest() override { ++opened; }
  void wifi_countdown_over() override { ++wifi_reports; }
  int wifi_reports = 0;
};

// The robot window as the map window reaches it.
struct fake_robot_windows : map_device_windows_stand_in {
  std::vector<int32_t> bound;
  int stops = 0;
  void robot_controlled(int32_t address) override { bound.push_back(address); }
  void clear_robot_path(int32_t) override {}
  void open_position_averaging(int32_t) override {}
  bool robot_window_stop() override { return ++stops, true; }
};

struct fake_shell : map_window_shell_stand_in {
  std::string counters;
  int sites = 0;
  void show_request_counters(const std::string& text) override { counters = text; }
  void open_product_site() override { ++sites; }
  void open_placement_manual() override {}
  bool another_instance_running() override { return other_instance; }
  bool other_instance = false;
  bool ping_waiting = false;
  int pings_posted = 0;
  bool ping_result_pending() override { return ping_waiting; }
  void post_ping_result() override { ++pings_posted, ping_waiting = false; }
  bool detecting = false;
  bool beacons_autodetect_notice(std::string& text) override {
    if (detecting) text = "Auto detecting beacons";
    return detecting;
  }
};

struct fake_keys : key_state_source {
  std::set<int> down;
  bool ctrl_down = false, shift_down = false;
  bool key_down(int k) override { return down.count(k) > 0; }
  bool ctrl() override { return ctrl_down; }
  bool shift() override { return shift_down; }
  bool alt() override { return false; }
  bool foreground() override { return true; }
};

struct fake_edits : map_window_map_edits_stand_in {
  std::vector<int32_t> turns;
  bool changed = false;
  int reverts = 0, undos = 0, redos = 0;
  void rotate_current_submap(int32_t centideg) override { turns.push_back(centideg); }
  bool map_changed() override { return changed; }
  void history_revert() override { ++reverts, changed = false; }
  void history_undo() override { ++undos; }
  void history_redo() override { ++redos; }
  std::vector<bool> settles;  // at once, in call order
  void settle_path_snapshot(bool at_once) override { settles.push_back(at_once); }
};

// One submap, selected or not; the map frozen or not.
struct fake_submaps : map_submaps_stand_in {
  int selection = -1, submaps = 0;
  bool map_frozen = false;
  bool exists() override { return true; }
  int selected() override { return selection; }
  int count() override { return submaps; }
  bool frozen() override { return map_frozen; }
};

struct fake_status : map_window_status_stand_in {
  location_rate_facts rates;
  std::optional<double> clocks;
  location_rate_facts location_rates() override { return rates; }
  std::optional<double> clock_difference_ms() override { return clocks; }
  bool modem_seen = false;
  bool modem_link_seen() override { return modem_seen; }
};

// Records every press the map view hands to its items.
struct press_spy : tdrawitem {
  press_spy() : tdrawitem(nullptr) {}
  int presses = 0;
  void mouse_down(int, int, int, bool& taken) override {
    ++presses;
    taken = false;
  }
  void draw(map_canvas&, int) override {}
};

class MapWindowTest : public ::testing::Test {
 protected:
  MapWindowTest() {
    testsupport::qt_app();
    gparams() = global_params();
    view.items.add(&spy);
    view.links().submaps = &submaps;
    form = std::make_unique<Tvodudoduz_graph_form>(view,
                                                   map_window_links{.devices = &devices,
                                                                    .shell = &shell,
                                                                    .commands = &file_reads,
                                                                    .edits = &edits,
                                                                    .status = &status,
                                                                    .device_windows = &robot_windows,
                                                                    .benches = &benches});
    form->set_keys(&keys);
    form->resize(1000, 700);
    form->show();
    QApplication::processEvents();
    form->fit_map_image();
    QApplication::processEvents();
  }

  // A point inside a toolbar cell: the cells sit in the map's top-left column.
  QPoint cell_point(toolbar_cell c) {
    for (int y = 0; y < form->map_image()->height(); ++y)
      for (int x = 0; x < 160; ++x)
        if (form->cell_at(x, y) == c) return {x + 3, y + 3};
    ADD_FAILURE() << "no cell";
    return {};
  }

  bool tick_invalidates() {
    form->repaint_requested = true;
    form->timer_main_tick();
    return form->last_tick_invalidated();
  }

  testsupport::fake_clock clock{500.0};
  press_spy spy;
  trobot_map_view view;
  fake_devices devices;
  fake_benches benches;
  fake_file_reads file_reads;
  fake_robot_windows robot_windows;
  fake_shell shell;
  fake_keys keys;
  fake_edits edits;
  fake_status status;
  fake_submaps submaps;
  std::unique_ptr<Tvodudoduz_graph_form> form;
};

TEST_F(MapWindowTest, RefreshRateTypedIntoItsCell) {
  struct {
    const char* typed;
    int rate;
    int interval_ms;
  } cases[] = {{"3", 3, 333}, {"101", 3, 333}, {" 25 ", 25, 40}, {"abc", 25, 40}, {"100", 100, 10}};
  for (auto c : cases) {
    QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, cell_point(toolbar_cell::refresh_rate));
    QLineEdit* edit = form->cell_editor();
    ASSERT_TRUE(edit && edit->isVisible()) << c.typed;
    edit->setText(c.typed);
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_FALSE(edit->isVisible());
    EXPECT_EQ(form->map_refresh_rate(), c.rate) << c.typed;
    EXPECT_EQ(form->main_interval_ms(), c.interval_ms) << c.typed;
  }
  EXPECT_EQ(gparams().map_refresh_rate, 100);
  EXPECT_EQ(spy.presses, 0);  // no cell press reached the map
}

// Arriving data schedules a frame of its own: at once, unless a data frame was painted
// less than an interval ago, then when that interval ends; the clock's beat waits out that
// interval too.
TEST_F(MapWindowTest, ArrivingDataSchedulesAFrameCappedAtTheRefreshRate) {
  form->map_refresh_change(10);
  const QTimer& frame = *form->frame_timer();
  ASSERT_TRUE(tick_invalidates());  // the clock's frame

  // The first packet, even just after the clock's frame, is painted on the loop's next pass.
  clock.advance(0.030);
  form->request_data_repaint();
  ASSERT_TRUE(frame.isActive());
  EXPECT_EQ(frame.interval(), 0);
  form->frame_timer_tick();
  EXPECT_FALSE(form->repaint_requested);  // painted

  // The next one 30 ms later waits for the rest of the interval.
  clock.advance(0.030);
  form->request_data_repaint();
  EXPECT_EQ(frame.interval(), 70);
  clock.advance(0.070);
  form->frame_timer_tick();
  EXPECT_FALSE(form->repaint_requested);

  // The clock's beat 40 ms after that data frame waits out the interval as well.
  clock.advance(0.040);
  form->repaint_requested = true;
  form->timer_main_tick();
  EXPECT_TRUE(form->repaint_requested);
  ASSERT_TRUE(frame.isActive());
  EXPECT_EQ(frame.interval(), 60);
  clock.advance(0.060);
  form->frame_timer_tick();
  EXPECT_FALSE(form->repaint_requested);

  // After a quiet spell the clock's beats paint as before and a packet goes at once.
  clock.advance(0.100);
  EXPECT_TRUE(tick_invalidates());
  form->request_data_repaint();
  EXPECT_EQ(frame.interval(), 0);
  form->frame_timer_tick();

  // At 60 frames a second a packet right after a data frame waits at most one frame.
  form->map_refresh_change(60);
  clock.advance(0.005);
  form->request_data_repaint();
  EXPECT_EQ(frame.interval(), 11);
}

TEST_F(MapWindowTest, DotsTimeoutCellKeepsOldValueOnEscapeOrOutOfRange) {
  struct {
    const char* typed;
    int key;
    int timeout;
  } cases[] = {{"0", Qt::Key_Return, 5}, {"1000", Qt::Key_Return, 5}, {"999", Qt::Key_Return, 999},
               {"7", Qt::Key_Escape, 999}};
  for (auto c : cases) {
    QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, cell_point(toolbar_cell::dots_timeout));
    form->cell_editor()->setText(c.typed);
    QTest::keyClick(form->cell_editor(), Qt::Key(c.key));
    EXPECT_EQ(form->dots_timeout(), c.timeout) << c.typed;
  }
  EXPECT_EQ(spy.presses, 0);
}

TEST_F(MapWindowTest, PressOutsideTheCellsReachesTheMapAndPans) {
  const QPoint p(form->map_image()->width() / 2, 40);
  const double x0 = view.transform().offset().x;
  QTest::mousePress(form->map_image(), Qt::LeftButton, {}, p);
  EXPECT_EQ(spy.presses, 1);
  EXPECT_TRUE(form->panning());
  form->map_mouse_move(p.x() - 30, p.y(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(view.transform().offset().x, x0 + 30);
  QTest::mouseRelease(form->map_image(), Qt::LeftButton, {}, p);
  EXPECT_FALSE(form->panning());
}

TEST_F(MapWindowTest, FreezeDrawsOnceMoreThenStaysPut) {
  EXPECT_TRUE(tick_invalidates());
  QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, cell_point(toolbar_cell::freeze));
  ASSERT_TRUE(form->freeze().frozen());
  EXPECT_TRUE(tick_invalidates());
  EXPECT_EQ(form->notice().line1, "SCREEN IS FROZEN");
  EXPECT_FALSE(tick_invalidates());
  EXPECT_FALSE(tick_invalidates());
  form->toggle_screen_freeze(false);
  EXPECT_FALSE(form->notice().showing());
  EXPECT_TRUE(tick_invalidates());
}

TEST_F(MapWindowTest, DelayedClickCancelledByDoubleClick) {
  const QPoint p(form->map_image()->width() / 2, 40);
  QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, p);
  ASSERT_TRUE(form->delayed_click_pending());
  clock.advance(0.030);
  form->timer_30ms_tick();
  EXPECT_EQ(devices.selections, 0);
  QTest::mouseDClick(form->map_image(), Qt::LeftButton, {}, p);
  clock.advance(0.060);
  form->timer_30ms_tick();
  EXPECT_EQ(devices.selections, 0);

  QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, p);
  clock.advance(0.060);
  form->timer_30ms_tick();
  EXPECT_EQ(devices.selections, 1);
}

TEST_F(MapWindowTest, DoubleClickOnEmptyMapHidesThenShowsThePanels) {
  const QPoint p(form->map_image()->width() / 2, 40);
  form->map_double_click(p.x(), p.y(), {});
  EXPECT_TRUE(form->slides().left.hidden());
  EXPECT_TRUE(gparams().hide_panel_top);
  for (int i = 0; i < 4; ++i) form->timer_main_tick();
  EXPECT_EQ(form->panel_size(side_panel::left), 0);
  form->map_double_click(p.x(), p.y(), {});
  EXPECT_FALSE(form->slides().top.hidden());
  EXPECT_FALSE(gparams().hide_panel_top);
}

TEST_F(MapWindowTest, SidePanelSlidesInFourMainTicks) {
  form->set_panel_hidden(side_panel::left, true);
  EXPECT_TRUE(gparams().hide_panel_left);
  std::vector<int> widths;
  for (int i = 0; i < 5; ++i) {
    form->timer_main_tick();
    widths.push_back(form->panel_size(side_panel::left));
  }
  EXPECT_EQ(widths, (std::vector<int>{102, 60, 19, 0, 0}));
}

TEST_F(MapWindowTest, ShortcutsIgnoredWhileAnEditHasFocus) {
  QApplication::setActiveWindow(form.get());
  keys.down = {Qt::Key_M};
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(devices.cleared, 1);

  QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, cell_point(toolbar_cell::dots_timeout));
  form->cell_editor()->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), form->cell_editor());
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(devices.cleared, 1);

  form->cell_editor()->setReadOnly(true);  // a read-only box takes no typing
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(devices.cleared, 2);
}

// Taps of a key reach the shortcuts through the application's key events at once,
// whichever control has the keyboard, however short they are; a tap typed into an edit
// box does nothing, then or later.
TEST_F(MapWindowTest, KeyTapsActAtOnceWhicheverControlHasTheKeyboard) {
  form->set_keys(&application_keys());
  QApplication::setActiveWindow(form.get());
  QWidget* control = form->map_image();
  QTest::keyClick(control, Qt::Key_M);
  QApplication::processEvents();
  EXPECT_EQ(devices.cleared, 1);

  // Once-per-press shortcuts take two quick taps as two presses.
  QTest::keyClick(control, Qt::Key_Space, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_TRUE(form->slides().left.hidden());
  QTest::keyClick(control, Qt::Key_Space, Qt::ControlModifier);
  QApplication::processEvents();
  EXPECT_FALSE(form->slides().left.hidden());

  QTest::mouseClick(form->map_image(), Qt::LeftButton, {}, cell_point(toolbar_cell::dots_timeout));
  form->cell_editor()->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), form->cell_editor());
  QTest::keyClick(form->cell_editor(), Qt::Key_M);
  QApplication::processEvents();
  EXPECT_EQ(devices.cleared, 1);
  form->map_image()->setFocus();
  form->timer_main_tick();
  QApplication::processEvents();
  EXPECT_EQ(devices.cleared, 1);
}

TEST_F(MapWindowTest, CtrlSpaceSwitchesOncePerPress) {
  keys.ctrl_down = true;
  keys.down = {Qt::Key_Space};
  form->poll_keyboard_shortcuts();
  form->poll_keyboard_shortcuts();
  EXPECT_TRUE(form->slides().left.hidden());
  keys.down.clear();
  form->poll_keyboard_shortcuts();
  keys.down = {Qt::Key_Space};
  form->poll_keyboard_shortcuts();
  EXPECT_FALSE(form->slides().left.hidden());
}

TEST_F(MapWindowTest, ResizeShiftsTheViewByHalfTheChange) {
  form->map_image()->resize(800, 600);
  QApplication::processEvents();
  const tvector_3d before = view.transform().offset();
  form->map_image()->resize(900, 700);
  QApplication::processEvents();
  EXPECT_DOUBLE_EQ(view.transform().offset().x, before.x - 50);
  EXPECT_DOUBLE_EQ(view.transform().offset().y, before.y + 50);
}

TEST_F(MapWindowTest, IntermediateFirmwareKeepsItsLabelAndTheMapHidden) {
  devices.ref = {.exists = true, .active = true, .intermediate_firmware = true};
  for (int i = 0; i < 3; ++i) {
    form->timer_main_tick();
    EXPECT_FALSE(form->map_shown()) << i;
    EXPECT_NE(form->device_label_text().find("INTERMEDIATE"), std::string::npos);
  }
  devices.ref.intermediate_firmware = false;
  form->timer_main_tick();
  EXPECT_TRUE(form->map_shown());
  EXPECT_TRUE(form->device_label_text().empty());
}

TEST_F(MapWindowTest, RequestCountersEveryThreeSeconds) {
  set_modbus_rq_total(200);
  set_modbus_rq_failed(3);
  form->timer_3s_tick();
  EXPECT_EQ(shell.counters, "200 total, 3 failed (2%)");
  EXPECT_EQ(get_modbus_rq_total(), 0);
  form->timer_3s_tick();
  EXPECT_EQ(shell.counters, "0 total, 0 failed (0%)");
}

// The bench's Wi-Fi stage: the fourth half-second tick after it was set reports, once.
TEST_F(MapWindowTest, BenchStageCountdownReportsOnItsLastTick) {
  form->set_bench_stage_countdown(4);
  for (int i = 0; i < 3; ++i) form->timer_500ms_tick();
  EXPECT_EQ(benches.wifi_reports, 0);
  form->timer_500ms_tick();
  EXPECT_EQ(benches.wifi_reports, 1);
  EXPECT_EQ(form->bench_stage_countdown(), 0);
  for (int i = 0; i < 4; ++i) form->timer_500ms_tick();
  EXPECT_EQ(benches.wifi_reports, 1);
}

TEST_F(MapWindowTest, NoticeRunsOutOnTheHalfSecondTicks) {
  form->show_notice("Map cleared", 1, 0x008000, 12);
  form->timer_500ms_tick();
  EXPECT_TRUE(form->notice().showing());
  form->repaint_requested = false;
  form->timer_500ms_tick();
  EXPECT_FALSE(form->notice().showing());
  EXPECT_TRUE(form->repaint_requested);
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// The map view and the main window each declare a stand-in for the map window; in one
// program each must keep its own (one name for both would leave one of them the other's).
TEST(MapWindowStandIns, ViewAndMainWindowKeepTheirOwn) {
  trobot_map_view view;
  auto* for_view = dynamic_cast<stand_in*>(view.links().window);
  auto* for_shell = dynamic_cast<stand_in*>(window_links().map);
  ASSERT_TRUE(for_view && for_shell);
  EXPECT_EQ(for_view->stand_in_name(), "map view -> map window");
  EXPECT_EQ(for_shell->stand_in_name(), "shell -> map window");
}

TEST_F(MapWindowTest, DotsTimeoutBoxTakesWholeNumbersFromOneTo999Only) {
  struct {
    const char* typed;
    bool taken;
    int timeout;
  } cases[] = {{"0", false, 5}, {"1000", false, 5}, {"", false, 5}, {"abc", false, 5}, {"12", true, 12}, {" 7 ", true, 7}};
  for (auto c : cases) {
    EXPECT_EQ(form->dots_timeout_answer(c.typed), c.taken) << c.typed;
    EXPECT_EQ(form->dots_timeout(), c.timeout) << c.typed;
    EXPECT_EQ(gparams().dots_timeout, c.timeout) << c.typed;
    EXPECT_EQ(form->value_edit(Tvodudoduz_graph_form::dots_timeout_box)->text().toStdString(),
              std::to_string(c.timeout));
  }
}

TEST_F(MapWindowTest, TypedRefreshRateIsAppliedThreeSecondsAfterTheLastKeystroke) {
  QApplication::setActiveWindow(form.get());
  QLineEdit* box = form->value_edit(Tvodudoduz_graph_form::refresh_rate_box);
  box->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), box);
  box->setText("2");
  form->timer_100ms_tick();
  clock.advance(2);
  box->setText("25");  // a second keystroke starts the wait again
  form->timer_100ms_tick();
  clock.advance(2.9);
  form->timer_100ms_tick();
  EXPECT_EQ(form->map_refresh_rate(), 10);
  clock.advance(0.2);
  form->timer_100ms_tick();
  EXPECT_EQ(form->map_refresh_rate(), 25);
  EXPECT_EQ(form->main_interval_ms(), 40);
  EXPECT_EQ(gparams().map_refresh_rate, 25);
}

TEST_F(MapWindowTest, SecondInstanceIsWarnedInTheLeftListEveryThreeSeconds) {
  const std::string warning = "Another vodudoduz instance executing";
  // The warning is posted: the list shows it from its next rebuild on.
  const auto warned = [&] {
    form->messages_left().rebuild();
    const std::vector<std::string> left = form->message_texts(true);
    return std::find(left.begin(), left.end(), warning) != left.end();
  };
  form->timer_3s_tick();
  EXPECT_FALSE(warned());
  shell.other_instance = true;
  form->timer_3s_tick();
  EXPECT_TRUE(warned());
  form->timer_3s_tick();  // the same slot: one line, not two
  form->messages_left().rebuild();
  const std::vector<std::string> left = form->message_texts(true);
  EXPECT_EQ(std::count(left.begin(), left.end(), warning), 1);
}

TEST_F(MapWindowTest, CtrlWheelTurnsTheCurrentSubmap) {
  struct {
    int selection, count;
    bool frozen;
    Qt::KeyboardModifiers mods;
    int delta;
    std::vector<int32_t> turns;
  } cases[] = {
      {2, 3, false, Qt::ControlModifier, 120, {100}},
      {2, 3, false, Qt::ControlModifier | Qt::ShiftModifier, -120, {-10}},
      {-1, 1, false, Qt::ControlModifier, -120, {-100}},  // the only submap is the current one
      {2, 3, true, Qt::ControlModifier, 120, {}},          // frozen: the notice, no turn
      {-1, 3, false, Qt::ControlModifier, 120, {}},        // no current submap: the view's wheel
      {2, 3, false, Qt::NoModifier, 120, {}},
  };
  for (auto& c : cases) {
    edits.turns.clear();
    submaps.selection = c.selection;
    submaps.submaps = c.count;
    submaps.map_frozen = c.frozen;
    form->map_wheel(100, 100, c.delta, c.mods);
    EXPECT_EQ(edits.turns, c.turns) << c.selection << " " << c.count << " " << c.frozen;
  }
}

TEST_F(MapWindowTest, EscapeRevertsAChangedMapAndCtrlZUndoesOnTheNextTick) {
  QApplication::setActiveWindow(form.get());
  edits.changed = true;
  keys.down = {Qt::Key_Escape};
  form->poll_keyboard_shortcuts();
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(edits.reverts, 1);  // reverted once: the map is no longer changed
  keys.down = {Qt::Key_Z};
  keys.ctrl_down = true;
  edits.settles.clear();
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(edits.undos, 0);
  EXPECT_EQ(edits.settles, std::vector<bool>{true});  // a held-back waypoint snapshot first
  form->timer_100ms_tick();
  EXPECT_EQ(edits.undos, 1);
  form->poll_keyboard_shortcuts();  // still held: no second undo
  form->timer_100ms_tick();
  EXPECT_EQ(edits.undos, 1);
  // The half-second tick records a held-back snapshot once its time has come.
  edits.settles.clear();
  form->timer_500ms_tick();
  EXPECT_EQ(edits.settles, std::vector<bool>{false});
}

// An oscilloscope whose zoom keys are active takes Ctrl+Z and Ctrl+Y before the map's
// history; F12 reaches its freeze.
TEST_F(MapWindowTest, AnActiveOscilloscopeZoomTakesUndoAndRedoBeforeTheMapHistory) {
  struct scope : map_shortcut_windows_stand_in {
    bool active = true;
    std::vector<bool> steps;
    int freezes = 0;
    void oscilloscope_freeze() override { ++freezes; }
    bool oscilloscope_zoom_step(bool back) override {
      if (active) steps.push_back(back);
      return active;
    }
    void open_selftest_window() override {}
    void reactivate_current_cluster() override {}
  } windows;
  map_window_links links{.devices = &devices, .shell = &shell, .edits = &edits, .status = &status};
  links.shortcut_windows = &windows;
  form = std::make_unique<Tvodudoduz_graph_form>(view, links);
  form->run_shortcut(shortcut::undo);
  form->run_shortcut(shortcut::redo);
  form->timer_100ms_tick();
  EXPECT_EQ(windows.steps, (std::vector<bool>{true, false}));
  EXPECT_EQ(edits.undos, 0);
  EXPECT_EQ(edits.redos, 0);
  windows.active = false;
  form->run_shortcut(shortcut::undo);
  form->run_shortcut(shortcut::redo);
  form->timer_100ms_tick();
  EXPECT_EQ(edits.undos, 1);
  EXPECT_EQ(edits.redos, 1);
  form->run_shortcut(shortcut::oscilloscope_freeze);
  EXPECT_EQ(windows.freezes, 1);
}

TEST_F(MapWindowTest, RateAndClockChecksPostTheirLinesOnceASecondAndClearThem) {
  const auto right = [&] {  // in text order: the list's own order is not the point here
    form->messages_right().rebuild();
    std::vector<std::string> lines = form->message_texts(false);
    std::sort(lines.begin(), lines.end());
    return lines;
  };
  const auto second = [&] {  // two 500 ms ticks hold one once-a-second tick
    form->timer_500ms_tick();
    form->timer_500ms_tick();
  };
  status.rates = {.present = true, .index = 2, .actual_hz = 2.3};
  status.clocks = -1234;
  second();
  EXPECT_EQ(right(), (std::vector<std::string>{
                         "Clock mismatch: rovik frames vs modem fixes -1.23 s - curves and player invalid",
                         "Location update rate: requested 2.0 Hz, actual 2.3 Hz - rounded to the fusion cycle (see Help)"}));
  status.rates.actual_hz = 2.05;
  status.clocks.reset();
  second();
  EXPECT_TRUE(right().empty());
  gparams().update_rate_mismatch_message = false;  // the rate check switched off
  status.rates.actual_hz = 9;
  second();
  EXPECT_TRUE(right().empty());
}

TEST_F(MapWindowTest, SplitterSetsTheMessagesHeightAndTheSettingKeepsIt) {
  QWidget* splitter = form->findChild<QWidget*>("Splitter_top");
  ASSERT_TRUE(splitter);
  EXPECT_TRUE(splitter->isVisible());
  const int top = form->findChild<QWidget*>("alarm_panel")->geometry().top();
  // Pressed on the bar and dragged 40 pixels lower.
  QTest::mousePress(splitter, Qt::LeftButton, {}, QPoint(10, 2));
  form->splitter_drag(top + 53 + 40 + 2);
  QTest::mouseRelease(splitter, Qt::LeftButton, {}, QPoint(10, 2));
  EXPECT_EQ(form->panel_size(side_panel::top), 93);
  EXPECT_EQ(gparams().messages_panel_height, 93);
  form->splitter_drag(top - 100);  // above the panel: no lists at all
  EXPECT_EQ(form->panel_size(side_panel::top), 0);
  form->splitter_drag(top + 5000);  // never so low that the map would vanish
  EXPECT_LT(form->panel_size(side_panel::top), form->height() - top);
  // The hidden top panel takes its bar with it.
  form->splitter_drag(top + 60);
  form->set_panel_hidden(side_panel::top, true);
  for (int i = 0; i < 4; ++i) form->timer_main_tick();
  EXPECT_FALSE(splitter->isVisible());
}

TEST_F(MapWindowTest, BackgroundColourIsPreviewedWhilePickedAndKeptOnlyWhenSaved) {
  create_my_color_dialog_form();
  Tmy_color_dialog_form* dialog = my_color_dialog_form();
  ASSERT_TRUE(dialog);
  const pixel_t before = form->map_background();
  struct {
    QColor picked;
    bool save;
    pixel_t previewed, kept;
  } cases[] = {{QColor(10, 20, 30), true, 0x0A141E, 0x0A141E}, {QColor(200, 0, 0), false, 0xC80000, 0x0A141E}};
  for (auto& c : cases) {
    pixel_t previewed = 0;
    QTimer::singleShot(0, [&] {
      dialog->HexaColorPicker1->setCurrentColor(c.picked);
      form->timer_500ms_tick();  // the open dialog's colour shows on the map
      previewed = form->map_background();
      (c.save ? dialog->Button1 : dialog->Button2)->click();
    });
    form->background_colour_click();
    EXPECT_EQ(previewed, c.previewed);
    EXPECT_EQ(form->map_background(), c.kept);
  }
  EXPECT_NE(before, form->map_background());
  EXPECT_EQ(gparams().background_color, 0x1E140A);  // the colour word of the saved colour
  form->timer_500ms_tick();  // the dialog closed: no more preview
  EXPECT_EQ(form->map_background(), 0x0A141E);
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

struct editable_route : waypoint_route_links_stand_in {
  bool robot_window_exists() override { return true; }
  bool route_editable() override { return true; }
};

// A waypoint appended to the route at the map point under the panel pixel.
void add_waypoint_under(trobot_map_view& view, const QPoint& p) {
  const tvector_3d under = view.transform().back_point({double(p.x()), double(p.y()), 0});
  tmove_program_item w{};
  waypoint_init(w);
  w.kind = kWaypointKind;
  w.x = int(std::lround(under.x * 100)), w.y = int(std::lround(under.y * 100));
  view.editors->waypoints->append_record(w, false);
}

}  // namespace

TEST_F(MapWindowTest, APressThatPicksUpAWaypointDragsItInsteadOfPanning) {
  editable_route route;
  map_editor_links links;
  links.route = &route;
  view.editors = std::make_unique<map_editors>(view, view.items, links);
  const QPoint p(form->map_image()->width() / 2, 200);
  add_waypoint_under(view, p);
  const double x0 = view.transform().offset().x;

  QTest::mousePress(form->map_image(), Qt::LeftButton, {}, p);
  EXPECT_FALSE(form->panning());
  form->map_mouse_move(p.x() + 40, p.y(), Qt::LeftButton);
  EXPECT_DOUBLE_EQ(view.transform().offset().x, x0);
  form->map_mouse_up(p.x() + 60, p.y());
  const tvector_3d dropped = view.transform().back_point({double(p.x() + 60), double(p.y()), 0});
  EXPECT_EQ(view.editors->waypoints->points[0].x, int(std::lround(dropped.x * 100)));
  EXPECT_EQ(view.editors->waypoints->dragged_index, -1);
  view.items.clear();
  view.editors.reset();
}

}  // namespace vz

namespace vz {
namespace {

// A route whose menu is the window's, as the program wires it; records what the robot
// window is told.
struct route_with_menu : waypoint_route_links_stand_in {
  Tvodudoduz_graph_form* form = nullptr;
  tdrawitem_move_points* editor = nullptr;
  std::vector<std::string> told;
  bool robot_window_exists() override { return true; }
  bool route_editable() override { return true; }
  void open_waypoint_popup(int index) override { form->set_point_popup(waypoint_popup(*editor, index)); }
  void show_program(int) override { told.push_back("show"); }
  void schedule_path_upload() override { told.push_back("schedule"); }
  void upload_program() override { told.push_back("upload"); }
};

}  // namespace

TEST_F(MapWindowTest, ARightPressOnAWaypointOpensItsMenuWhoseItemsEditTheRoute) {
  if (string_entry_count() == 0) build_string_table();
  route_with_menu route;
  map_editor_links links;
  links.route = &route;
  view.editors = std::make_unique<map_editors>(view, view.items, links);
  route.form = form.get();
  route.editor = view.editors->waypoints.get();
  const QPoint p(form->map_image()->width() / 2, 200);
  add_waypoint_under(view, p);

  // A press on empty map names no point: the menu holds the map's own items only.
  QTest::mousePress(form->map_image(), Qt::RightButton, {}, p + QPoint(200, 100));
  EXPECT_EQ(form->point_popup().mode, 0);
  QMenu* plain = form->findChild<QMenu*>("map_popup_menu");
  ASSERT_NE(plain, nullptr);
  std::vector<std::string> items;
  for (QAction* a : plain->actions())
    if (!a->isSeparator()) items.push_back(a->text().toStdString());
  EXPECT_EQ(items, (std::vector<std::string>{"Zones setup", "Set to (0,0)", "Select floorplan", "Glue floorplan to ether",
                                             "Set floorplan scale by two points", "Background color"}));
  delete plain;

  QTest::mousePress(form->map_image(), Qt::RightButton, {}, p);
  QMenu* menu = form->findChild<QMenu*>("map_popup_menu");
  ASSERT_NE(menu, nullptr);
  QStringList captions;
  for (QAction* a : menu->actions()) captions << a->text();
  EXPECT_EQ(captions, (QStringList{"Clear point", "Clear all points", "Waypoint with direction",
                                   "Set wayppint coordinates", "Save path"}));
  menu->actions()[2]->trigger();
  EXPECT_EQ(view.editors->waypoints->points[0].directed, 1);
  // The last waypoint cleared: the robot gets the empty program at once.
  menu->actions()[0]->trigger();
  EXPECT_TRUE(view.editors->waypoints->points.empty());
  EXPECT_EQ(route.told, (std::vector<std::string>{"show", "schedule", "show", "upload", "show"}));
  menu->close();
  view.items.clear();
  view.editors.reset();
}

}  // namespace vz

namespace vz {
namespace {

// Shift+F2 .. Shift+F6 choose a unit of their kind, select it and open the bench; without
// one the right list says so on every poll while the keys are held. Shift+T opens the
// bench only while the bench of the selected unit's kind is hidden.
TEST_F(MapWindowTest, TestShortcutsSelectAUnitOfTheirKindOrSayNoneIsFound) {
  QApplication::setActiveWindow(form.get());
  const auto message_count = [&](const std::string& text) {
    const auto texts = form->message_texts(false);
    return std::count(texts.begin(), texts.end(), text);
  };
  keys.shift_down = true;
  keys.down = {Qt::Key_F3};
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(message_count("Robot for test not found"), 1);
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(message_count("Robot for test not found"), 1);  // its slot is posted anew, not added
  EXPECT_EQ(benches.opened, 0);
  EXPECT_TRUE(devices.chosen.empty());

  devices.units = {{.address = 0, .awake = true, .type_code = 40},
                   {.address = 6, .awake = true, .type_code = 24},
                   {.address = 3, .robot = true, .awake = true, .type_code = 100}};
  keys.down = {Qt::Key_F2};
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(devices.chosen, (std::vector<int32_t>{6}));
  EXPECT_EQ(benches.opened, 1);
  keys.down = {Qt::Key_F3};
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(devices.chosen, (std::vector<int32_t>{6, 3}));
  EXPECT_EQ(benches.opened, 2);

  // The selected unit is a robot: Shift+T opens the bench while the robot bench is hidden.
  keys.down = {Qt::Key_T};
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(benches.opened, 3);
  benches.robot_bench = true;
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(benches.opened, 3);
  devices.selected = test_unit{.address = 6, .awake = true, .type_code = 24};
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(benches.opened, 4);  // a device: the device bench is hidden
}

TEST_F(MapWindowTest, CtrlSGoesThroughTheRobotWindowsStopButton) {
  QApplication::setActiveWindow(form.get());
  keys.ctrl_down = true;
  keys.down = {Qt::Key_S};
  form->poll_keyboard_shortcuts();
  form->poll_keyboard_shortcuts();
  EXPECT_EQ(robot_windows.stops, 2);
}

// A modem driving robots keeps the map wide: Ctrl+Space and the double click show the
// messages lists only, whatever the panels were.
TEST_F(MapWindowTest, LockedSidePanelsLeaveOnlyTheTopPanelShown) {
  devices.locked = true;
  for (int pass = 0; pass < 2; ++pass) {
    EXPECT_TRUE(form->full_map_switch());
    EXPECT_TRUE(form->slides().left.hidden());
    EXPECT_TRUE(form->slides().right.hidden());
    EXPECT_TRUE(form->slides().bottom.hidden());
    EXPECT_FALSE(form->slides().top.hidden());
  }
  devices.locked = false;
  EXPECT_TRUE(form->full_map_switch());  // some were hidden: all four show
  EXPECT_FALSE(form->slides().left.hidden());
  EXPECT_FALSE(form->full_map_switch());
  EXPECT_TRUE(form->slides().top.hidden());
}

}  // namespace

TEST_F(MapWindowTest, TheAxisSetupButtonWaitsForTheOriginAndTheSideOfYFollowsTheMouse) {
  map_editor_links links;
  links.axes = &form->axis_setup();
  view.editors = std::make_unique<map_editors>(view, view.items, links);
  map_axis_setup& axes = form->axis_setup();
  auto* button = form->findChild<QPushButton*>("axis_setup_button");
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->toolTip(), "Place beacons along X axis");

  axes.origin_ = 3, axes.x_axis_ = 4;
  button->click();
  EXPECT_EQ(axes.state(), 1);
  EXPECT_EQ(axes.origin_address(), -1);
  EXPECT_EQ(axes.x_axis_address(), -1);
  // The mouse moves the Y-axis hint only while its side is being chosen.
  form->map_mouse_move(120, 130, Qt::NoButton);
  EXPECT_EQ(view.editors->axis_setup->pointer_x, 0);
  axes.state_ = kAxisSetupSide;
  form->map_mouse_move(120, 130, Qt::NoButton);
  EXPECT_EQ(view.editors->axis_setup->pointer_x, 120);
  EXPECT_EQ(view.editors->axis_setup->pointer_y, 130);
  int x = 0, y = 0;
  ASSERT_TRUE(form->mouse_position(x, y));
  EXPECT_EQ(QPoint(x, y), QPoint(120, 130));
  // A beacon without an item on the map has no place; the drawing takes the origin then.
  tvector_3d at{1, 1, 1};
  EXPECT_FALSE(axes.device_position(9, at));
  button->click();
  EXPECT_EQ(axes.state(), 0);
  view.items.clear();
  view.editors.reset();
}

}  // namespace vz

namespace vz {
namespace {

// A mobile beacon on the port has its accumulated log read once per address in a run;
// another unit on the port gets its own read, the first one coming back gets none.
TEST_F(MapWindowTest, AccumulatedLogIsReadOncePerAddress) {
  const auto seconds = [&](int n) {
    for (int i = 0; i < 2 * n; ++i) form->timer_500ms_tick();
  };
  seconds(2);
  EXPECT_TRUE(file_reads.reads.empty());  // no mobile beacon on the port
  devices.rovik_on_port = 7;
  seconds(3);
  devices.rovik_on_port = 9;
  seconds(3);
  devices.rovik_on_port = 7;
  seconds(3);
  EXPECT_EQ(file_reads.reads, (std::vector<std::pair<int32_t, uint16_t>>{{7, 136}, {9, 136}}));
  gparams().csv_auto_download_accumulated_log = false;
  devices.rovik_on_port = 11;
  seconds(2);
  EXPECT_EQ(file_reads.reads.size(), 2u);
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// The logo opens the maker's site: the window hands over no text of its own, and the
// address the program opens is fixed in it (a web address, never a path or a row's text).
TEST_F(MapWindowTest, LogoOpensTheFixedProductSite) {
  QPushButton* logo = nullptr;
  for (QPushButton* b : form->findChildren<QPushButton*>())
    if (b->text() == "vodudoduz") logo = b;
  ASSERT_NE(logo, nullptr);
  QTest::mouseClick(logo, Qt::LeftButton);
  EXPECT_EQ(shell.sites, 1);
  for (const char* item : {"menu_help_korvane_item", "menu_help_placement_manual_item"}) {
    const std::string address = help_page_address(item);
    EXPECT_EQ(address.rfind("https://", 0), 0u) << item << " " << address;
  }
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

TEST_F(MapWindowTest, TypedUltrasonicFrequencyIsWarnedOnceASecond) {
  const std::string warning =
      "Warning! Ultrasonic frequency is an attribute of beacon hardware. Keep it equal to value shown on the sticker.";
  const auto shown = [&] {
    const auto texts = form->message_texts(false);
    return std::find(texts.begin(), texts.end(), warning) != texts.end();
  };
  for (int i = 0; i < 2; ++i) form->timer_500ms_tick();
  EXPECT_FALSE(shown());
  devices.frequency_typed = true;
  for (int i = 0; i < 2; ++i) form->timer_500ms_tick();
  EXPECT_TRUE(shown());
}

// The automatic beacon detection's line stands in the right list while the detection runs,
// where its row popup offers to switch it off, and goes when it stops.
TEST_F(MapWindowTest, TheBeaconDetectionLineStandsInTheRightListWhileItRuns) {
  const auto in = [&](bool left) {
    const auto texts = form->message_texts(left);
    return std::find(texts.begin(), texts.end(), "Auto detecting beacons") != texts.end();
  };
  shell.detecting = true;
  for (int i = 0; i < 2; ++i) form->timer_500ms_tick();
  EXPECT_TRUE(in(false));
  EXPECT_FALSE(in(true));
  shell.detecting = false;
  for (int i = 0; i < 2; ++i) form->timer_500ms_tick();
  EXPECT_FALSE(in(false));
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// A program that never reached a modem tells so once the configured delay has passed since
// its first look; a modem reached at any time takes the hint away.
TEST_F(MapWindowTest, NoUsbHintAfterTheDelayUntilAModemIsSeen) {
  taction_timers& timers = action_timers();
  timers.subscribe(5, nullptr, Tvodudoduz_graph_form::kNoModemDelaySubscriber, "No modem show delay");
  const auto saved = timers.now;
  double day = 46000;
  timers.now = [&] { return day; };
  const int32_t delay_ms = timers.subscriber_interval(Tvodudoduz_graph_form::kNoModemDelaySubscriber);
  ASSERT_GT(delay_ms, 0);
  const auto library_version = [](int32_t version) {
    check_tessaro_api([version](int32_t v[4]) {
      v[0] = version;
      return true;
    });
  };
  // The library's version is the process's: the tests after this one find it as they would
  // have (no library at all unless a test says otherwise).
  const int32_t version_before = tessaro_api_version();
  struct restore_version {
    int32_t version;
    ~restore_version() {
      check_tessaro_api([v0 = version](int32_t v[4]) {
        v[0] = v0;
        return v0 >= 0;
      });
    }
  } restore{version_before};
  // A library of another interface version: its port cannot be trusted, no hint.
  library_version(kExpectedTessaroApi + 1);
  form->check_no_modem_state();
  day += (delay_ms + 50) / 86400000.0;
  form->check_no_modem_state();
  EXPECT_FALSE(form->no_usb_hint());
  library_version(kExpectedTessaroApi);
  form.reset();
  form = std::make_unique<Tvodudoduz_graph_form>(view, map_window_links{.status = &status});
  form->check_no_modem_state();
  EXPECT_FALSE(form->no_usb_hint());
  day += (delay_ms - 50) / 86400000.0;
  form->check_no_modem_state();
  EXPECT_FALSE(form->no_usb_hint());
  day += 100 / 86400000.0;
  form->check_no_modem_state();
  EXPECT_TRUE(form->no_usb_hint());
  status.modem_seen = true;
  form->check_no_modem_state();
  EXPECT_FALSE(form->no_usb_hint());
  timers.now = saved;
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// The stored view comes back once start-up asked for it and is over, on a half-second tick
// of a map image of real size; a window nobody asked keeps its view. A stored centre keeps
// the same map point in the middle.
TEST_F(MapWindowTest, StoredViewIsRestoredOnceAfterStartUpAsked) {
  global_params& g = gparams();
  g.map_view_x_shift = -120;
  g.map_view_y_shift = 80;
  g.map_view_pixels_per_meter = 75;
  g.map_view_centre_stored = true;
  g.map_view_cx = 30;
  g.map_view_cy = -40;
  const double scale_before = view.transform().scale();
  set_app_running(true);
  form->timer_500ms_tick();
  EXPECT_DOUBLE_EQ(view.transform().scale(), scale_before);  // not asked
  form->request_view_restore();
  set_app_running(false);
  form->timer_500ms_tick();
  EXPECT_DOUBLE_EQ(view.transform().scale(), scale_before);  // start-up still runs
  set_app_running(true);
  form->timer_500ms_tick();
  EXPECT_DOUBLE_EQ(view.transform().scale(), 75);
  EXPECT_DOUBLE_EQ(view.transform().offset().x, 30 - form->client_width() * 0.5);
  EXPECT_DOUBLE_EQ(view.transform().offset().y, form->client_height() * 0.5 - 40);
  EXPECT_EQ(g.map_view_x_shift, -120);  // a stored centre leaves the stored shift alone
  view.transform().set_scale(40);
  form->timer_500ms_tick();
  EXPECT_DOUBLE_EQ(view.transform().scale(), 40);  // once
  set_app_running(false);
}

// Without a stored centre (a first run) the first restore starts from the world origin in
// the middle of the map image, 35 pixels of bottom buttons kept aside: (-w / 2, (h - 35) / 2).
TEST_F(MapWindowTest, FirstRestoreWithoutAStoredCentrePutsTheOriginInTheMiddle) {
  global_params& g = gparams();
  g.map_view_x_shift = -120;
  g.map_view_y_shift = 80;
  g.map_view_pixels_per_meter = 50;
  g.map_view_centre_stored = false;
  form->map_image()->resize(801, 600);
  form->request_view_restore();
  set_app_running(true);
  form->timer_500ms_tick();
  set_app_running(false);
  EXPECT_DOUBLE_EQ(view.transform().offset().x, -400);
  EXPECT_DOUBLE_EQ(view.transform().offset().y, 282);
  EXPECT_DOUBLE_EQ(view.transform().scale(), 50);
  EXPECT_EQ(g.map_view_x_shift, -400);
  EXPECT_EQ(g.map_view_y_shift, 282);
}

// A finished Internet reachability ping is handed to the events log once a second, only
// when one waits.
TEST_F(MapWindowTest, AWaitingPingResultIsPostedOnceASecond) {
  form->timer_500ms_tick();
  form->timer_500ms_tick();
  EXPECT_EQ(shell.pings_posted, 0);  // nothing waits
  shell.ping_waiting = true;
  form->timer_500ms_tick();  // the once-a-second tick
  EXPECT_EQ(shell.pings_posted, 1);
  shell.ping_waiting = true;
  form->timer_500ms_tick();  // the other one waits
  EXPECT_EQ(shell.pings_posted, 1);
  form->timer_500ms_tick();
  EXPECT_EQ(shell.pings_posted, 2);
  for (int tick = 0; tick < 4; ++tick) form->timer_500ms_tick();
  EXPECT_EQ(shell.pings_posted, 2);
}

}  // namespace

namespace {

// The coordinates dialog's map side as the program plugs it: OK reaches the window.
struct coordinates_to_window : coord_enter_map_stand_in {
  Tvodudoduz_graph_form* form = nullptr;
  void apply_waypoint(double x, double y, double z) override { form->apply_coordinates_to_waypoint(x, y, z); }
};

}  // namespace

TEST_F(MapWindowTest, SetWaypointCoordinatesOpensTheDialogWithTheWaypointInMetresAndOkMovesIt) {
  if (string_entry_count() == 0) build_string_table();
  route_with_menu route;
  map_editor_links links;
  links.route = &route;
  view.editors = std::make_unique<map_editors>(view, view.items, links);
  route.form = form.get();
  route.editor = view.editors->waypoints.get();
  const QPoint p(form->map_image()->width() / 2, 200);
  add_waypoint_under(view, p);
  tmove_program_item& w = view.editors->waypoints->points[0];
  w.z = 150;
  create_coord_enter_form();
  Tcoord_enter_form* dialog = coord_enter_form();
  ASSERT_NE(dialog, nullptr);
  coordinates_to_window to_window;
  to_window.form = form.get();
  dialog->links.map = &to_window;

  QTest::mousePress(form->map_image(), Qt::RightButton, {}, p);
  QMenu* menu = form->findChild<QMenu*>("map_popup_menu");
  ASSERT_NE(menu, nullptr);
  QAction* item = nullptr;
  for (QAction* a : menu->actions())
    if (a->text() == "Set wayppint coordinates") item = a;
  ASSERT_NE(item, nullptr);
  std::string shown_z;
  QTimer::singleShot(0, dialog, [&] {
    shown_z = dialog->z_edit->text().toStdString();
    dialog->x_wrap->set_value(2.5);
    dialog->y_wrap->set_value(-1.25);
    dialog->z_wrap->set_value(0.3);
    dialog->ok_button_wp->click();
  });
  route.told.clear();
  item->trigger();
  EXPECT_EQ(dialog->mode, 1);
  EXPECT_EQ(std::stod(shown_z), 1.5);
  EXPECT_EQ(w.x, 250);
  EXPECT_EQ(w.y, -125);
  EXPECT_EQ(w.z, 30);
  EXPECT_EQ(route.told, std::vector<std::string>{"show"});
  dialog->links.map = &shared_stand_in<coord_enter_map_stand_in>();
  menu->close();
  view.items.clear();
  view.editors.reset();
}

}  // namespace vz
