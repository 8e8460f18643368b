// The mobile beacon status log: the codes' descriptions, the ring of 100 reports newest
// first, the followed device; then the window off screen.
#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

#include "base/util/date_time.h"
#include "diagnostics/rovikstatus/rovik_status_log.h"
#include "diagnostics/rovikstatus/window/rovik_status_form.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// 2024-03-05 14:07:09.042 as a local date-time.
const double kAt = unix_ms_to_datetime(1709647629042);

}  // namespace

TEST(rovik_status_log, a_status_byte_becomes_a_three_digit_code_and_its_description) {
  struct code_case {
    uint8_t status_byte;
    const char* code;
    const char* description;
  };
  // The code is the low seven bits: 0x84 gives 4 and 0xFF gives 127. The "no candidates" codes do
  // not rise with frequency: 61 is 25 kHz, 65 is 22 kHz. Codes 5 and 44 are gaps within the range,
  // and 68 lies just past the last known code tested, 67.
  const code_case cases[] = {
      {0, "000", "OK"},
      {0x84, "004", "hard handover"},  // bit 7 is no part of the code
      {3, "003", "no location: invalid triangles"},
      {12, "012", "time reset process not finished"},
      {46, "046", "helper submap override"},
      {60, "060", "no candidates: 19 kHz"},
      {61, "061", "no candidates: 25 kHz"},
      {65, "065", "no candidates: 22 kHz"},
      {67, "067", "no candidates: 34 kHz"},
      {5, "005", "unknown"},
      {44, "044", "unknown"},
      {68, "068", "unknown"},
      {0xFF, "127", "unknown"},
  };
  for (const code_case& c : cases) {
    SCOPED_TRACE(int(c.status_byte));
    // A new log for each case makes every report the first one, hence the number "0" below.
    trovik_status_log log;
    log.set_device(9);
    ASSERT_TRUE(log.add_status(9, kAt, c.status_byte));
    EXPECT_EQ(log.newest(0).code, c.code);
    EXPECT_EQ(log.newest(0).description, c.description);
    EXPECT_EQ(log.newest(0).time, "2024_03_05__140709_042");
    EXPECT_EQ(log.newest(0).number, "0");
  }
}

TEST(rovik_status_log, keeps_the_last_hundred_newest_first_with_numbers_running_on) {
  trovik_status_log log;
  // Without a chosen device, an address of -1 must not pass as a match.
  EXPECT_FALSE(log.add_status(-1, kAt, 0)) << "no device chosen yet";
  log.set_device(7);
  // Reports 0 to 100 are one more than the ring holds, so number 0 is overwritten. Even ones carry
  // code 4, which tells the newest, 100, from its neighbour 99.
  for (int i = 0; i < 101; ++i) ASSERT_TRUE(log.add_status(7, kAt, uint8_t(i % 2 == 0 ? 4 : 0)));
  EXPECT_EQ(log.newest(0).number, "100");
  EXPECT_EQ(log.newest(0).description, "hard handover");
  EXPECT_EQ(log.newest(1).number, "99");
  EXPECT_EQ(log.newest(99).number, "1") << "the first report was overwritten";
  // Ages run from 0 to 99; 100 must give an invalid entry, not wrap round to the newest.
  EXPECT_FALSE(log.newest(100).valid);

  EXPECT_FALSE(log.add_status(8, kAt, 0)) << "another device's report";
  // A refused report uses up no number.
  EXPECT_EQ(log.running_number(), 101);

  log.set_device(7);
  EXPECT_EQ(log.newest(0).number, "100") << "the same device keeps its entries";
  // A different address empties the ring and restarts the numbering at 0.
  log.set_device(8);
  EXPECT_EQ(log.running_number(), 0);
  for (int age = 0; age < trovik_status_log::kEntries; ++age) EXPECT_FALSE(log.newest(age).valid) << age;
  log.add_status(8, kAt, 1);
  EXPECT_EQ(log.newest(0).number, "0");
  EXPECT_FALSE(log.newest(1).valid);
}

namespace {

class rovik_status_window : public ::testing::Test {
 protected:
  bool ready_ = (testsupport::qt_app(), testsupport::ensure_string_table(), true);
  Trovik_status_form form;

  // The item is not checked for null, so this may be asked only for cells that already have one.
  QString cell(int row, int column) const { return form.stringgrid_status->item(row, column)->text(); }
};

}  // namespace

TEST_F(rovik_status_window, starts_with_its_header_and_no_device) {
  EXPECT_EQ(form.windowTitle(), "Rovik status");
  ASSERT_EQ(form.stringgrid_status->columnCount(), 4);
  // All 100 rows exist from the start and the titles sit in Qt's own header, so row 0 is the
  // newest report.
  EXPECT_EQ(form.stringgrid_status->rowCount(), 100);
  const char* headers[4] = {"N", "Time", "Code", "Description"};
  const int widths[4] = {50, 200, 50, 250};
  for (int c = 0; c < 4; ++c) {
    EXPECT_EQ(form.stringgrid_status->horizontalHeaderItem(c)->text(), headers[c]);
    EXPECT_EQ(form.stringgrid_status->columnWidth(c), widths[c]);
  }
  EXPECT_EQ(form.log().address(), trovik_status_log::kNoDevice);
  EXPECT_EQ(form.freeze_button->text(), "Freeze");
  EXPECT_EQ(form.update_label->text(), "0");
  // The form is still hidden, so isVisible() would be false for any child; isVisibleTo() tells
  // whether the group would show along with the form.
  EXPECT_FALSE(form.group_legend10->isVisibleTo(&form));
}

TEST_F(rovik_status_window, takes_reports_only_while_shown_and_for_its_device) {
  // The address is set without opening the window, so the refusal below can come only from its
  // being hidden.
  form.set_device(7);
  form.add_status(7, kAt, 4);
  EXPECT_EQ(form.log().running_number(), 0) << "hidden, nothing is taken";

  form.open_for_device(7);
  EXPECT_EQ(form.windowTitle(), "Rovik status: n7");
  form.add_status(7, kAt, 0x84);
  form.add_status(3, kAt, 0);  // another device
  form.add_status(7, kAt, 61);
  // Two reports were accepted, numbered 0 and 1; the one from device 3 took no number.
  EXPECT_EQ(cell(0, 0), "1");
  EXPECT_EQ(cell(0, 2), "061");
  EXPECT_EQ(cell(0, 3), "no candidates: 25 kHz");
  EXPECT_EQ(cell(1, 0), "0");
  EXPECT_EQ(cell(1, 1), "2024_03_05__140709_042");
  EXPECT_EQ(cell(1, 3), "hard handover");
  // Unused rows hold empty items, which is why cell() can read them.
  EXPECT_EQ(cell(2, 0), "");

  form.open_for_device(9);
  EXPECT_EQ(form.windowTitle(), "Rovik status: n9");
  EXPECT_EQ(cell(0, 2), "061") << "old rows stay until the new device's first report";
  form.add_status(9, kAt, 2);
  EXPECT_EQ(cell(0, 0), "0");
  EXPECT_EQ(cell(0, 3), "no time reset");
  // The first report redraws the following rows too, not just row 0; otherwise number 0 of device
  // 7 would still stand here.
  EXPECT_EQ(cell(1, 0), "") << "the old device's rows are gone";
}

TEST_F(rovik_status_window, follows_the_selected_mobile_beacon_only_while_shown) {
  form.follow_device(4);
  EXPECT_FALSE(form.isVisible());
  EXPECT_EQ(form.log().address(), trovik_status_log::kNoDevice) << "hidden: the selection is not followed";
  form.open_for_device(7);
  form.add_status(7, kAt, 0);
  // The selection can be announced again for the same device, and this must not wipe its log.
  form.follow_device(7);
  EXPECT_EQ(form.log().running_number(), 1) << "the same device keeps its log";
  form.follow_device(8);
  EXPECT_EQ(form.log().address(), 8);
  EXPECT_EQ(form.windowTitle(), "Rovik status: n8");
}

TEST_F(rovik_status_window, freezing_keeps_storing_and_shows_at_the_next_report_after) {
  form.open_for_device(5);
  form.add_status(5, kAt, 0);
  form.freeze_button->click();
  EXPECT_EQ(form.freeze_button->text(), "Unfreeze");
  form.add_status(5, kAt, 4);
  EXPECT_EQ(cell(0, 3), "OK") << "frozen: the grid stands";
  // Freezing stops the drawing, not the log: the second report has its number although row 0 still
  // shows the first.
  EXPECT_EQ(form.log().running_number(), 2) << "but the report is kept";
  form.freeze_button->click();
  EXPECT_EQ(form.freeze_button->text(), "Freeze");
  // Unfreezing alone does not redraw; the grid catches up when the next report arrives.
  EXPECT_EQ(cell(0, 3), "OK");
  form.add_status(5, kAt, 1);
  EXPECT_EQ(cell(0, 3), "not measured");
  // The report taken while frozen appears in its proper place, between the newest and the oldest.
  EXPECT_EQ(cell(1, 3), "hard handover");
  EXPECT_EQ(cell(2, 3), "OK");
}

TEST_F(rovik_status_window, close_and_save_and_close_hide_it) {
  for (QPushButton* b : {form.close_button, form.save_and_close_button}) {
    // Each click hides the window, so it is opened anew for each button.
    form.open_for_device(5);
    ASSERT_TRUE(form.isVisible());
    b->click();
    EXPECT_FALSE(form.isVisible()) << b->objectName().toStdString();
  }
  form.open_for_device(5);
  form.save_button->click();
  // Unlike the other two buttons, this one leaves the window open.
  EXPECT_TRUE(form.isVisible());
}
