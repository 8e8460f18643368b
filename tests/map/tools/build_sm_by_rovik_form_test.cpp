// The automatic submap build window offscreen, driven by clicks and keys: opening sets up
// the points and the height rows, a point records the distances the distance table hears
// while the window is shown and completes with one full series, the table lists its
// means, the operator picks the mobile beacon from the caption's menu, and a calculation
// writes the beacons it can place, names the ones it cannot and marks its button.
#include "map/tools/build_sm_by_rovik_form.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <cmath>
#include <map>

#include "base/strings/string_table.h"
#include "map/data/range_matrix.h"
#include "support/qt_app.h"

namespace vz {
namespace {

constexpr int32_t kRovik = 7, kOtherRovik = 9;
constexpr double kRovikHeight = 1.0;
constexpr double kToday = 46000.5;

struct form_links : auto_build_links_stand_in {
  std::map<int32_t, tvector_3d> beacons = {{2, {0, 0, 3.0}}, {3, {10, 0, 3.0}}, {4, {5, 8, 3.0}}, {5, {50, 50, 3.0}}};
  std::vector<int32_t> roviks = {kOtherRovik, kRovik};
  std::vector<bool> height_switches;
  int param_reads = 0;
  std::vector<std::pair<int32_t, tvector_3d>> applied;
  double now = kToday;

  std::vector<int32_t> awake_roviks() override { return roviks; }
  std::vector<auto_build_beacon_input> awake_beacons() override {
    std::vector<auto_build_beacon_input> out;
    for (const auto& [a, p] : beacons) out.push_back({a, p.z});
    return out;
  }
  std::optional<double> device_height(int32_t a) override {
    if (a == kRovik || a == kOtherRovik) return kRovikHeight;
    return std::nullopt;
  }
  void switch_height_rows(bool shown) override { height_switches.push_back(shown); }
  void read_beacon_params() override { ++param_reads; }
  void apply_location(int32_t a, double x, double y, double z) override { applied.push_back({a, {x, y, z}}); }
  double now_days() override { return now; }
};

// The distance table's device checks: every address is an awake device, 7 and 9 mobile.
struct awake_devices : range_matrix_devices {
  range_device_info device_info(uint8_t a, bool) override {
    range_device_info i;
    i.found = i.active = true;
    i.is_rovik = a == kRovik || a == kOtherRovik;
    return i;
  }
  float filter_distance(float d, uint8_t, uint8_t, int32_t) override { return d; }
  double now_days() override { return kToday; }
};

class build_sm_by_rovik_form_test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (string_entry_count() == 0) build_string_table();
    form.set_links(&links);
    main_range_matrix().set_devices(&devices);
  }
  void TearDown() override {
    form.close();
    main_range_matrix().set_devices(nullptr);
  }

  QToolButton* lock(int n) { return form.findChild<QToolButton*>(QString("p%1_lock").arg(n)); }
  QLineEdit* edit(int n, char axis) { return form.findChild<QLineEdit*>(QString("p%1_%2_edit").arg(n).arg(axis)); }
  QLabel* caption(int n) { return form.findChild<QLabel*>(QString("p%1_caption").arg(n)); }
  QPushButton* calculate_button() { return form.findChild<QPushButton*>("calibrate_location_button"); }
  QTableWidget* grid() { return form.findChild<QTableWidget*>("point_distances_grid"); }
  QLabel* grid_label() { return form.findChild<QLabel*>("point_distances_label"); }

  // Types the point's coordinates as the operator does, Enter after each.
  void type_point(int n, double x, double y) {
    for (auto [axis, value] : {std::pair{'x', x}, std::pair{'y', y}}) {
      QLineEdit* e = edit(n, axis);
      e->setFocus();
      e->selectAll();
      QTest::keyClicks(e, QString::number(value));
      QTest::keyClick(e, Qt::Key_Return);
    }
  }
  // One devices-coordinates pack from the mobile beacon at (x, y) to every beacon.
  void pack_from(int32_t rovik, double x, double y, double jitter = 0) {
    std::vector<range_pack_record> records;
    for (const auto& [a, p] : links.beacons) {
      const double d = std::sqrt((p.x - x) * (p.x - x) + (p.y - y) * (p.y - y) +
                                 (p.z - kRovikHeight) * (p.z - kRovikHeight));
      records.push_back({.rx = uint8_t(rovik), .tx = uint8_t(a), .distance_mm = float((d + jitter) * 1000)});
    }
    main_range_matrix().store_coordinates_pack(records, false, 0);
  }
  // A whole recording at point n: typed, started, fed 20 packs.
  void record_point(int n, double x, double y) {
    type_point(n, x, y);
    QTest::mouseClick(lock(n), Qt::LeftButton);
    for (int i = 0; i < kAutoBuildSamples; ++i) pack_from(kRovik, x, y, 0.01 * ((i % 5) - 2));
  }
  std::vector<std::string> grid_rows() {
    std::vector<std::string> out;
    for (int r = 0; r < grid()->rowCount(); ++r)
      out.push_back(grid()->item(r, 0)->text().toStdString() + " " + grid()->item(r, 1)->text().toStdString());
    return out;
  }

  QApplication& app = testsupport::qt_app();
  form_links links;
  awake_devices devices;
  Tbuild_sm_by_rovik_form form;
};

TEST_F(build_sm_by_rovik_form_test, opening_sets_up_points_height_rows_and_reads_and_closing_undoes_the_rows) {
  EXPECT_FALSE(form.points_made());
  form.open_window();
  ASSERT_TRUE(form.points_made());
  EXPECT_EQ(form.windowTitle(), "Auto build map");
  EXPECT_TRUE(form.isVisible());
  for (int n = 1; n <= kAutoBuildPoints; ++n) {
    ASSERT_TRUE(lock(n) && edit(n, 'x') && edit(n, 'y') && caption(n)) << n;
    EXPECT_EQ(lock(n)->text(), "save");
  }
  EXPECT_EQ(caption(1)->text(), "Point A: n7") << "the last awake mobile beacon";
  EXPECT_EQ(caption(2)->text(), "Point B");
  EXPECT_EQ(caption(10)->text(), "Point J");
  EXPECT_FALSE(grid()->isVisible());
  EXPECT_FALSE(grid_label()->isVisible());
  EXPECT_EQ(links.height_switches, std::vector<bool>{true});
  EXPECT_EQ(links.param_reads, 1);

  form.close();
  EXPECT_EQ(links.height_switches, (std::vector<bool>{true, false}));
  // Reopening keeps the points and what the operator set.
  form.set_rovik(1, kOtherRovik);
  form.open_window();
  EXPECT_EQ(caption(2)->text(), "Point B: n9");
  EXPECT_EQ(caption(1)->text(), "Point A: n7");
}

TEST_F(build_sm_by_rovik_form_test, a_point_records_while_shown_and_completes_with_one_full_series) {
  form.open_window();
  QApplication::setActiveWindow(&form);
  type_point(1, 2.5, 1.5);
  QTest::mouseClick(lock(1), Qt::LeftButton);
  EXPECT_EQ(lock(1)->text(), "save:20");
  EXPECT_TRUE(edit(1, 'x')->isReadOnly());
  EXPECT_TRUE(grid_label()->isVisible()) << "the clicked point is the one shown";
  EXPECT_EQ(grid_label()->text(), "Distances for point A");
  EXPECT_EQ(grid()->rowCount(), 0);

  // Another mobile beacon's packs and a hidden window's packs count for nothing.
  pack_from(kOtherRovik, 2.5, 1.5);
  form.hide();
  pack_from(kRovik, 2.5, 1.5);
  form.show();
  EXPECT_TRUE(form.points()[0].entries.empty());

  for (int i = 0; i < 12; ++i) pack_from(kRovik, 2.5, 1.5);
  form.timer_tick();
  EXPECT_EQ(lock(1)->text(), "save:8");
  for (int i = 0; i < 8; ++i) pack_from(kRovik, 2.5, 1.5);
  EXPECT_EQ(form.points()[0].state, tauto_build_submap_point::kComplete);
  form.timer_tick();
  EXPECT_EQ(lock(1)->text(), "saved");
  EXPECT_EQ(grid_rows(), (std::vector<std::string>{"2 3.536", "3 7.906", "4 7.246", "5 67.915"}));

  // Focus on another point's editor shows that point's (empty) table.
  edit(3, 'x')->setFocus();
  QApplication::processEvents();
  ASSERT_EQ(QApplication::focusWidget(), edit(3, 'x'));
  EXPECT_EQ(grid_label()->text(), "Distances for point C");
  EXPECT_EQ(grid()->rowCount(), 0);

  // Back to idle: the results stay; a new start empties them, also in the table shown.
  QTest::mouseClick(lock(1), Qt::LeftButton);
  EXPECT_EQ(lock(1)->text(), "save");
  EXPECT_FALSE(edit(1, 'x')->isReadOnly());
  EXPECT_EQ(grid_rows().size(), 4u);
  QTest::mouseClick(lock(1), Qt::LeftButton);
  EXPECT_EQ(grid()->rowCount(), 0);
  EXPECT_TRUE(form.points()[0].entries.empty());
}

TEST_F(build_sm_by_rovik_form_test, the_caption_offers_the_awake_mobile_beacons) {
  form.open_window();
  QTest::mouseClick(caption(4), Qt::LeftButton);
  QMenu* menu = form.rovik_popup();
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[0]->text(), "Rovik n9");
  EXPECT_EQ(menu->actions()[1]->text(), "Rovik n7");
  menu->actions()[0]->trigger();
  menu->hide();
  EXPECT_EQ(caption(4)->text(), "Point D: n9");
  EXPECT_EQ(form.points()[3].rovik, kOtherRovik);

  // Nothing awake: no menu, the point keeps its mobile beacon.
  links.roviks.clear();
  QTest::mouseClick(caption(4), Qt::LeftButton);
  EXPECT_TRUE(menu->actions().isEmpty());
  EXPECT_EQ(caption(4)->text(), "Point D: n9");
}

TEST_F(build_sm_by_rovik_form_test, calculating_writes_the_placed_beacons_and_names_the_others) {
  links.beacons.erase(5);
  form.open_window();
  // Point B starts without a mobile beacon and takes the default one when started.
  record_point(1, 1.0, 1.0);
  record_point(2, 9.0, 2.0);
  record_point(3, 4.0, 6.0);
  EXPECT_EQ(form.points()[1].rovik, kRovik);
  links.beacons[6] = {3, 3, 2.5};  // awake but never heard

  const QImage before = calculate_button()->grab().toImage();
  QTest::mouseClick(calculate_button(), Qt::LeftButton);
  ASSERT_EQ(links.applied.size(), 3u);
  const std::map<int32_t, tvector_3d> truth = {{2, {0, 0, 3}}, {3, {10, 0, 3}}, {4, {5, 8, 3}}};
  for (const auto& [a, p] : links.applied) {
    SCOPED_TRACE(a);
    EXPECT_NEAR(p.x, truth.at(a).x, 0.02);
    EXPECT_NEAR(p.y, truth.at(a).y, 0.02);
    EXPECT_DOUBLE_EQ(p.z, 3.0);
  }
  EXPECT_EQ(form.message_text(), "Beacon n6 failed. At least 3 distances should be measured");
  EXPECT_TRUE(form.calculated());
  const QImage after = calculate_button()->grab().toImage();
  EXPECT_EQ(after.pixelColor(5, after.height() / 2), QColor(0, 255, 0));
  EXPECT_NE(before.pixelColor(5, before.height() / 2), QColor(0, 255, 0));

  // The message goes after its 5 seconds; reopening clears the mark.
  links.now = kToday + 4.0 / 86400;
  form.timer_tick();
  EXPECT_FALSE(form.message_text().empty());
  links.now = kToday + 6.0 / 86400;
  form.timer_tick();
  EXPECT_TRUE(form.message_text().empty());
  form.close();
  form.open_window();
  EXPECT_FALSE(form.calculated());
}

TEST_F(build_sm_by_rovik_form_test, a_missing_mobile_beacon_writes_nothing) {
  form.open_window();
  record_point(1, 1.0, 1.0);
  record_point(2, 9.0, 2.0);
  form.set_rovik(2, 11);  // point C's mobile beacon has left the list
  record_point(3, 4.0, 6.0);
  for (int i = 0; i < kAutoBuildSamples; ++i) pack_from(11, 4.0, 6.0);
  QTest::mouseClick(calculate_button(), Qt::LeftButton);
  EXPECT_EQ(form.message_text(), "Rovik not found: n11");
  EXPECT_TRUE(links.applied.empty());
  EXPECT_FALSE(form.calculated());
}

}  // namespace
}  // namespace vz
