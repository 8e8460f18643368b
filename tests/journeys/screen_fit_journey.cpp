// On a 1366 x 768 screen the main window with the map docked in it fits the screen: its
// status bar (the port state, the port menu, the notices) stands above the screen's edge.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

#include "journeys/journey.h"
#include "map/window/map_window.h"

namespace {

// The widget tree under `w` with each widget's height floor, for the message when a
// window asks for more than the screen.
void dump_minimum_heights(QWidget* w, int depth, std::string& out) {
  if (depth > 8 || !w->isVisible()) return;
  const int h = std::max(w->minimumSizeHint().height(), w->minimumHeight());
  if (h < 200) return;
  out += std::string(depth * 2, ' ') + w->metaObject()->className() + " " + w->objectName().toStdString() + " " +
         std::to_string(h) + "\n";
  for (QObject* c : w->children())
    if (auto* cw = qobject_cast<QWidget*>(c); cw && !cw->isWindow()) dump_minimum_heights(cw, depth + 1, out);
}

void expect_fits(QWidget* w, const QRect& screen) {
  ASSERT_NE(w, nullptr);
  std::string tree;
  dump_minimum_heights(w, 0, tree);
  const QSize least = w->minimumSizeHint().expandedTo(w->minimumSize());
  EXPECT_LE(least.height(), screen.height()) << tree;
  EXPECT_LE(least.width(), screen.width());
  EXPECT_TRUE(screen.contains(w->frameGeometry()))
      << w->objectName().toStdString() << " frame " << w->frameGeometry().x() << "," << w->frameGeometry().y() << " "
      << w->frameGeometry().width() << "x" << w->frameGeometry().height() << "\n"
      << tree;
}

TEST(journey, the_main_window_with_the_map_docked_fits_a_1366_by_768_screen) {
  journey::run_options o;
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.height(), 768);
    QMainWindow* main = d.main();
    ASSERT_NE(d.map_window(), nullptr);
    EXPECT_TRUE(main->isAncestorOf(d.map_window()));
    QApplication::processEvents();
    expect_fits(main, screen);
    // The map window's left panel scrolls on this screen: its buttons still show their
    // captions whole beside the scroll bar.
    QWidget* left = d.map_window()->findChild<QWidget*>("reserved_panel");
    ASSERT_NE(left, nullptr);
    int buttons = 0;
    for (QPushButton* b : left->findChildren<QPushButton*>()) {
      if (!b->isVisibleTo(left) || b->text().isEmpty() || b->isFlat()) continue;
      ++buttons;
      EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 8)
          << "\"" << b->text().toStdString() << "\" is cut in a button " << b->width() << " px wide";
    }
    EXPECT_GT(buttons, 3);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

// The robot control window opened from its menu item, with every piece the program puts in
// it (program buttons, motion and extra buttons, speed, PID and power panels), fits too.
TEST(journey, the_robot_control_window_opened_from_its_menu_fits_a_1366_by_768_screen) {
  journey::run_options o;
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    QAction* item = d.menu_item("Robot control panel");
    ASSERT_NE(item, nullptr);
    d.click_menu_item(item);
    QWidget* robot = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (robot = d.window("Trobot_odo_form")) != nullptr; }, 15000))
        << "the robot control window did not open";
    d.run_for(300);
    expect_fits(robot, screen);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

// The battery test window, whose 25 rows alone are taller than the screen leaves it, fits
// too: its rows scroll. Its menu item shows in the admin mode only; Shift+A on the map opens it.
TEST(journey, the_battery_test_window_opened_by_its_key_fits_a_1366_by_768_screen) {
  journey::run_options o;
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    ASSERT_NE(d.map_image(), nullptr);
    journey::activate_for_click(d.map_image());
    d.key(d.map_image(), Qt::Key_A, Qt::ShiftModifier);
    QWidget* battery = nullptr;
    ASSERT_TRUE(d.wait_until([&] { return (battery = d.window("Battery test")) != nullptr; }, 15000))
        << "the battery test window did not open";
    d.run_for(300);
    expect_fits(battery, screen);
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
