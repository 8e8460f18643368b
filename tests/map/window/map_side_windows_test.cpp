// The small map-side windows offscreen with a fake device list.
#include "map/window/map_side_windows.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>

#include "base/settings/global_params.h"
#include "map/view/map_view.h"
#include "map/window/map_window.h"
#include "support/qt_app.h"

namespace vz {
namespace {

// Plays the device list for all the windows here: counters and lists record the commands, and
// plain fields supply the answers, so a test can change them between ticks.
struct fake_side_devices : map_side_devices {
  int clears = 0, searches = 0;
  bool exist = true, waking = false;
  std::vector<found_beacon> connected, woken;
  std::string rssi = "-61 dBm";
  bool robot_info(int32_t address, std::string& rc, std::string& r, std::string& ac, std::string& a) override {
    // Only address 9 has a record. For any other the outputs stay untouched and the false result
    // tells the popup it has no device.
    if (address != 9) return false;
    rc = "RSSI", r = rssi, ac = "Device address", a = "9";
    return true;
  }
  void clear_map() override { ++clears; }
  bool devices_exist() override { return exist; }
  bool wake_in_progress() override { return waking; }
  void send_beacon_search() override { ++searches; }
  std::vector<found_beacon> connected_beacons() override { return connected; }
  void wake_beacons(const std::vector<found_beacon>& b) override { woken = b; }
};

// The settings are reset for each test because the button window stores its chosen action there.
class MapSideWindows : public ::testing::Test {
 protected:
  MapSideWindows() {
    testsupport::qt_app();
    gparams() = global_params();
  }
  fake_side_devices devices;
};

TEST_F(MapSideWindows, RobotPopupShowsTheRowsAndClosesFiveTicksAfterThePointerLeft) {
  Trobot_shortinf_form popup(devices);
  popup.show_for({100, 100}, 9);
  EXPECT_EQ(popup.grid()->rowCount(), 2);
  EXPECT_EQ(popup.grid()->item(0, 1)->text(), "-61 dBm");
  devices.rssi = "-70 dBm";
  // One tick does two jobs: it reads the rows again and advances the closing countdown. The
  // pointer has not left yet, so this tick does not count towards the five.
  popup.tick();
  EXPECT_EQ(popup.grid()->item(0, 1)->text(), "-70 dBm");
  // Offscreen there is no real pointer, so the leave event is sent directly.
  QEvent leave(QEvent::Leave);
  QApplication::sendEvent(&popup, &leave);
  for (int i = 0; i < 4; ++i) popup.tick();
  EXPECT_TRUE(popup.isVisible());
  popup.tick();
  EXPECT_FALSE(popup.isVisible());
}

TEST_F(MapSideWindows, ObstacleOfSize35AtTheRovikIsListedWithItsRadius) {
  trobot_map_view view;
  Tobstacles_form form;
  // The set and the form know each other: the set is given the form here, and the form is given
  // the set on the next line.
  tdrawitem_obstacles_round set(&view, form);
  form.set_obstacles(&set);
  form.tick();
  EXPECT_FALSE(form.at_rovik_button()->isEnabled());  // no rovik drawn yet
  // Only the position is noted here. The button follows at the next tick.
  form.note_rovik_drawn(1.5, 2.0);
  form.tick();
  EXPECT_TRUE(form.at_rovik_button()->isEnabled());
  form.size_edit()->setValue(35);
  // Takes the position last noted, (1.5, 2.0), and the size in the edit, 35, which becomes a
  // radius of 0.35.
  form.obstacle_at_rovik();
  ASSERT_EQ(form.list()->count(), 1);
  EXPECT_EQ(form.list()->item(0)->text(), "X= 1.50; Y= 2.00; R= 0.35");
  // A new frame forgets the noted rovik. None is noted before the tick, so the button goes off
  // again.
  form.begin_frame();
  form.tick();
  EXPECT_FALSE(form.at_rovik_button()->isEnabled());
  form.list()->setCurrentRow(0);
  form.size_edit()->setValue(120);  // the selected obstacle takes the new size
  EXPECT_EQ(form.list()->item(0)->text(), "X= 1.50; Y= 2.00; R= 1.20");
  form.remove_obstacle();
  EXPECT_EQ(form.list()->count(), 0);
  // The list row and the obstacle in the set must go together, so both counts are checked.
  EXPECT_EQ(set.count(), 0);
}

// The window's once-a-second check sleeps while it is hidden: opening it shows the state of
// now, not the one of its last tick.
TEST_F(MapSideWindows, TheAtRovikButtonIsRightAsTheWindowOpens) {
  trobot_map_view view;
  Tobstacles_form form;
  tdrawitem_obstacles_round set(&view, form);
  form.set_obstacles(&set);
  // This tick runs with no rovik noted and leaves the button off, so only open() can switch it on
  // below.
  form.tick();
  form.note_rovik_drawn(1.5, 2.0);  // while hidden, with no tick since
  form.open(QPoint(0, 0));
  EXPECT_TRUE(form.at_rovik_button()->isEnabled());
  form.hide();
}

TEST_F(MapSideWindows, ButtonOneHeldOverSeveralReportsClearsTheMapOnce) {
  Trovik_buttons_form form(devices);
  form.on_button1(true);
  EXPECT_EQ(devices.clears, 0);  // no action chosen
  form.action_combo()->setCurrentIndex(1);
  EXPECT_EQ(gparams().rovik_but1, kRovikButtonClearMap);
  // The first report left the button held. Without this release the four reports below would not
  // count as a new press and nothing would be cleared.
  form.on_button1(false);
  for (int i = 0; i < 4; ++i) form.on_button1(true);
  EXPECT_EQ(devices.clears, 1);
}

TEST_F(MapSideWindows, ForcedSearchListsEachBeaconOnceSortedAndWakesTheTicked) {
  Tpreliminary_search_beacons_form form(devices);
  // Opening sends the first search at once, without waiting for a tick.
  form.open({0, 0});
  EXPECT_EQ(devices.searches, 1);
  form.add_beacon(12, -70, false);
  form.add_beacon(5, -60, false);
  form.add_beacon(7, -80, false);
  // False means the beacon was already listed and its line was updated.
  EXPECT_FALSE(form.add_beacon(7, -55, false));
  ASSERT_EQ(form.list()->count(), 3);
  EXPECT_EQ(form.list()->item(1)->text(), "Beacon n007   RSSI:-55 dBm");
  form.list()->item(0)->setCheckState(Qt::Unchecked);
  // A tick merges the connected beacons into the list: beacon 12 keeps its row but gets the RSSI
  // of -40 and the connected mark.
  devices.connected = {{12, -40, true, true}};
  form.tick();
  EXPECT_EQ(devices.searches, 2);
  EXPECT_EQ(form.list()->item(2)->text(), "Beacon n012   RSSI:-40 dBm  Already connected");
  devices.waking = true;  // no search while a wake-up counts down
  form.tick();
  EXPECT_EQ(devices.searches, 2);
  form.wake_selected();
  // The whole list is handed over, unticked beacons included. The selected flag carries the
  // choice, so the receiver has to look at it.
  ASSERT_EQ(devices.woken.size(), 3u);
  EXPECT_FALSE(devices.woken[0].selected);
  EXPECT_TRUE(devices.woken[1].selected);
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// The map shows the popup over a robot through the window's device actions; while it is
// shown, a second hover leaves it where it is.
TEST_F(MapSideWindows, RobotPopupOpensFromTheMapWindowAndStaysWhileShown) {
  Trobot_shortinf_form popup(devices);
  trobot_map_view view;
  map_window_links links;
  links.robot_info = &popup;
  Tvodudoduz_graph_form form(view, links);
  form.resize(800, 600);
  form.show();
  // Lets the pending show and resize events through before positions on the screen are compared.
  QApplication::processEvents();
  map_device_actions& actions = form.device_actions();
  EXPECT_FALSE(actions.robot_short_info_held());
  actions.show_robot_short_info(9, 50, 60);
  ASSERT_TRUE(popup.isVisible());
  EXPECT_EQ(popup.device_shown(), 9);
  // The popup stands 20 pixels below the hovered point.
  EXPECT_EQ(popup.pos(), form.map_point_to_screen(50, 60) + QPoint(0, 20));
  EXPECT_TRUE(actions.robot_short_info_held());
  // Hiding ends the hold, so the next hover may show the popup for another address.
  popup.hide();
  actions.show_robot_short_info(4, 10, 10);  // no record at 4: shown without a device
  EXPECT_EQ(popup.device_shown(), -1);
}

}  // namespace
}  // namespace vz
