// The battery test window off screen on a stepped clock: what a start and a stop do to the
// buttons and ask of the devices, a whole ten-minute run to its pass and fail colours, the
// mode that hides a finished test's curves, the limits' lock, and the saved picture.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>

#include <cmath>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "app/widgets/edit_wrappers.h"
#include "bench/battery/window/battery_test_form.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

constexpr double kT0 = 46000.5;
// Times are fractions of a day: 31 of these make 31 seconds, and a time difference multiplied by
// 1440 is in minutes.
constexpr double kSecond = 1.0 / 86400;

// Records what the form asks for instead of doing it. The clock moves only when a test moves it,
// so a ten-minute run takes no real waiting.
class fake_devices : public battery_test_devices {
 public:
  bool list_exists() override { return list; }
  void prepare_group(int32_t first, int32_t last) override { prepared.emplace_back(first, last); }
  void write_modem_settings() override { ++modem_writes; }
  std::optional<std::string> cpu_text(uint8_t address) override {
    // Address 1 gives "C0FF01": six characters and the end mark fit the eight bytes, and the
    // ten-minute test looks for that text in the row label.
    char text[8];
    std::snprintf(text, sizeof text, "C0FF%02X", unsigned(address));
    return std::string(text);
  }
  double now() override { return clock; }
  std::string today_stamp() override { return "2026_12_15"; }
  std::string picture_folder() override { return folder.path() + "/"; }

  bool list = true;
  std::vector<std::pair<int32_t, int32_t>> prepared;
  int modem_writes = 0;
  double clock = kT0;
  testsupport::temp_folder folder;
};

class battery_form : public ::testing::Test {
 protected:
  battery_form() {
    testsupport::qt_app();
    testsupport::ensure_string_table();
    form = std::make_unique<Tbattery_test_form>(devices);
  }
  // One voltage a second for every address given, until the test ends or n seconds pass;
  // each device's voltage follows its own slope in mV per minute.
  void run(const std::vector<std::pair<uint8_t, double>>& slopes, int seconds, int32_t start_mv = 3800) {
    // Slopes count from the moment of this call, so the first sample is exactly start_mv: at -2 mV
    // a minute a device that starts at 3800 is at 3790 after five minutes.
    const double from = devices.clock;
    for (int n = 0; n < seconds && form->test_running(); ++n) {
      for (const auto& [address, per_minute] : slopes) {
        const double minutes = (devices.clock - from) * 1440;
        form->add_sample(address, int32_t(std::lround(start_mv + per_minute * minutes)));
        // This sample may have ended the test; the remaining addresses of that second are then not
        // sent.
        if (!form->test_running()) break;
      }
      // The clock steps once for the whole list, so the devices of one pass are sampled at the
      // same time.
      devices.clock += kSecond;
    }
  }
  QColor panel_colour(int32_t row) const { return form->row_panel(row)->palette().color(QPalette::Window); }

  fake_devices devices;
  std::unique_ptr<Tbattery_test_form> form;
};

}  // namespace

TEST_F(battery_form, a_start_wakes_the_group_tells_the_modem_and_locks_the_mode_until_stop) {
  form->show_window();
  EXPECT_FALSE(form->save_button->isEnabled());
  EXPECT_FALSE(form->save_and_close_button->isEnabled());
  form->start_button(2)->click();
  EXPECT_EQ(form->running_group(), 2);
  // Groups are 25 addresses long, so group 2 starts at 1 * 25 + 1 = 26 and ends at 50.
  EXPECT_EQ(devices.prepared, (std::vector<std::pair<int32_t, int32_t>>{{26, 50}}));
  EXPECT_EQ(devices.modem_writes, 1);
  EXPECT_TRUE(form->model().waiting_for_modem());
  for (int32_t g = 1; g <= kBatteryGroups; ++g) EXPECT_EQ(form->start_button(g)->isEnabled(), g != 2) << g;
  EXPECT_TRUE(form->stop_button->isEnabled());
  EXPECT_FALSE(form->test_mode_combo->isEnabled());
  EXPECT_TRUE(form->save_button->isEnabled());
  EXPECT_EQ(form->row_label(0)->text(), "26");
  // Another group restarts at once.
  form->start_button(11)->click();
  // Group 11 starts at 10 * 25 + 1 = 251 and stops at 254, so it fills four rows and the fifth
  // stays blank.
  EXPECT_EQ(devices.prepared.back(), (std::pair<int32_t, int32_t>{251, 254}));
  EXPECT_EQ(form->row_label(3)->text(), "254");
  EXPECT_EQ(form->row_label(4)->text(), "");
  form->stop_button->click();
  EXPECT_FALSE(form->test_running());
  // One write each for the first start, the restart and the stop.
  EXPECT_EQ(devices.modem_writes, 3);
  for (int32_t g = 1; g <= kBatteryGroups; ++g) EXPECT_TRUE(form->start_button(g)->isEnabled()) << g;
  EXPECT_FALSE(form->stop_button->isEnabled());
  EXPECT_TRUE(form->test_mode_combo->isEnabled());
}

TEST_F(battery_form, without_a_device_list_a_start_only_moves_the_buttons) {
  devices.list = false;
  form->show_window();
  form->start_button(1)->click();
  EXPECT_EQ(devices.modem_writes, 0);
  // No write went out, so there is no completion to wait for.
  EXPECT_FALSE(form->model().waiting_for_modem());
  EXPECT_FALSE(form->start_button(1)->isEnabled());
}

TEST_F(battery_form, closing_the_window_stops_the_test) {
  form->show_window();
  form->start_button(1)->click();
  form->close_button->click();
  EXPECT_FALSE(form->test_running());
  EXPECT_FALSE(form->isVisible());
}

TEST_F(battery_form, a_ten_minute_discharge_ends_with_pass_and_fail_colours_and_a_picture) {
  form->show_window();
  form->start_button(1)->click();
  form->modem_settings_written();
  devices.clock += 31 * kSecond;
  const int writes = devices.modem_writes;
  // Device 1 falls 2 mV a minute (20 per 10 minutes: passes), device 2 3 per 10 (fails),
  // device 3 never answers.
  run({{1, -2.0}, {2, -0.3}}, 12 * 60);
  // run() was allowed twelve minutes, two more than the test needs, so a test still running here
  // did not end by itself.
  ASSERT_FALSE(form->test_running());
  EXPECT_TRUE(form->model().finished());
  EXPECT_TRUE(form->test_finished_label->isVisible());
  EXPECT_EQ(devices.modem_writes, writes + 1);  // the modem hears that the test stopped
  EXPECT_EQ(form->model().progress(), 100);
  // The default speed 20 with the limit 4.0 accepts a fall from 20 / 4 = 5 to 20 * 4 = 80 mV per
  // 10 minutes: 20 lies inside, 3 below.
  EXPECT_EQ(panel_colour(0), QColor(0x00, 0xA0, 0x00));
  EXPECT_EQ(panel_colour(1), QColor(0xE0, 0x00, 0x00));
  EXPECT_EQ(panel_colour(2), form->Panel1->palette().color(QPalette::Window));
  const QString text = form->row_label(0)->text();
  // run() rounds to whole millivolts, so the fall may read one off 20. The voltage expected is
  // 3.80, the level at the start; the last samples are near 3.78.
  EXPECT_TRUE(QRegularExpression("^01, C0FF01, 3\\.80, -(19|20|21)$").match(text).hasMatch()) << text.toStdString();
  EXPECT_GT(form->series(0)->count(), 500);
  EXPECT_EQ(form->series(2)->count(), 0);
  // Limits that take 3 mV per 10 minutes (-4 .. -0.25) turn the failing row green.
  form->edit_enable_check->setChecked(true);
  form->speed_discharge().set_value(1);
  // Called by hand, as after a user's edit: the finished run is judged again by the new limit
  // without new samples.
  form->speed_discharge().on_change();
  EXPECT_EQ(panel_colour(1), QColor(0x00, 0xA0, 0x00));
  form->edit_enable_check->setChecked(false);
  // Clearing the box puts the default back and judges the rows again, with no on_change() call
  // from the test.
  EXPECT_EQ(form->speed_discharge().value(), 20);
  EXPECT_EQ(panel_colour(1), QColor(0xE0, 0x00, 0x00));

  form->resize(980, 700);
  testsupport::save_doc_picture(*form, "battery_test.png");
  const std::string first = form->save_picture();
  ASSERT_FALSE(first.empty());
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_NE(first.find("/battery_2026_12_15_n001_n025_"), std::string::npos) << first;
  const std::string second = form->save_picture();
  ASSERT_EQ(first.size(), second.size());
  // The last seven characters are three digits and a four-character extension. The digits go up by
  // one, so a second picture does not overwrite the first.
  EXPECT_EQ(std::stoi(second.substr(second.size() - 7, 3)), std::stoi(first.substr(first.size() - 7, 3)) + 1);
}

// On a window too low for the 25 rows they scroll, scrolled anywhere; the saved picture
// still shows every row with its swatch in its curve's colour.
TEST_F(battery_form, the_saved_picture_shows_every_row_while_the_rows_scroll) {
  form->show_window();
  form->start_button(1)->click();
  form->resize(900, 500);
  // Lets the layout take the new size before any geometry is read.
  QApplication::processEvents();
  ASSERT_LT(form->rows_scroll->viewport()->height(), form->Panel1->height()) << "the rows do not scroll";
  // The picture is expected to lay the whole panel out from the viewport's top left corner,
  // whatever the scroll position, so this offset turns panel coordinates into picture coordinates.
  const QPoint view = form->rows_scroll->viewport()->mapTo(form.get(), QPoint(0, 0));
  // Qt cuts a value beyond the bar's range to its maximum, so 1000 need not be the exact end.
  for (const int scrolled : {0, 1000}) {
    form->rows_scroll->verticalScrollBar()->setValue(scrolled);
    QApplication::processEvents();
    const std::string path = form->save_picture();
    ASSERT_FALSE(path.empty());
    const QImage picture(QString::fromStdString(path));
    ASSERT_GE(picture.height(), view.y() + form->Panel1->height());
    for (int32_t row = 0; row < kBatteryRows; ++row) {
      QWidget* swatch = nullptr;
      // Direct children only, so labels inside the row panels are left out; the swatch is the one
      // that covers x = 12 at the row's middle height.
      for (QLabel* l : form->Panel1->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
        if (l->geometry().contains(12, form->row_panel(row)->geometry().center().y())) swatch = l;
      ASSERT_NE(swatch, nullptr);
      const QPoint at = view + swatch->geometry().center();
      EXPECT_EQ(picture.pixelColor(at).rgb(), form->series(row)->pen().color().rgb())
          << "row " << row + 1 << " scrolled " << scrolled;
    }
  }
}

TEST_F(battery_form, saving_before_a_start_in_this_showing_writes_nothing_and_save_and_close_stays_open) {
  form->show_window();
  form->start_button(1)->click();
  form->stop_button->click();
  form->show_window();  // a new showing forgets the group
  EXPECT_EQ(form->save_picture(), "");
  // The handler is called directly, so the check does not depend on whether the button is enabled.
  // With nothing saved the window must not close.
  form->save_and_close_buttonClick();
  EXPECT_TRUE(form->isVisible());
  EXPECT_TRUE(std::filesystem::is_empty(devices.folder.path()));
}

TEST_F(battery_form, another_mode_hides_a_finished_tests_curves_until_its_own_mode_returns) {
  form->show_window();
  form->start_button(1)->click();
  form->stop_button->click();
  EXPECT_TRUE(form->series(0)->isVisible());
  form->test_mode_combo->setCurrentIndex(1);
  EXPECT_FALSE(form->series(0)->isVisible());
  EXPECT_TRUE(form->speed_charge_edit->isVisibleTo(form.get()));
  EXPECT_FALSE(form->speed_discharge_edit->isVisibleTo(form.get()));
  EXPECT_EQ(form->raise_fall_label->text(), "Raise, mV/10m");
  form->test_mode_combo->setCurrentIndex(0);
  EXPECT_TRUE(form->series(0)->isVisible());
  EXPECT_EQ(form->raise_fall_label->text(), "Fall, mV/10m");
  // A cleared row box hides its curve; "check all" brings every curve back.
  form->row_check(0)->setChecked(false);
  EXPECT_FALSE(form->series(0)->isVisible());
  form->check_all_graphs(true);
  EXPECT_TRUE(form->series(0)->isVisible());
}

TEST_F(battery_form, the_limits_are_read_only_until_allow_change_and_go_back_to_their_defaults) {
  EXPECT_TRUE(form->speed_discharge().read_only());
  form->edit_enable_check->setChecked(true);
  EXPECT_FALSE(form->limit_charge().read_only());
  form->limit_charge().set_value(9.5);
  form->edit_enable_check->setChecked(false);
  EXPECT_TRUE(form->limit_charge().read_only());
  // Locking throws the 9.5 away; the values the test did not touch are read through limits() below
  // and stand at their defaults as well.
  EXPECT_DOUBLE_EQ(form->limit_charge().value(), 5.0);
  const battery_limits l = form->limits();
  EXPECT_EQ(l.speed_discharge, 20);
  EXPECT_DOUBLE_EQ(l.limit_discharge, 4.0);
  EXPECT_EQ(l.speed_charge, 30);
}
