// The CSV log settings window over a real stream log, off screen.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

#include "live/log/csv_log_fixture.h"
#include "base/strings/string_table.h"
#include "live/log/window/log_settings_window.h"
#include "support/qt_app.h"

using namespace vz;
using namespace livetest;

namespace {

// Clicks the settings window's widgets and checks that its fields, the global parameters and the
// stream log agree afterwards. The Qt application has to exist before any widget is made. The
// window is built on the fixture's unit, so it is created after the base set-up and destroyed
// before the base tear-down.
class log_window_test : public csv_log_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    csv_log_test::SetUp();
    window = std::make_unique<log_settings_window>(*unit);
  }
  void TearDown() override {
    window.reset();
    csv_log_test::TearDown();
  }
  std::unique_ptr<log_settings_window> window;
};

}  // namespace

TEST_F(log_window_test, unticking_writing_closes_the_log_at_once_and_shows_no_logging_in_red) {
  log_at(0.0, 1);
  log_at(1.0, 2);
  unit->write_out(0);
  ASSERT_TRUE(unit->stream_log.is_open());
  EXPECT_EQ(window->file_name_field()->text().toStdString(), unit->stream_log.file_name());
  // indexOf gives -1 when the text is absent, so this asserts that green is part of the style.
  EXPECT_NE(window->file_name_field()->styleSheet().indexOf("rgb(0, 255, 0)"), -1);
  EXPECT_EQ(window->record_count_field()->text(), "1");

  window->writing_enabled_box()->click();
  EXPECT_FALSE(unit->stream_log.is_open());
  // The mode runs opposite to the tick box: 1 means writing is off, 0 means it is on.
  EXPECT_EQ(gparams().csv_log_mode, 1);
  EXPECT_EQ(window->file_name_field()->text(), "no logging now");
  EXPECT_NE(window->file_name_field()->styleSheet().indexOf("rgb(255, 0, 0)"), -1);
  EXPECT_EQ(window->record_count_field()->text(), "1");  // the last count stays

  window->writing_enabled_box()->click();
  EXPECT_EQ(gparams().csv_log_mode, 0);
  // Ticking the box again is checked only for the mode; the file is expected open after a new
  // record has been logged and written out.
  log_at(2.0, 3);
  unit->write_out(0);
  EXPECT_TRUE(unit->stream_log.is_open());
}

// With writing on and no record yet the file is not open: the field says so without the
// red that means writing is off.
TEST_F(log_window_test, no_file_yet_with_writing_on_is_not_shown_as_writing_off) {
  ASSERT_FALSE(unit->stream_log.is_open());
  ASSERT_TRUE(window->writing_enabled_box()->isChecked());
  window->show_from_menu();
  EXPECT_EQ(window->file_name_field()->text(), "no logging now");
  EXPECT_EQ(window->file_name_field()->styleSheet().indexOf("rgb(255, 0, 0)"), -1);
  EXPECT_FALSE(window->file_name_field()->toolTip().isEmpty());
  window->writing_enabled_box()->click();
  EXPECT_NE(window->file_name_field()->styleSheet().indexOf("rgb(255, 0, 0)"), -1);
  EXPECT_TRUE(window->file_name_field()->toolTip().isEmpty());
  window->writing_enabled_box()->click();  // ticked again: waiting for a record, not red
  EXPECT_EQ(window->file_name_field()->styleSheet().indexOf("rgb(255, 0, 0)"), -1);
  window->hide();
}

TEST_F(log_window_test, a_window_made_with_writing_off_closes_the_log) {
  // The fixture's window goes first, and the mode is then set directly instead of by a click, so
  // only the new window's constructor can have closed the log.
  window.reset();
  unit->stream_log.open({});
  gparams().csv_log_mode = 1;
  window = std::make_unique<log_settings_window>(*unit);
  EXPECT_FALSE(unit->stream_log.is_open());
  EXPECT_FALSE(window->writing_enabled_box()->isChecked());
}

TEST_F(log_window_test, the_file_name_ending_refuses_what_would_leave_the_folder) {
  struct row {
    const char* ending;
    bool taken;
  };
  for (row r : {row{"site_A", true}, row{" hall 2", true}, row{"../x", false}, row{"a/b", false},
                row{"a\\b", false}, row{"..", false}, row{"line\nbreak", false}, row{"c:d", false}}) {
    // Each row starts from an ending that no row uses, so a match afterwards means the row's own
    // text was taken. The global parameter is not reset: during the refused rows it still holds "
    // hall 2", which differs from all of them.
    unit->stream_log.set_ending("Korvane_log");
    window->ending_field()->setText(QString::fromStdString(r.ending));
    window->apply_ending();
    EXPECT_EQ(unit->stream_log.ending() == r.ending, r.taken) << r.ending;
    EXPECT_EQ(gparams().csv_log_filename_ending == r.ending, r.taken) << r.ending;
  }
  // The ending is changed behind the window's back, so the field can show it only if showing the
  // window reads it from the log again.
  unit->stream_log.set_ending("site_A");
  window->show_from_menu();
  EXPECT_EQ(window->ending_field()->text(), "site_A");
  window->start_new_file_button()->click();
  EXPECT_NE(unit->stream_log.file_name().find("__site_A.csv"), std::string::npos);
}

TEST_F(log_window_test, header_switches_write_their_keys) {
  // A click toggles, so a false value afterwards also relies on the box having started ticked.
  window->header_map_box()->click();
  EXPECT_FALSE(gparams().csv_log_map_in_header);
  window->header_description_box()->click();
  EXPECT_FALSE(gparams().csv_log_description_in_header);
}

TEST_F(log_window_test, a_language_switch_after_the_window_is_gone_passes_it_by) {
  window.reset();
  strings_init();
  window = std::make_unique<log_settings_window>(*unit);
  window.reset();
  // No window exists at this point, so the updater left by the destroyed one must not touch it.
  // The second call, with a new window alive, checks that captions still reach the current window.
  apply_language();  // the window's caption updater outlives it
  window = std::make_unique<log_settings_window>(*unit);
  apply_language();
  EXPECT_EQ(window->windowTitle(), "CSV log settings");
}
