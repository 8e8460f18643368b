// The robot statistics window offscreen: hours and percentages of a device's driving
// statistics, the pie refilled only on whole-percent changes, the modes, the range in
// the pickers and the report printed to PDF.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPageSize>
#include <QPdfWriter>
#include <QPushButton>
#include <QTimeEdit>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "base/strings/string_table.h"
#include "live/player/play_log_form.h"
#include "live/player/player_window.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

class statistics_window_test : public ::testing::Test {
 protected:
  // Runs after the members below are built, so both windows already exist when the kernel is
  // initialised.
  statistics_window_test() { log_player_kernel_init(); }
  ~statistics_window_test() override { reset_playback_links(); }
  // The total is the plain sum of the four parts, so each expected percentage is part / total *
  // 100.
  driving_statistics stats(double movement, double hold_up, double inactivity, double charging) {
    driving_statistics s;
    s.movement = movement;
    s.hold_up = hold_up;
    s.inactivity = inactivity;
    s.charging = charging;
    s.total = movement + hold_up + inactivity + charging;
    return s;
  }
  // Members are built in the order of their declaration. This one stands before the windows
  // because a widget needs the Qt application to exist first.
  struct app_first {
    app_first() {
      testsupport::qt_app();
      build_string_table();
    }
  } app_;
  Tplayer_new_form player_window;
  // Declared after the player window it points to, and therefore destroyed before it.
  Tplay_log_form form{&player_window};
};

// Minutes are cut off, not rounded: 2.999 h is 179.94 minutes and reads 2:59, not 3:00. The 1e-9
// added to one minute keeps the product with 60 from landing just below 1 and reading 0:00.
TEST(statistics_texts, hours_and_percentages) {
  const struct {
    double hours;
    const char* text;
  } hours[] = {{1.5, "1:30"}, {0, "0:00"}, {2.999, "2:59"}, {1.0 / 60 + 1e-9, "0:01"}, {25.25, "25:15"}};
  for (const auto& c : hours) EXPECT_EQ(hours_text(c.hours), c.text) << c.hours;
  EXPECT_EQ(percent_text(0), "0.0%");
  EXPECT_EQ(percent_text(12.345), "12.3%");
  EXPECT_EQ(percent_text(100), "100.0%");
}

// The parts add up to 2 h, so 1.5 h is 75 % and each 0.25 h is 12.5 %. Field 0 is the total, and
// its text has a space before the percent sign where the shares have none.
TEST_F(statistics_window_test, a_device_statistics_show_as_hours_percentages_and_pie) {
  form.show_statistics(14, stats(1.5, 0.25, 0.25, 0));
  EXPECT_EQ(form.hours_field(0)->text(), "2:00");
  EXPECT_EQ(form.hours_field(1)->text(), "1:30");
  EXPECT_EQ(form.percent_field(0)->text(), "100.0 %");
  EXPECT_EQ(form.percent_field(1)->text(), "75.0%");  // movement
  EXPECT_EQ(form.percent_field(2)->text(), "12.5%");  // hold-up
  EXPECT_EQ(form.percent_field(3)->text(), "12.5%");  // inactivity
  EXPECT_EQ(form.percent_field(4)->text(), "0.0%");   // charging
  EXPECT_DOUBLE_EQ(form.pie()->shares().values[0], 75.0);
}

TEST_F(statistics_window_test, the_pie_is_refilled_only_when_a_rounded_share_changes) {
  // Fills are counted from this value, so any made while the window was built do not matter.
  const int start = form.pie()->fills();
  // A total of 0: every share 0.0%, the total 100.0 %; the first showing fills the pie.
  form.show_statistics(14, stats(0, 0, 0, 0));
  EXPECT_EQ(form.percent_field(1)->text(), "0.0%");
  EXPECT_EQ(form.percent_field(0)->text(), "100.0 %");
  EXPECT_EQ(form.pie()->fills(), start + 1);
  form.show_statistics(14, stats(0, 0, 0, 0));
  EXPECT_EQ(form.pie()->fills(), start + 1);
  // The parts add up to 100, so they are percentages already: 50.2 and 49.8 round to 50 and 50,
  // which differs from the zeros shown before.
  form.show_statistics(14, stats(50.2, 0, 49.8, 0));
  EXPECT_EQ(form.pie()->fills(), start + 2);
  form.show_statistics(14, stats(50.4, 0, 49.6, 0));  // 50 and 50 again
  EXPECT_EQ(form.pie()->fills(), start + 2);
  form.show_statistics(14, stats(50.6, 0, 49.4, 0));  // 51 and 49
  EXPECT_EQ(form.pie()->fills(), start + 3);
}

// The two buttons exclude each other: pressing the second releases the first. Pressing the active
// one again releases it as well and brings back mode 0.
TEST_F(statistics_window_test, the_mode_buttons_choose_the_statistics_range) {
  EXPECT_EQ(form.log()->statistics_mode(), 0);
  form.player_mode_button()->click();
  EXPECT_EQ(form.log()->statistics_mode(), 1);
  form.analytics_mode_button()->click();
  EXPECT_EQ(form.log()->statistics_mode(), 2);
  EXPECT_FALSE(form.player_mode_button()->isChecked());
  form.analytics_mode_button()->click();
  EXPECT_EQ(form.log()->statistics_mode(), 0);
}

// The start is rounded to the nearest minute, so 40 s carry over into the next hour. The picker
// and the text must agree on the result.
TEST_F(statistics_window_test, a_range_starting_at_07_59_40_shows_08_00) {
  const double day = 46000;
  form.show_time_range(day + (7 * 3600 + 59 * 60 + 40) / 86400.0, day + 0.75);
  EXPECT_EQ(form.start_time_picker()->time(), QTime(8, 0));
  EXPECT_EQ(form.start_time_text()->text(), "08:00");
}

// The smaller of the two side ratios decides. 1000 / 400 = 2.5 and 1000 / 300 = 3.3 give 2.5, cut
// to the whole factor 2. Below 1 the ratio is used as it is: 150 / 300 = 0.5 gives 200 by 150.
TEST(report_page, the_image_is_enlarged_by_whole_numbers_or_shrunk_to_fit) {
  const QSize image(400, 300);
  const struct {
    QSize page;
    QRectF want;
  } cases[] = {
      {{1000, 1000}, {0, 0, 800, 600}},  // twice fits, three times not
      {{600, 600}, {0, 0, 400, 300}},
      {{200, 600}, {0, 0, 200, 150}},    // narrower than the image: half size, not blank
      {{800, 150}, {0, 0, 200, 150}},
  };
  for (const auto& c : cases) EXPECT_EQ(report_target(c.page, image), c.want) << c.page.width() << "x" << c.page.height();
  // An image without a size has no ratio to work with and must give an empty rectangle.
  EXPECT_TRUE(report_target({100, 100}, {}).isEmpty());
}

TEST_F(statistics_window_test, the_report_prints_to_pdf_also_on_a_page_smaller_than_the_image) {
  testsupport::temp_folder dir;
  form.show_statistics(14, stats(1.5, 0.25, 0.25, 0));
  const std::string path = dir.file("report.pdf");
  ASSERT_TRUE(form.print_report_to_pdf(path));
  std::ifstream in(path, std::ios::binary);
  std::string head(4, '\0');
  in.read(head.data(), 4);
  EXPECT_EQ(head, "%PDF");
  EXPECT_GT(std::filesystem::file_size(path), 5000u);

  // A page of 3 by 3 cm: the report is drawn shrunk, the page does not stay empty.
  const QImage image = form.report_image();
  // At 96 dots per inch a 30 mm page is about 113 dots wide, so an image of more than 200 is sure
  // to need shrinking.
  ASSERT_GT(image.width(), 200);
  // The picture is kept only when the variable names a root folder; a normal run writes just to
  // the temporary folder.
  if (const char* root = std::getenv("VZ_SAVE_PICTURES"))
    image.save(QString(root) + "/docs/playback_statistics_report.png", "PNG");
  // Writes one page of the same size with or without the report and returns the file size. The
  // page size and resolution are set before any painting begins.
  auto write = [&](const std::string& name, bool with_image) {
    QPdfWriter writer(QString::fromStdString(dir.file(name)));
    writer.setPageSize(QPageSize(QSizeF(30, 30), QPageSize::Millimeter));
    writer.setResolution(96);
    if (with_image) {
      form.print_report(writer, image);
    } else {
      // Beginning and ending a painter is enough to produce an empty page. The block ends its
      // life, and with it the document, before the size is read.
      QPainter p(&writer);
    }
    return std::filesystem::file_size(dir.file(name));
  };
  const auto blank = write("blank.pdf", false);
  const auto small = write("small.pdf", true);
  // The blank file carries the same PDF framework, so the difference is what the drawn image adds.
  EXPECT_GT(small, blank + 2000);
}

}  // namespace
}  // namespace vz
