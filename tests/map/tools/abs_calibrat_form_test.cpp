// The absolute calibration window offscreen, driven by keys and clicks: the real X and Y
// typed into a point's row, the lock that makes them read-only and freezes the measured
// labels, the caption's popup of awake mobile beacons, calibrate with too few points, the
// green mark of a written calibration and the save dialog's file.
#include "map/tools/abs_calibrat_form.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>

#include <fstream>

#include "base/settings/global_params.h"
#include "base/strings/string_table.h"
#include "map/files/abs_calibration.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

struct form_links : abs_calibrat_form_links_stand_in {
  std::optional<std::string> save;
  std::vector<std::string> asked;
  std::string folder;
  std::optional<std::string> choose_save_file(const std::string& f, const std::string& proposed) override {
    asked.push_back(f + " " + proposed);
    return save;
  }
  std::string calibration_folder() override { return folder; }
};

struct devices : calibration_links_stand_in {
  std::vector<int32_t> awake{12, 14};
  std::vector<int32_t> sent;
  bool device_exists(int32_t a) override { return a == 12 || a == 14; }
  int32_t sliding_window(int32_t) override { return 1; }
  bool send_calibration(int32_t a, const tcoord_cal_array&) override {
    sent.push_back(a);
    return true;
  }
  bool send_calibration_to_modem(const tcoord_cal_array&) override {
    sent.push_back(-1);
    return true;
  }
  std::vector<int32_t> awake_roviks() override { return awake; }
};

class abs_calibrat_form_test : public ::testing::Test {
 protected:
  void SetUp() override {
    if (string_entry_count() == 0) build_string_table();
    cal.set_links(&devs);
    links.folder = folder.path();
    form.set_links(&links);
  }
  void TearDown() override { form.close(); }
  void type(QLineEdit* edit, const char* text) {
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
    QTest::keyClick(edit, Qt::Key_Return);
  }
  QPushButton* push(const char* name) { return form.findChild<QPushButton*>(name); }

  QApplication& app = testsupport::qt_app();  // before the window
  testsupport::temp_folder folder;
  devices devs;
  tabs_calibration cal;
  form_links links;
  Tabs_calibrat_form form{cal};
};

TEST_F(abs_calibrat_form_test, typed_points_locks_and_the_calibrate_button) {
  form.open_window({10, 20}, "screen");
  EXPECT_EQ(form.pos(), QPoint(18, 139));
  EXPECT_TRUE(cal.shown);
  EXPECT_EQ(form.row(0).caption->text(), "Point A") << "two awake mobile beacons: A is left free";

  type(form.row(0).x_edit, "1.5");
  type(form.row(0).y_edit, "-2,25");
  EXPECT_TRUE(cal.points[0].used);
  EXPECT_DOUBLE_EQ(cal.points[0].real_x, 1.5);
  EXPECT_DOUBLE_EQ(cal.points[0].real_y, -2.25);

  QTest::mouseClick(form.calibrate_button(), Qt::LeftButton);
  EXPECT_EQ(form.message_text(), "Two or more points needed for calibration");
  EXPECT_TRUE(devs.sent.empty());

  // The caption's popup lists the awake mobile beacons; choosing one gives it to the point.
  QMenu* menu = form.rovik_popup(0);
  ASSERT_NE(menu, nullptr);
  ASSERT_EQ(menu->actions().size(), 2);
  EXPECT_EQ(menu->actions()[1]->text(), "Rovik n14");
  menu->actions()[1]->trigger();
  EXPECT_EQ(form.row(0).caption->text(), "Point A: n14");
  EXPECT_EQ(devs.sent, (std::vector<int32_t>{14, -1}));

  cal.add_position_sample(14, 1.75f, -2, 0);
  form.timer_tick();
  EXPECT_EQ(form.row(0).measured_x->text(), "1.750");
  QTest::mouseClick(form.row(0).lock, Qt::LeftButton);
  EXPECT_EQ(form.row(0).lock->text(), "unlock");
  EXPECT_TRUE(form.row(0).x_edit->isReadOnly());
  cal.add_position_sample(14, 3, 3, 0);
  form.timer_tick();
  EXPECT_EQ(form.row(0).measured_x->text(), "1.750");

  type(form.row(1).x_edit, "4");
  QTest::mouseClick(form.calibrate_button(), Qt::LeftButton);
  EXPECT_EQ(devs.sent.back(), -1);
  cal.file_written(true, 2);
  form.timer_tick();
  EXPECT_NE(form.calibrate_button()->styleSheet().indexOf("#00FF00"), -1);

  // Saved where the operator chose, ".ccl" added; the used points numbered from 1.
  links.save = folder.file("site");
  QTest::mouseClick(push("save_button"), Qt::LeftButton);
  ASSERT_EQ(links.asked.size(), 1u);
  EXPECT_TRUE(links.asked[0].starts_with(folder.path() + " ")) << links.asked[0];
  const std::string text = testsupport::read_file(folder.file("site.ccl"));
  EXPECT_TRUE(text.starts_with("POINT1_XR= 1.500\nPOINT1_YR= -2.250\nPOINT1_XM= 1.750\n")) << text;
  EXPECT_NE(text.find("POINT2_XR= 4.000"), std::string::npos);

  // Clear empties the rows but keeps point A's beacon.
  QTest::mouseClick(push("clear_button"), Qt::LeftButton);
  EXPECT_EQ(form.row(0).x_edit->text(), "0.000");
  EXPECT_EQ(form.row(0).measured_x->text(), "n/d");
  EXPECT_EQ(form.row(0).caption->text(), "Point A: n14");
  EXPECT_EQ(form.calibrate_button()->styleSheet(), "");
}

// With exactly one awake mobile beacon point A takes it when the window opens; samples
// are taken only while the window is shown.
TEST_F(abs_calibrat_form_test, opening_gives_point_a_the_only_beacon) {
  devs.awake = {12};
  form.open_window({0, 0}, "screen");
  EXPECT_EQ(cal.points[0].rovik, 12);
  // The automatic shift follows its check box, which is kept with the settings.
  auto* check = form.findChild<QCheckBox*>("auto_shift_check");
  ASSERT_TRUE(check->isChecked());
  QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(8, check->height() / 2));  // on its box
  EXPECT_FALSE(cal.auto_shift_enabled);
  EXPECT_FALSE(gparams().cal_auto_shift_map_to_p1);
  gparams().cal_auto_shift_map_to_p1 = true;
  form.hide();
  EXPECT_FALSE(cal.shown);
  cal.edit_changed(cal.points[1], 0, 0);
  cal.add_position_sample(14, 0, 0, 0);
  EXPECT_EQ(cal.points[1].rovik, -1);
}

}  // namespace
}  // namespace vz
