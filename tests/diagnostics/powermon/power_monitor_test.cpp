// The power monitor's run on its own: which devices it takes, the CSV lines with their
// separators, the run's file started afresh and appended to, the names and the elapsed
// time; then the window off screen with a stepped clock.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QLabel>
#include <QTimer>
#include <QValueAxis>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/widgets/edit_wrappers.h"
#include "base/util/date_time.h"
#include "devices/link_fakes.h"
#include "diagnostics/powermon/power_monitor.h"
#include "diagnostics/powermon/window/power_monitor_form.h"
#include "diagnostics/powermon/window/power_monitor_samples.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

constexpr double kStart = 46000.25;  // a day-based date-time, 06:00
// Times here are in days, so an hour is 1/24. That fraction is not exact in binary, which is why
// the hours a sample gets are compared with a tolerance, while the CSV text rounds them to two
// decimals.
constexpr double kHour = 1.0 / 24;

// Consecutive addresses from first on. The cast keeps one byte, so first + n - 1 has to stay
// within 255 or the list wraps to 0.
std::vector<uint8_t> addresses(int n, int first = 1) {
  std::vector<uint8_t> out;
  for (int i = 0; i < n; ++i) out.push_back(uint8_t(first + i));
  return out;
}

// The line after the Unix milliseconds.
std::string after_stamp(const std::string& line, const std::string& column) {
  // The stamp holds digits only, so the first separator ends it. If a line has no separator, npos
  // plus a one-character length wraps to 0 and the whole line comes back, which fails the
  // comparison instead of throwing.
  return line.substr(line.find(column) + column.size());
}

}  // namespace

TEST(power_monitor_run, takes_the_first_twenty_devices_and_names_a_file_per_run) {
  tpower_monitor m;
  // Of 1..25 the first twenty are kept in their order, so the last entry is address 20 and 21 to
  // 25 are left out without an error.
  m.begin_run(addresses(25), kStart, "/data/", "2026_12_15");
  ASSERT_EQ(m.entries().size(), kPowerMonitorMaxEntries);
  EXPECT_EQ(m.entries().front().address, 1);
  EXPECT_EQ(m.entries().back().address, 20);
  EXPECT_EQ(m.csv_file_name(), "/data/powermon_log_2026_12_15_000.csv");
  // Nothing was written under the first name, yet the number rises: each begin_run takes one,
  // whether or not a file came of it.
  m.begin_run(addresses(2), kStart, "/data/", "2026_12_15");
  EXPECT_EQ(m.csv_file_name(), "/data/powermon_log_2026_12_15_001.csv") << "Stop and Start: the next number";
  // Pictures count separately from runs: the log is at 001 here while the first picture gets 000.
  // Asking for a name already uses it up, even if no picture is saved.
  EXPECT_EQ(m.next_picture_name("/data/", "2026_12_15"), "/data/powermon_2026_12_15_000.png");
  EXPECT_EQ(m.next_picture_name("/data/", "2026_12_15"), "/data/powermon_2026_12_15_001.png");
}

TEST(power_monitor_run, samples_count_only_in_a_run_and_for_monitored_devices) {
  tpower_monitor m;
  // begin_run sets up the entries and the start time but does not set the monitor running; samples
  // are refused until set_running(true).
  m.begin_run({5, 7}, kStart, "", "d");
  EXPECT_FALSE(m.add_voltage(5, 3.9f, kStart + kHour)) << "not running";
  m.set_running(true);
  // The result tells the caller where to draw: address 7 is the second of {5, 7}, so entry 1, and
  // the hours count from the run's start, not from the first sample.
  const auto p = m.add_voltage(7, 4.01f, kStart + 1.5 * kHour);
  ASSERT_TRUE(p);
  EXPECT_EQ(p->entry, 1u);
  EXPECT_NEAR(p->hours, 1.5, 1e-9);
  EXPECT_FLOAT_EQ(p->volts, 4.01f);
  EXPECT_FALSE(m.add_voltage(9, 3.0f, kStart)) << "an address without an entry";
}

TEST(power_monitor_run, csv_lines_follow_the_separators) {
  struct csv_case {
    const char* name;
    std::string column, decimal;
    std::vector<std::pair<uint8_t, float>> samples;
    std::string expected;  // after the Unix milliseconds and the first separator
  };
  // A line is the stamp, the hours, then address, voltage and an empty field for each entry, every
  // field closed by the separator. Thus 5 at 3.98 V gives "5,3.98,,". The decimal setting touches
  // the voltages only. At two decimals 0.000005 would read as 0.00, the same as no sample, hence
  // the eight.
  const csv_case cases[] = {
      {"defaults, two devices", ",", ".", {{5, 3.98f}, {7, 4.01f}}, "1.50,5,3.98,,7,4.01,,"},
      {"decimal comma keeps the hours' point", ";", ",", {{5, 3.98f}, {7, 4.01f}}, "1.50;5;3,98;;7;4,01;;"},
      {"a device without a sample shows 0.00", ",", ".", {{7, 4.2f}}, "1.50,5,0.00,,7,4.20,,"},
      {"a tiny voltage keeps eight decimals", ",", ".", {{5, 0.000005f}}, "1.50,5,0.00000500,,7,0.00,,"},
      {"an empty decimal box keeps the point", ",", "", {{5, 3.5f}}, "1.50,5,3.50,,7,0.00,,"},
  };
  for (const csv_case& c : cases) {
    SCOPED_TRACE(c.name);
    tpower_monitor m;
    m.begin_run({5, 7}, kStart, "", "d");
    m.set_running(true);
    // Sampled at 1.0 hours but written at 1.5: the line carries the time of the write, not that of
    // the samples.
    for (const auto& [a, v] : c.samples) m.add_voltage(a, v, kStart + kHour);
    const double now = kStart + 1.5 * kHour;
    const std::string line = m.take_csv_line(now, c.column, c.decimal);
    EXPECT_EQ(line.substr(0, line.find(c.column)), std::to_string(datetime_to_unix_ms(now)));
    EXPECT_EQ(after_stamp(line, c.column), c.expected);
    const char d = c.decimal.empty() ? '.' : c.decimal[0];
    const std::string zero = std::string("0") + d + "00";
    // The second take at the same moment has no new samples, so both devices read zero. Taking a
    // line uses the voltages up, and a device that went silent does not go on showing its last
    // value.
    EXPECT_EQ(after_stamp(m.take_csv_line(now, c.column, c.decimal), c.column),
              "1.50" + c.column + "5" + c.column + zero + c.column + c.column + "7" + c.column + zero + c.column + c.column)
        << "each write returns the voltages to 0";
  }
}

TEST(power_monitor_run, the_first_write_of_a_run_replaces_the_file_and_later_ones_append) {
  testsupport::temp_folder dir;
  tpower_monitor m;
  m.begin_run({5}, kStart, dir.path() + "/", "d");
  {
    // The name is fixed by begin_run, before the monitor writes, so a stale file can be planted
    // under it. The block closes the stream before the monitor opens the file.
    std::ofstream old(m.csv_file_name());
    old << "left from an earlier program run\r\n";
  }
  EXPECT_FALSE(m.write_csv_line(kStart, ",", ".")) << "nothing is written outside a run";
  m.set_running(true);
  ASSERT_TRUE(m.write_csv_line(kStart + kHour, ",", "."));
  ASSERT_TRUE(m.write_csv_line(kStart + 2 * kHour, ",", "."));
  // Two lines prove both halves: three would mean the planted line survived, one that the second
  // write replaced the first.
  const auto lines = testsupport::read_crlf_lines(m.csv_file_name());
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(after_stamp(lines[0], ","), "1.00,5,0.00,,");
  EXPECT_EQ(after_stamp(lines[1], ","), "2.00,5,0.00,,");

  // A folder that cannot take the file: the write fails, and the next run's first write
  // still starts its file afresh.
  tpower_monitor bad;
  // The subfolder is never created, so opening the file for writing fails and the call reports it
  // by its result.
  bad.begin_run({5}, kStart, dir.path() + "/missing/", "d");
  bad.set_running(true);
  EXPECT_FALSE(bad.write_csv_line(kStart, ",", "."));
}

TEST(power_monitor_run, elapsed_time_shows_days_from_one_day_on) {
  tpower_monitor m;
  m.begin_run({}, kStart, "", "d");
  EXPECT_EQ(m.elapsed_text(kStart), "00:00:00");
  // That is 12307 seconds as part of a day. Near 46000 a double resolves somewhat under a
  // microsecond, so the difference can fall a hair short of the full second; the text must still
  // end in 07, not 06.
  EXPECT_EQ(m.elapsed_text(kStart + (3 * 3600 + 25 * 60 + 7) / 86400.0), "03:25:07");
  EXPECT_EQ(m.elapsed_text(kStart + 2 + (3600 + 1) / 86400.0), "2 days, 01:00:01");
}

namespace {

// The window's surroundings under the test's control: time moves only when a test sets clock, and
// the fixed date makes the file names predictable.
struct fake_links : power_monitor_links {
  bool list_exists() override { return exists; }
  std::vector<uint8_t> present_addresses() override { return devices; }
  double now() override { return clock; }
  std::string data_folder() override { return folder + "/"; }
  std::string today_stamp() override { return "2026_12_15"; }
  bool exists = true;
  std::vector<uint8_t> devices{5, 7, 9};
  double clock = kStart;
  std::string folder;
};

// Members are built in the order they are declared and destroyed in reverse: the window needs the
// application and links before it, and goes before the folder it writes to. Keep form last.
class power_monitor_window : public ::testing::Test {
 protected:
  // Runs after form is built, so the window starts with an empty folder and has to ask for it
  // again when a run or a picture needs a name.
  power_monitor_window() { links.folder = dir.path(); }
  // The application and the captions come before the window.
  bool ready_ = (testsupport::qt_app(), testsupport::ensure_string_table(), true);
  testsupport::temp_folder dir;
  fake_links links;
  Tpower_monitor_form form{links};
};

}  // namespace

TEST_F(power_monitor_window, a_run_draws_a_line_per_device_and_writes_its_csv_while_closed) {
  EXPECT_EQ(form.windowTitle(), "Power monitoring");
  EXPECT_TRUE(form.start_button->isEnabled());
  EXPECT_FALSE(form.stop_button->isEnabled());
  EXPECT_EQ(form.Timer1->interval(), 30000);
  form.add_voltage(5, 3.9f);
  EXPECT_EQ(form.model().entries().size(), 0u) << "no run yet";

  form.open_window();
  form.start_button->click();
  EXPECT_FALSE(form.start_button->isEnabled());
  EXPECT_TRUE(form.stop_button->isEnabled());
  ASSERT_EQ(form.model().entries().size(), 3u);
  EXPECT_EQ(form.series(1)->name(), "7");
  EXPECT_EQ(form.series(0)->pen().color(), QColor(0, 0, 255)) << "0xFF0000 is blue as 0xBBGGRR";

  form.close();
  // Each round is a quarter of an hour. Device 5 falls from 3.89 to 3.86 V, device 9 alternates
  // 4.12 and 4.10, and device 7 stays silent. The timer's handler is called directly, so nobody
  // waits out its 30 seconds.
  for (int i = 1; i <= 4; ++i) {
    links.clock = kStart + i * 0.25 * kHour;
    form.add_voltage(5, 3.9f - 0.01f * float(i));
    form.add_voltage(9, 4.1f + 0.02f * float(i % 2));
    form.add_voltage(42, 3.0f);  // not monitored
    form.Timer1Timer();
  }
  ASSERT_EQ(form.series(0)->count(), 4);
  EXPECT_NEAR(form.series(0)->at(3).x(), 1.0, 1e-9);
  EXPECT_NEAR(form.series(0)->at(3).y(), 3.86, 1e-6);
  // A silent device has no points on the chart, although its CSV column still gets 0.00. Address
  // 42 shows up in neither.
  EXPECT_EQ(form.series(1)->count(), 0);
  const auto lines = testsupport::read_crlf_lines(form.model().csv_file_name());
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(after_stamp(lines[3], ","), "1.00,5,3.86,,7,0.00,,9,4.10,,");
  EXPECT_EQ(after_stamp(lines[2], ","), "0.75,5,3.87,,7,0.00,,9,4.12,,");
  EXPECT_EQ(form.model().csv_file_name(), dir.path() + "/powermon_log_2026_12_15_000.csv");

  form.open_window();
  // Brings the elapsed label up to the stepped clock before the picture is taken.
  form.Timer2Timer();
  testsupport::save_doc_picture(form, "power_monitor.png");

  form.stop_button->click();
  form.add_voltage(5, 3.5f);
  form.Timer1Timer();
  EXPECT_EQ(form.series(0)->count(), 4) << "Stop keeps the lines";
  EXPECT_EQ(testsupport::read_crlf_lines(form.model().csv_file_name()).size(), 4u) << "and writes no more";

  // Before, series 1 was device 7. With 7 as the only device it becomes series 0, so index 1 must
  // now give null.
  links.devices = {7};
  form.start_button->click();
  ASSERT_EQ(form.model().entries().size(), 1u);
  EXPECT_EQ(form.series(1), nullptr) << "a new run removes the old lines";
  EXPECT_EQ(form.model().csv_file_name(), dir.path() + "/powermon_log_2026_12_15_001.csv");
}

TEST_F(power_monitor_window, range_buttons_and_edits_set_the_voltage_axis) {
  EXPECT_DOUBLE_EQ(form.left_axis->min(), 3.0);
  EXPECT_DOUBLE_EQ(form.left_axis->max(), 4.5);
  // A preset moves the axis and fills the edits too, so a later apply_range starts from the values
  // on show.
  form.v12_buton->click();
  EXPECT_DOUBLE_EQ(form.left_axis->min(), 8);
  EXPECT_DOUBLE_EQ(form.left_axis->max(), 13);
  EXPECT_EQ(form.vmin_edit->text(), "8.0");
  // Setting the edit alone changes nothing; apply_range reads both ends and refuses 5 against a
  // minimum of 8, leaving the axis at 8 to 13.
  form.vmax_wrap().set_value(5);  // not above vmin: the axis stays
  form.apply_range();
  EXPECT_DOUBLE_EQ(form.left_axis->max(), 13);
  form.v4_buton->click();
  EXPECT_DOUBLE_EQ(form.left_axis->min(), 3.0);
  EXPECT_DOUBLE_EQ(form.left_axis->max(), 4.5);
}

TEST_F(power_monitor_window, without_a_device_list_a_run_monitors_nothing_and_the_picture_is_numbered) {
  // The fake still holds 5, 7 and 9, so an empty run shows that the window checks for the list
  // before it uses the addresses.
  links.exists = false;
  form.start_button->click();
  EXPECT_EQ(form.model().entries().size(), 0u);
  form.open_window();
  const std::string first = form.save_picture();
  EXPECT_EQ(first, dir.path() + "/powermon_2026_12_15_000.png");
  EXPECT_TRUE(std::filesystem::exists(first));
  EXPECT_EQ(form.save_picture(), dir.path() + "/powermon_2026_12_15_001.png");
}

TEST_F(power_monitor_window, the_elapsed_label_ticks_only_in_a_run) {
  form.open_window();
  form.Timer2Timer();
  EXPECT_EQ(form.time_label->text(), "");
  form.start_button->click();
  // One day and 90 seconds: the days are split off and the rest reads 00:01:30.
  links.clock = kStart + 1 + 90 / 86400.0;
  form.Timer2Timer();
  EXPECT_EQ(form.time_label->text(), "1 days, 00:01:30");
  EXPECT_TRUE(form.Timer2->isActive());
  form.close();
  EXPECT_FALSE(form.Timer2->isActive()) << "closing stops the label, not the run";
  EXPECT_TRUE(form.model().running());
}

// Start without a device list once added its lines to the previous run's file, with hours
// counted from that run's start.
TEST_F(power_monitor_window, start_without_a_device_list_begins_a_run_of_its_own) {
  form.start_button->click();
  links.clock = kStart + 2 * kHour;
  form.add_voltage(5, 3.9f);
  form.Timer1Timer();
  const std::string first = form.model().csv_file_name();
  form.stop_button->click();

  links.exists = false;
  links.clock = kStart + 5 * kHour;
  form.start_button->click();
  EXPECT_NE(form.model().csv_file_name(), first);
  EXPECT_EQ(form.model().csv_file_name(), dir.path() + "/powermon_log_2026_12_15_001.csv");
  EXPECT_DOUBLE_EQ(form.model().start_time(), links.clock);
  EXPECT_TRUE(form.model().entries().empty());
  // Half an hour into the second run. Counted from the first run's start it would be 5.5 hours.
  links.clock += 0.5 * kHour;
  form.Timer1Timer();
  form.Timer2Timer();
  EXPECT_EQ(testsupport::read_crlf_lines(first).size(), 1u) << "the earlier run's file is left as it was";
  const auto lines = testsupport::read_crlf_lines(form.model().csv_file_name());
  ASSERT_EQ(lines.size(), 1u);
  // Without entries a line still goes out on the timer: the stamp, the hours and their separator,
  // and nothing after.
  EXPECT_EQ(after_stamp(lines[0], ","), "0.50,");
  form.open_window();
  form.Timer2Timer();
  EXPECT_EQ(form.time_label->text(), "00:30:00");
}

namespace {

// Handed to the samples link as a function, so the window is looked up when a voltage arrives and
// may be made after listening began. Null means no window yet.
Tpower_monitor_form* g_monitor = nullptr;
Tpower_monitor_form* monitor_window() { return g_monitor; }

// Another listener to the voltages.
class voltages_before {
 public:
  // Kept at full width, so an address that does not fit a byte is seen as it was sent.
  std::vector<int32_t> addresses;
};

}  // namespace

// The state answers' voltages as the device code sends them: only one-byte addresses reach
// the run's entries (257 must not land on device 1's), and every other listener hears them.
TEST_F(power_monitor_window, the_state_answers_voltages_reach_the_run_only_for_one_byte_addresses) {
  testsupport::device_events_cleared cleared;
  voltages_before before;
  device_events().supply_voltage.add("other",
                                     [&](int32_t address, float) { before.addresses.push_back(address); });
  power_monitor_samples link(&monitor_window);
  link.listen(device_events());
  device_events().supply_voltage.notify(5, 3.9f);  // no window yet
  g_monitor = &form;
  links.devices = {1, 5};
  form.open_window();
  form.start_button->click();
  ASSERT_EQ(form.model().entries().size(), 2u);
  struct sample_case {
    int32_t address;
    float volts;
    float entry1_latest;  // device 1's latest after it
  };
  // 257, -255 and 513 all have 1 as their low byte, so a plain cast would land each on device 1.
  // The first two come before any real sample and must leave 0; 513 comes after 3.7 and must not
  // overwrite it.
  const sample_case cases[] = {{257, 3.1f, 0}, {-255, 3.2f, 0}, {1, 3.7f, 3.7f}, {513, 3.3f, 3.7f}};
  for (const sample_case& c : cases) {
    device_events().supply_voltage.notify(c.address, c.volts);
    EXPECT_FLOAT_EQ(form.model().entries()[0].latest_volts, c.entry1_latest) << c.address;
  }
  device_events().supply_voltage.notify(5, 4.0f);
  EXPECT_FLOAT_EQ(form.model().entries()[1].latest_volts, 4.0f);
  // The first 5 was sent while there was no window: the run missed it, this listener did not.
  EXPECT_EQ(before.addresses, (std::vector<int32_t>{5, 257, -255, 1, 513, 5}));
  // The fixture owns the window and destroys it after this body, so the global pointer must not
  // outlive it.
  g_monitor = nullptr;
}
