// On a 1366 x 768 screen the main window with the map docked in it fits the screen: its
// status bar (the port state, the port menu, the notices) stands above the screen's edge.
#include <QAction>
#include <QCheckBox>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextDocument>
#include <QToolButton>
#include <QApplication>
#include <QComboBox>
#include <QMainWindow>
#include <QPushButton>
#include <QScreen>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "app/widgets/device_bar_widget.h"
#include "base/util/program_folder.h"
#include "journeys/journey.h"
#include "journeys/panel_edit.h"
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
      // Nor does the panel's scrolled view cut the button off at its right edge.
      EXPECT_EQ(b->visibleRegion().boundingRect().width(), b->width())
          << "\"" << b->text().toStdString() << "\" shows " << b->visibleRegion().boundingRect().width() << " of its "
          << b->width() << " px; the panel is " << left->width() << " px wide";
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

namespace {

// A script that docks, floats or switches the Ctrl emulation leaves the parameter panel's
// lower rows where they line up: floating, the rows keep their own places; docked, the
// Default row stands level with the modem's button of the map window's device bar. The
// map file buttons end that bar, their captions whole.
TEST(journey, a_scripted_dock_lines_the_panels_lower_rows_up_with_the_device_bar) {
  journey::run_options o;
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    vz::Tvodudoduz_symb_form* panel = journey::parameter_panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_NE(d.device_bar(), nullptr);
    QWidget* bar = panel->lower_bar();
    const std::string result = vz::program_file("_kv_cmd_result.txt");
    const struct {
      const char* command;
      bool docked;
    } cases[] = {{"uidock off", false}, {"uidock on", true}, {"uictrl on", true}, {"uictrl off", true}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.command);
      std::remove(result.c_str());
      std::ofstream(vz::program_file("_kv_cmd.txt"), std::ios::binary) << c.command << "\r\n";
      ASSERT_TRUE(d.wait_until([&] { return testsupport::read_file(result).find("OK uid") != std::string::npos ||
                                            testsupport::read_file(result).find("OK uic") != std::string::npos; },
                               10000))
          << testsupport::read_file(result);
      ASSERT_EQ(panel->docked(), c.docked);
      EXPECT_EQ(bar->height(), 82);
      int base = 32;
      if (c.docked) {
        // The modem's button, in the lower bar's own coordinates; too high (or too low for
        // the bar to hold the Dock row below), the rows keep their own places.
        const int modem = bar->mapFromGlobal(d.device_bar()->mapToGlobal(vz::device_bar_widget::kModemButtonAt)).y();
        if (modem >= 25 && modem + 25 + 18 <= bar->height()) base = modem;
      }
      EXPECT_EQ(panel->default_button()->y(), base);
      EXPECT_EQ(panel->dock_button()->y(), base + 25);
      EXPECT_EQ(panel->upload_via_radio_check()->y(), base - 25);
    }
    // With VZ_JOURNEY_PICTURES naming a folder, the main window is kept there as it stands.
    if (const char* pictures = std::getenv("VZ_JOURNEY_PICTURES"))
      d.main()->grab().save(QString(pictures) + "/device_bar_and_panel_rows.png");
    QWidget* right_end = d.map_window()->findChild<QWidget*>("gdb_panel_rightdown");
    ASSERT_NE(right_end, nullptr);
    for (const char* name : {"save_map_button", "load_map_button", "erase_map_button"}) {
      auto* b = d.map_window()->findChild<QPushButton*>(name);
      ASSERT_NE(b, nullptr) << name;
      EXPECT_EQ(b->parentWidget(), right_end) << name;
      EXPECT_TRUE(b->isVisible()) << name;
      EXPECT_GE(b->width(), b->fontMetrics().horizontalAdvance(b->text()) + 4)
          << "\"" << b->text().toStdString() << "\" is cut in a button " << b->width() << " px wide";
    }
    // The load mode takes the cell under "Load map", clear of the buttons around it.
    auto* mode = d.map_window()->findChild<QComboBox*>("load_map_option_combo");
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->parentWidget(), right_end);
    EXPECT_TRUE(mode->isVisible());
    for (const char* name : {"save_map_button", "load_map_button", "erase_map_button"})
      EXPECT_FALSE(mode->geometry().intersects(d.map_window()->findChild<QPushButton*>(name)->geometry())) << name;
    EXPECT_TRUE(right_end->rect().contains(mode->geometry())) << "the load mode is cut by its panel";
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

// The main window as the run script starts it (its network: a modem, four beacons, two
// mobile beacons): the map file's cells, with the load mode, end the device bar on its
// right; the left panel, above the floors' boxes, holds none of them. With
// VZ_JOURNEY_PICTURES naming a folder, the window is kept there as main_window.png.
TEST(journey, the_main_window_on_the_run_scripts_network_ends_its_device_bar_with_the_map_file_cells) {
  journey::run_options o;
  o.devsim_args = {"--type", "48", "--fw", "8.66.0", "--device", "3:56:8.66.0", "--device", "4:56:8.66.0",
                   "--device", "5:56:8.66.0", "--device", "6:56:8.66.0", "--device", "7:57:8.66.0",
                   "--device", "8:57:8.66.0", "--baud", "115200"};
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    ASSERT_TRUE(d.wait_until([&] { return d.status_text(0).startsWith("Connected"); }, 60000));
    for (int address : {3, 4, 5, 6, 7, 8})
      EXPECT_TRUE(d.wait_until([&] { return d.device_ready(address) && !d.device_button(address).isNull(); }, 60000))
          << "device " << address << " has no button";
    QWidget* map = d.map_window();
    QWidget* bar = map->findChild<QWidget*>("device_select_panel");
    QWidget* right_end = map->findChild<QWidget*>("gdb_panel_rightdown");
    QWidget* left = map->findChild<QWidget*>("reserved_panel");
    ASSERT_TRUE(bar && right_end && left);
    const QRect bar_on_screen(bar->mapToGlobal(QPoint(0, 0)), bar->size());
    const QRect end_on_screen(right_end->mapToGlobal(QPoint(0, 0)), right_end->size());
    EXPECT_TRUE(bar_on_screen.contains(end_on_screen));
    EXPECT_LE(bar_on_screen.right() - end_on_screen.right(), 10) << "the map file cells do not end the bar";
    for (const char* name : {"save_map_button", "load_map_button", "erase_map_button", "load_map_option_combo"}) {
      auto* w = map->findChild<QWidget*>(name);
      ASSERT_NE(w, nullptr) << name;
      EXPECT_TRUE(right_end->isAncestorOf(w)) << name;
      EXPECT_FALSE(left->isAncestorOf(w)) << name;
      EXPECT_TRUE(w->isVisible()) << name;
    }
    d.run_for(2000);
    if (const char* pictures = std::getenv("VZ_JOURNEY_PICTURES"))
      d.main()->grab().save(QString(pictures) + "/main_window.png");
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace

namespace {

// The small windows the Help and Settings menus open show what they hold whole on this
// screen: the hot keys window every line without scrolling, the rovik buttons window its
// title in its title bar.
TEST(journey, the_hot_keys_and_rovik_buttons_windows_show_their_texts_whole) {
  journey::run_options o;
  const int rc = journey::run_program_with(o, [&](journey::driver& d) {
    const QRect screen = QApplication::primaryScreen()->availableGeometry();
    const struct {
      const char* item;
      const char* window;
      const char* picture;
    } cases[] = {{"Hot keys", "Hot keys", "hot_keys.png"},
                 {"Rovik buttons actions", "rovik_buttons_form", "rovik_buttons.png"}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.item);
      QAction* item = d.menu_item(c.item);
      ASSERT_NE(item, nullptr);
      d.click_menu_item(item);
      QWidget* w = nullptr;
      ASSERT_TRUE(d.wait_until([&] { return (w = d.window(c.window)) != nullptr; }, 15000)) << "did not open";
      d.run_for(200);
      EXPECT_TRUE(screen.contains(w->frameGeometry()));
      if (const char* pictures = std::getenv("VZ_JOURNEY_PICTURES"))
        w->grab().save(QString(pictures) + "/" + c.picture);
      if (auto* memo = w->findChild<QPlainTextEdit*>()) {
        const QFontMetrics fm(memo->font());
        int lines = 0;
        for (QTextBlock b = memo->document()->begin(); b.isValid(); b = b.next(), ++lines)
          EXPECT_LE(fm.horizontalAdvance(b.text()), memo->viewport()->width()) << "cut: " << b.text().toStdString();
        EXPECT_GE(lines, 8);
        EXPECT_GE(memo->viewport()->height(), lines * fm.lineSpacing()) << "the lines scroll";
      } else {
        EXPECT_GE(w->width(), w->fontMetrics().horizontalAdvance(w->windowTitle()) + 100)
            << "\"" << w->windowTitle().toStdString() << "\" is cut in a window " << w->width() << " px wide";
      }
      w->close();
    }
  });
  EXPECT_EQ(rc, 0);
}

}  // namespace
