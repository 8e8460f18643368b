// The map window's toolbar cells, tables, channel panel and clock offscreen: presses through
// the toolkit's test events, and the painted picture read back pixel by pixel.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMenu>
#include <QTest>
#include <cstdlib>

#include "base/logs/actions_log.h"
#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "base/strings/string_table.h"
#include "live/curves/track_curves.h"
#include "map/window/map_window.h"
#include "support/qt_app.h"
#include "tests/map/window/offscreen_form.h"

namespace vz {
namespace {

struct spy_item : tdrawitem {
  spy_item() : tdrawitem(nullptr) {}
  int presses = 0;
  void mouse_down(int, int, int, bool& taken) override {
    ++presses;
    taken = false;
  }
  void draw(map_canvas&, int) override {}
};

struct fake_view_links : map_toolbar_links_stand_in {
  std::vector<toolbar_cell> switched;
  std::vector<std::string> sizes{"dot 5 px", "5 cm", "10 cm"};
  int index = 0;
  void view_facts(toolbar_facts& f) override { f.grid_on = true; }
  void switch_cell(toolbar_cell c) override { switched.push_back(c); }
  std::vector<std::string> dot_sizes() override { return sizes; }
  int dot_size_index() override { return index; }
  void select_dot_size(int i) override { index = i; }
};

// Beacons 1 and 2 of the current submap, their distance 1.23 m on a green cell.
struct fake_tables : map_tables_data_stand_in {
  bool current_submap() override { return true; }
  bool device_exists(int32_t a) override { return a == 1 || a == 2; }
  bool distance_table_enabled() override { return true; }
  std::vector<distance_table_row> distance_rows() override {
    return {{1, true, true, false, true, false, false}, {2, true, true, false, true, false, false}};
  }
  distance_cell_info distance_cell(int32_t, int32_t) override {
    distance_cell_info c;
    c.colour = 0x00FF00;
    c.text = "1.23";
    c.has_distance = true;
    return c;
  }
  distance_pair_state select_pair(int32_t, int32_t) override { return {false, true, false}; }
};

struct fake_sensors : sensor_panel_link {
  sensor_device d;
  std::vector<sensor_press_result> applied;
  fake_sensors() {
    d.exists = d.identified = d.settings_read = d.active = true;
    d.address = 9;
    d.normal = {true, false, true, true, false};
  }
  sensor_device selected() override { return d; }
  void apply(const sensor_press_result& r) override {
    applied.push_back(r);
    d = r.after;
  }
};

class MapOverlaysTest : public ::testing::Test {
 protected:
  MapOverlaysTest() {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
    gparams() = global_params();
    view.items.add(&spy);
  }

  void open(const map_window_links& links, int width = 900, int height = 600) {
    form = std::make_unique<Tvodudoduz_graph_form>(view, links);
    form->resize(width, height);
    form->show();
    QApplication::processEvents();
    form->fit_map_image();
    QApplication::processEvents();
  }

  QImage picture() { return form->map_image()->grab().toImage(); }
  QColor at(const QImage& img, int x, int y) { return img.pixelColor(x, y); }
  void press(int x, int y, Qt::MouseButton b = Qt::LeftButton, Qt::KeyboardModifiers m = {}) {
    QTest::mousePress(form->map_image(), b, m, QPoint(x, y));
    QTest::mouseRelease(form->map_image(), b, m, QPoint(x, y));
  }
  QPoint centre(toolbar_cell c) {
    const toolbar_layout l = form->toolbar();
    return {l.left(c) + 30, l.top(c) + 9};
  }
  // A pixel of the cell's fill, clear of its text.
  QColor fill_of(const QImage& img, toolbar_cell c) {
    const toolbar_layout l = form->toolbar();
    return img.pixelColor(l.left(c) + 62, l.top(c) + 3);
  }

  spy_item spy;
  trobot_map_view view;
  std::unique_ptr<Tvodudoduz_graph_form> form;
};

TEST_F(MapOverlaysTest, CellsOfBothLayoutsActAndPaint) {
  fake_view_links toolbar;
  map_window_links links;
  links.toolbar = &toolbar;
  open(links);
  // The plain layout: the track mode cell steps back with the right button, forward with
  // the left; the clock cell switches the clock line.
  gparams().map_track_mode = 0;
  const QPoint track = centre(toolbar_cell::track_mode);
  EXPECT_EQ(track.x(), 81 + 30);
  press(track.x(), track.y(), Qt::RightButton);
  EXPECT_EQ(gparams().map_track_mode, 3);
  press(track.x(), track.y());
  EXPECT_EQ(gparams().map_track_mode, 0);
  const QPoint dots = centre(toolbar_cell::dot_size);
  press(dots.x(), dots.y(), Qt::RightButton);
  EXPECT_EQ(toolbar.index, 2);  // from the first size to the last
  const QPoint grid = centre(toolbar_cell::grid);
  press(grid.x(), grid.y());
  EXPECT_EQ(toolbar.switched, std::vector<toolbar_cell>{toolbar_cell::grid});
  EXPECT_TRUE(form->clock_shown());
  const QPoint clock = centre(toolbar_cell::clock);
  press(clock.x(), clock.y());
  EXPECT_FALSE(form->clock_shown());
  EXPECT_EQ(spy.presses, 0);

  // Painted: the clear map cell's fill, the grid cell green (the links say it is on).
  QImage img = picture();
  EXPECT_EQ(fill_of(img, toolbar_cell::clear_map), QColor(0x00, 0xD2, 0xFF));
  EXPECT_EQ(fill_of(img, toolbar_cell::grid), QColor(0x00, 0x80, 0x00));

  // The advanced layout puts the track mode cell into the third column; no switch: nothing
  // is a cell's and the press reaches the map.
  gparams().view_advanced = true;
  EXPECT_EQ(form->toolbar().left(toolbar_cell::track_mode), 154);
  gparams().view_left_all = false;
  press(track.x(), track.y());
  EXPECT_EQ(spy.presses, 1);
  img = picture();
  EXPECT_NE(fill_of(img, toolbar_cell::clear_map), QColor(0x00, 0xD2, 0xFF));
}

TEST_F(MapOverlaysTest, CurveCellsSwitchTheirSettingsAndTheCurvesFollow) {
  fake_view_links toolbar;
  map_window_links links;
  links.toolbar = &toolbar;
  gparams().view_advanced = true;
  open(links, 900, 700);
  const QPoint rt0 = centre(toolbar_cell::curve_rt0), imu1 = centre(toolbar_cell::curve_imu1),
               us2 = centre(toolbar_cell::curve_us2);
  press(rt0.x(), rt0.y());
  press(imu1.x(), imu1.y());
  press(us2.x(), us2.y());
  EXPECT_TRUE(gparams().cp_show_vl_1);
  EXPECT_TRUE(gparams().cp_show_imu_mid);
  EXPECT_TRUE(toolbar.switched.empty());  // the curve windows are the live data's
  picture();
  EXPECT_TRUE(track_curve_parameters().visible_vl[0]);
  EXPECT_TRUE(track_curve_parameters().visible_imu[1]);
  press(rt0.x(), rt0.y());
  picture();
  EXPECT_FALSE(track_curve_parameters().visible_vl[0]);
}

TEST_F(MapOverlaysTest, PlayerNoticeWhileThePlayerHoldsAMoment) {
  open({});
  const auto notice_shown = [&] {
    picture();
    for (const std::string& t : form->message_texts(false))
      if (t.rfind("Player mode ON  07:08:09.010", 0) == 0) return true;
    return false;
  };
  EXPECT_FALSE(notice_shown());
  track_curve_pick_set(5, 1714979289010);
  EXPECT_TRUE(notice_shown());
  track_curve_pick_clear();
  EXPECT_FALSE(notice_shown());
}

TEST_F(MapOverlaysTest, DistanceTablePaintsPressesAndOpensItsPopup) {
  fake_tables tables;
  map_window_links links;
  links.tables = &tables;
  gparams().mode_distances = 500;  // no page mode: read as the first page
  open(links);
  EXPECT_EQ(form->tables().distance_mode, 0);
  QImage img = picture();
  ASSERT_TRUE(form->tables().distance_shown);
  EXPECT_EQ(form->tables().row_address, (std::vector<int32_t>{0, 1, 2}));
  EXPECT_EQ(form->tables().notice_state, 1);  // both beacons measured: complete
  const cell_rect corner = distance_cell_rect(0, 0, false), data = distance_cell_rect(2, 1, false);
  EXPECT_EQ(at(img, corner.left + 30, corner.top + 18), QColor(0, 0x80, 0));
  EXPECT_EQ(at(img, data.left + 3, data.bottom - 3), QColor(0, 0xFF, 0));
  // The corner: no mobile beacons, one step to hiding them, stored in the settings.
  press(20, 20);
  EXPECT_EQ(gparams().mode_distances, 1000);
  EXPECT_TRUE(form->tables_on_top());
  // A right press on the cell of two beacons prepares the pair's popup.
  press((data.left + data.right) / 2, (data.top + data.bottom) / 2, Qt::RightButton);
  ASSERT_TRUE(form->distance_popup());
  const QList<QAction*> items = form->distance_popup()->actions();
  EXPECT_EQ(items[3]->text().toStdString(), "Don`t use distance");
  form->distance_popup()->close();
  EXPECT_EQ(spy.presses, 0);
  // Collapsed: only the corner, green with its text.
  press(20, 20);
  img = picture();
  EXPECT_EQ(gparams().mode_distances, 1001);
  EXPECT_NE(at(img, data.left + 3, data.bottom - 3), QColor(0, 0xFF, 0));
}

TEST_F(MapOverlaysTest, DistanceTableCornerRightPressChoosesThePage) {
  fake_tables tables;
  map_window_links links;
  links.tables = &tables;
  open(links);
  picture();
  ASSERT_TRUE(form->tables().distance_shown);
  press(20, 20, Qt::RightButton);
  QMenu* menu = form->findChild<QMenu*>("distance_table_mode_popup_menu");
  ASSERT_TRUE(menu);
  EXPECT_TRUE(menu->isVisible());
  menu->close();
  EXPECT_EQ(spy.presses, 0);
  const auto shown = [&] {
    std::vector<std::string> out;
    for (QAction* a : form->build_distance_page_popup()->actions())
      if (a->isVisible()) out.push_back(a->text().toStdString() + (a->isChecked() ? "*" : ""));
    return out;
  };
  form->tables().distance_rows = 25;  // three pages
  form->tables().distance_mode = 1;
  EXPECT_EQ(shown(), (std::vector<std::string>{"Page 1", "Page 2*", "Page 3", "Hide mobile", "Hide all"}));
  form->tables().distance_rows = 300;  // thirty pages: 26 items
  form->tables().distance_mode = kDistanceHideMobile;
  const std::vector<std::string> many = shown();
  ASSERT_EQ(many.size(), 28u);
  EXPECT_EQ(many[25], "Page 26");
  EXPECT_EQ(many[26], "Hide mobile*");
  // A page item: the page is stored in the settings.
  form->build_distance_page_popup()->actions()[4]->trigger();
  EXPECT_EQ(form->tables().distance_mode, 4);
  EXPECT_EQ(gparams().mode_distances, 4);
  form->build_distance_page_popup()->actions()[27]->trigger();
  EXPECT_EQ(gparams().mode_distances, kDistanceCollapsed);
}

TEST_F(MapOverlaysTest, ChannelPanelSwitchesGoToTheDevice) {
  actions_log_suspension quiet;
  fake_sensors sensors;
  map_window_links links;
  links.sensors = &sensors;
  open(links, 1400);  // wide enough that the clock line stays clear of the panel
  QImage img = picture();
  ASSERT_TRUE(form->sensors_drawn());
  const panel_geometry g{form->map_image()->width(), 4};
  const cell_rect normal0 = g.cell(0, 1), normal1 = g.cell(1, 1);
  EXPECT_EQ(at(img, normal0.left + 3, normal0.top + 3), QColor(0, 0x80, 0));
  EXPECT_EQ(at(img, normal1.left + 3, normal1.top + 3), QColor(0xC0, 0xC0, 0xC0));
  press(normal1.left + 10, normal1.top + 10);
  ASSERT_EQ(sensors.applied.size(), 1u);
  EXPECT_TRUE(sensors.d.normal[1]);
  EXPECT_EQ(sensors.applied[0].countdown_ticks, 10);
  EXPECT_EQ(spy.presses, 0);
  // The hide cell folds the panel and the press goes on to the map.
  const cell_rect hide = g.cell(4, 0);
  press(hide.left + 10, hide.top + 10);
  EXPECT_TRUE(gparams().hide_sensors);
  EXPECT_EQ(spy.presses, 1);
  picture();
  EXPECT_FALSE(form->sensors_drawn());
}

struct fake_overlays : status_overlay_source_stand_in {
  bool awake = true;
  bool selected_awake() override { return awake; }
  bool rate_cell_allowed() override { return true; }
  bool device_alarm_of_selected(device_alarm_facts& f) override {
    f.request_address = 7;
    f.sleeping = true;
    return true;
  }
};

TEST_F(MapOverlaysTest, DiagnosticValuesRateCellAndAlarm) {
  fake_overlays overlays;
  map_window_links links;
  links.overlays = &overlays;
  gparams().view_advanced = true;
  open(links, 1000, 700);
  const auto green_pixels = [&](const QImage& img, QRect r) {
    int n = 0;
    for (int x = r.left(); x <= r.right(); ++x)
      for (int y = r.top(); y <= r.bottom(); ++y) n += img.pixelColor(x, y) == QColor(0, 0x80, 0);
    return n;
  };
  const int h = form->map_image()->height();
  const QRect diag(0, h - 140, form->map_image()->width(), 70);
  // Only the administrator sees the values, for ten half seconds.
  set_interface_mode_value(2);
  form->set_diag_values(812, 40, 3);
  EXPECT_GT(green_pixels(picture(), diag), 20);
  for (int i = 0; i < 10; ++i) form->timer_500ms_tick();
  EXPECT_EQ(green_pixels(picture(), diag), 0);
  form->set_diag_values(812, 40, 3);
  set_interface_mode_value(0);
  EXPECT_EQ(green_pixels(picture(), diag), 0);
  // The rate cell sits under the player cell and flips its colour with every value.
  QImage img = picture();
  const QRect rate = form->rate_cell_rect();
  EXPECT_EQ(rate.top(), form->toolbar().top(toolbar_cell::player) + 25);
  EXPECT_EQ(img.pixelColor(rate.left() + 2, rate.top() + 2), QColor(0, 0, 0xFF));
  form->set_rovik_rate_info(12);
  img = picture();
  EXPECT_EQ(img.pixelColor(rate.left() + 2, rate.top() + 2), QColor(0, 0x80, 0));
  // The sleeping selected device's alarm line, blue, above the bottom bars.
  const int base = overlay_base_y(h, false, 0, false);
  int blue = 0;
  for (int x = 0; x < form->map_image()->width(); ++x)
    for (int y = base - 8; y < base + 20; ++y) blue += img.pixelColor(x, y) == QColor(0, 0, 0xFF);
  EXPECT_GT(blue, 20);
}

TEST_F(MapOverlaysTest, ClockLineSitsAtTheTopCentre) {
  open({});
  QImage img = picture();
  const QRect box = form->clock_box();
  ASSERT_FALSE(box.isEmpty());
  EXPECT_NEAR(box.center().x(), form->map_image()->width() / 2, 1);
  EXPECT_EQ(box.top(), 6);
  // Without a modem clock the line says so in grey on the map's background.
  int grey = 0;
  for (int x = box.left(); x <= box.right(); ++x)
    for (int y = box.top(); y <= box.bottom(); ++y) grey += at(img, x, y) == QColor(0x80, 0x80, 0x80);
  EXPECT_GT(grey, 20);
  // The clock's own repaint touches only its line.
  form->map_image()->update(box);
  QApplication::processEvents();
}

// A modem clock the test sets.
struct settable_clock : status_overlay_source_stand_in {
  clock_facts facts;
  clock_facts clock() override { return facts; }
};

// The 100 ms beat redraws the clock only when its line reads differently: a clock standing
// still (no modem, a held player) costs no paint at rest, a running one is redrawn each time.
TEST_F(MapOverlaysTest, TheClockIsRedrawnOnlyWhenItsLineChanges) {
  settable_clock clock;
  map_window_links links;
  links.overlays = &clock;
  open(links);
  picture();
  QApplication::processEvents();
  maptest::paint_counter counter;
  form->map_image()->installEventFilter(&counter);
  const struct {
    const char* what;
    int64_t modem_ms;
    bool paints;
  } beats[] = {
      {"no modem time", 0, false},
      {"still no modem time", 0, false},
      {"the modem clock arrives", 1700000000123, true},
      {"the same moment again", 1700000000123, false},
      {"the clock runs on", 1700000000223, true},
      {"the modem clock is lost", 0, true},
  };
  for (const auto& beat : beats) {
    clock.facts.modem_ms = beat.modem_ms;
    counter.paints = 0;
    form->timer_100ms_tick();
    QApplication::processEvents();
    EXPECT_EQ(counter.paints > 0, beat.paints) << beat.what;
  }
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

// Three beacons of the current submap and two mobile beacons, one of them asleep; the pair
// 1-3 has no distance yet.
struct network_tables : map_tables_data_stand_in {
  bool current_submap() override { return true; }
  bool distance_table_enabled() override { return true; }
  bool device0_streams_positions() override { return true; }
  std::vector<distance_table_row> distance_rows() override {
    return {{1, true, true, false, true, false, false},
            {2, true, true, false, true, false, false},
            {3, true, true, false, true, false, false},
            {101, true, true, true, false, false, false},
            {102, true, true, true, false, true, false}};
  }
  distance_cell_info distance_cell(int32_t a, int32_t b) override {
    distance_cell_info c;
    if ((a == 1 && b == 3) || (a == 3 && b == 1) || a == b) return c;
    c.has_distance = true;
    c.colour = a > 100 || b > 100 ? 0x80FFFF : 0x80FF80;
    c.text = std::to_string((a * 7 + b * 3) % 9 + 1) + "." + std::to_string((a + b) % 90 + 10);
    return c;
  }
};

TEST_F(MapOverlaysTest, PictureOfTheOverlays) {
  fake_view_links toolbar;
  network_tables tables;
  fake_sensors sensors;
  sensors.d.five_channels = sensors.d.new_gen = sensors.d.role_switchable = true;
  map_window_links links;
  links.toolbar = &toolbar;
  links.tables = &tables;
  links.sensors = &sensors;
  gparams().view_advanced = true;
  gparams().cp_show_vl_1 = true;
  open(links, 1100, 780);
  const QImage img = picture();
  EXPECT_TRUE(form->tables().distance_shown);
  EXPECT_EQ(form->tables().notice_state, 2);  // the pair 1-3 is missing
  EXPECT_EQ(form->tables().row_address, (std::vector<int32_t>{0, 1, 2, 3, 101, 102}));
  EXPECT_TRUE(form->sensors_drawn());
  if (const char* root = std::getenv("VZ_SAVE_PICTURES"))
    img.save(QString(root) + "/docs/map_overlays.png", "PNG");
}

}  // namespace
}  // namespace vz
