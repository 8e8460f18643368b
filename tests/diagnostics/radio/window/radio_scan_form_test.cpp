// The radio spectrum scan window off screen, driven by its buttons and boxes: the sweep's
// commands and chart from device 0's samples, freezing, captured curves, the RSSI range,
// and the pictures it saves.
#include <gtest/gtest.h>

#include <QChart>
#include <QChartView>
#include <QCheckBox>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>

#include "app/widgets/edit_wrappers.h"
#include "base/strings/string_table.h"
#include "base/util/data_folders.h"
#include "base/util/file_stamps.h"
#include "devices/link_fakes.h"
#include "diagnostics/radio/fake_radio_devices.h"
#include "diagnostics/radio/window/radio_scan_follows_devices.h"
#include "diagnostics/radio/window/radio_scan_form.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

// Copies the Qt list into a std::vector so that one EXPECT_EQ compares a whole series with a
// braced list, its order and point count included.
std::vector<QPointF> points_of(const QLineSeries* s) {
  const auto list = s->points();
  return {list.begin(), list.end()};
}

class radio_scan_window : public ::testing::Test {
 protected:
  // The string table belongs to the whole process, so it is built only when still empty; a later
  // test that finds entries in it leaves it alone.
  void SetUp() override {
    testsupport::qt_app();
    if (string_entry_count() == 0) build_string_table();
  }
  // Start 412, finish 414, step 1: three points.
  void three_points(Tradio_scan_form& form) {
    // Setting the text alone does not reach the sweep; the wrapper's apply() is what commits it,
    // as it does for the other boxes here. Start and step keep their defaults, which gives 412,
    // 413 and 414.
    form.ffinish_edit->setText("414.0");
    form.ffinish_wrap->apply();
  }
  // One point measured: its command, its acknowledgement, then the sample.
  void measure(Tradio_scan_form& form, int32_t rssi) {
    // The value -99 is not charted: no command has been acknowledged yet, so this sample only
    // makes the form send its first command. The acknowledgement then puts the form at that point,
    // and the next sample is stored there. Later points need no such leading sample, because a
    // stored sample also sends the command for the next point.
    form.scan_sample(-99);
    form.scan_acknowledged();
    form.scan_sample(rssi);
  }
  testsupport::fake_radio_devices devices;
};

}  // namespace

TEST_F(radio_scan_window, opens_stopped_with_the_default_band_of_points) {
  Tradio_scan_form form(devices);
  form.open_window();
  EXPECT_TRUE(form.isVisible());
  EXPECT_EQ(form.windowTitle(), "Scan radio frequencys");
  EXPECT_EQ(form.start_stop_button->text(), "START");
  EXPECT_FALSE(form.freeze_button->isVisible());
  // Both ends count: 464 - 412 + 1 = 53 points at the default step of 1.
  EXPECT_EQ(form.chart_rssi_serie->count(), 53);
  // A point not measured yet stands at -80, which is also what the later tests expect of untouched
  // points.
  EXPECT_EQ(points_of(form.cur_point_serie), (std::vector<QPointF>{{412, -80}}));
  EXPECT_EQ(form.frequency_axis->min(), 412);
  EXPECT_EQ(form.frequency_axis->max(), 464);
  EXPECT_EQ(form.rssi_axis->min(), -100);
  EXPECT_EQ(form.rssi_axis->max(), 0);
  form.scan_sample(-50);  // stopped: nothing
  EXPECT_TRUE(devices.scans.empty());
}

TEST_F(radio_scan_window, start_sweeps_and_charts_each_sample_and_stop_sends_the_stop) {
  Tradio_scan_form form(devices);
  form.open_window();
  three_points(form);
  form.start_stop_button->click();
  EXPECT_EQ(form.start_stop_button->text(), "STOP");
  EXPECT_TRUE(form.freeze_button->isVisible());
  // Pressing START sends no command by itself; the first goes out with the next sample from device
  // 0.
  EXPECT_TRUE(devices.scans.empty());
  measure(form, -50);
  EXPECT_EQ(points_of(form.chart_rssi_serie), (std::vector<QPointF>{{412, -50}, {413, -80}, {414, -80}}));
  EXPECT_EQ(points_of(form.cur_point_serie), (std::vector<QPointF>{{412, -50}}));
  // The -50 sample has already sent the command for 413, so an acknowledgement and one sample
  // finish this point.
  form.scan_acknowledged();
  form.scan_sample(-61);
  EXPECT_EQ(points_of(form.cur_point_serie), (std::vector<QPointF>{{413, -61}}));
  form.start_stop_button->click();
  EXPECT_EQ(form.start_stop_button->text(), "START");
  EXPECT_FALSE(form.freeze_button->isVisible());
  // Traced: -99 sends 412, -50 sends 413, -61 sends 414, and the stop click adds 0 at once,
  // although 414 has not been acknowledged.
  EXPECT_EQ(devices.scans, (std::vector<float>{412.0f, 413.0f, 414.0f, 0.0f}));
}

TEST_F(radio_scan_window, a_frozen_chart_keeps_its_picture_while_the_points_are_measured) {
  Tradio_scan_form form(devices);
  form.open_window();
  three_points(form);
  form.start_stop_button->click();
  measure(form, -50);
  form.freeze_button->click();
  EXPECT_EQ(form.freeze_button->text(), "Unfreeze");
  form.scan_acknowledged();
  form.scan_sample(-61);
  // Freezing holds back the chart only. The sweep goes on and stores -61 for 413 in its own
  // points, while the series still shows the unmeasured -80.
  EXPECT_EQ(form.scan().points()[1].rssi_dbm, -61.0f);
  EXPECT_EQ(form.chart_rssi_serie->at(1), QPointF(413, -80));
  form.freeze_button->click();
  EXPECT_EQ(form.freeze_button->text(), "Freeze");
  // Unfreezing redraws nothing; the point shows once it is measured again.
  EXPECT_EQ(form.chart_rssi_serie->at(1), QPointF(413, -80));
}

TEST_F(radio_scan_window, captures_copy_the_spectrum_and_clear_keeps_the_two_own_series) {
  Tradio_scan_form form(devices);
  form.open_window();
  three_points(form);
  form.start_stop_button->click();
  measure(form, -50);
  form.capture_button->click();
  form.capture_button->click();
  ASSERT_EQ(form.capture_count(), 2);
  // The form's own two series, the spectrum and the current point, come first in the chart, so
  // index 2 is the first capture. The cast is unchecked and relies on that order.
  const auto* capture = static_cast<QLineSeries*>(form.chart_scan->chart()->series()[2]);
  EXPECT_EQ(capture->color(), QColor(0x00, 0x80, 0x00));
  // No sample arrived after the capture clicks, so the copy must still match the live spectrum
  // point for point.
  EXPECT_EQ(points_of(capture), points_of(form.chart_rssi_serie));
  form.show_captures_check->click();
  // Each check box works on its own group of series: this one hides the captures and leaves the
  // spectrum showing, the signal box hides the spectrum and the current point together.
  EXPECT_FALSE(capture->isVisible());
  EXPECT_TRUE(form.chart_rssi_serie->isVisible());
  form.show_signal_check->click();
  EXPECT_FALSE(form.chart_rssi_serie->isVisible());
  EXPECT_FALSE(form.cur_point_serie->isVisible());
  form.clear_captures_button->click();
  EXPECT_EQ(form.capture_count(), 0);
  // Clearing takes both captures out of the chart itself, not just out of the count, so the chart
  // is back to the two series it opened with.
  EXPECT_EQ(form.chart_scan->chart()->series().size(), 2);
}

TEST_F(radio_scan_window, crossed_rssi_ends_put_the_other_end_back) {
  Tradio_scan_form form(devices);
  form.open_window();
  form.rssi_min_edit->setText("-80");
  form.rssi_min_wrap->apply();
  // The minimum is -80 when -90 is typed as maximum, so the ends cross. The value just typed wins
  // and the other end returns to its default, here -100.
  form.rssi_max_edit->setText("-90");
  form.rssi_max_wrap->apply();
  EXPECT_EQ(form.rssi_min_edit->text(), "-100");
  EXPECT_EQ(form.rssi_axis->min(), -100);
  EXPECT_EQ(form.rssi_axis->max(), -90);
  form.rssi_max_edit->setText("-60");
  form.rssi_max_wrap->apply();
  // The same rule from the other side: -50 lies above the maximum of -60, so the maximum returns
  // to 0 and the axis becomes -50 to 0.
  form.rssi_min_edit->setText("-50");
  form.rssi_min_wrap->apply();
  EXPECT_EQ(form.rssi_max_edit->text(), "0");
  EXPECT_EQ(form.rssi_axis->min(), -50);
  EXPECT_EQ(form.rssi_axis->max(), 0);
}

TEST_F(radio_scan_window, start_above_finish_gives_an_empty_sweep_that_sends_nothing) {
  Tradio_scan_form form(devices);
  form.open_window();
  // The finish stays at 464, so a start of 500 leaves no point between them. Both series must
  // become empty, the current point too, since there is no point for it to mark.
  form.fstart_edit->setText("500.0");
  form.fstart_wrap->apply();
  EXPECT_EQ(form.chart_rssi_serie->count(), 0);
  EXPECT_EQ(form.cur_point_serie->count(), 0);
  form.start_stop_button->click();
  // The full exchange that normally stores a point must neither send a command nor move the index
  // when the sweep has no points.
  measure(form, -50);
  EXPECT_TRUE(devices.scans.empty());
  EXPECT_EQ(form.scan().current(), 0);
}

TEST_F(radio_scan_window, without_a_unit_start_and_save_do_nothing_and_closing_stops_quietly) {
  Tradio_scan_form form(devices);
  form.open_window();
  devices.target = false;
  form.start_stop_button->click();
  EXPECT_EQ(form.start_stop_button->text(), "START");
  // With no unit, saving gives an empty path instead of a file name.
  EXPECT_EQ(form.save_picture(), "");
  devices.target = true;
  form.start_stop_button->click();
  // This sends the command for 412 and leaves it unanswered, so the window is closed with a
  // command under way. Closing then adds no stop of its own until that answer comes.
  form.scan_sample(-99);
  form.close_button->click();
  EXPECT_FALSE(form.scan().running());
  EXPECT_EQ(devices.scans, (std::vector<float>{412.0f}));
  form.scan_acknowledged();  // the answer to the command still under way stops the unit
  EXPECT_EQ(devices.scans, (std::vector<float>{412.0f, 0.0f}));
  form.scan_sample(-50);  // hidden: no sample taken
  EXPECT_EQ(form.scan().points()[0].rssi_dbm, -80.0f);
}

TEST_F(radio_scan_window, pictures_are_numbered_for_the_run_in_the_scanner_folder) {
  // The counter outlives a window, so it is set to 0 here to make the first number 000 whatever
  // ran before.
  radio_spectrum_picture_counter() = 0;
  Tradio_scan_form form(devices);
  form.resize(640, 400);
  form.open_window();
  const std::string folder = program_subfolder("radio_freq_scanner");
  const std::string first = form.save_picture();
  // The button and the direct call share one counter, so this second picture gets 001 and the
  // counter ends at 2.
  form.save_button->click();
  const std::string stem = folder + "radio_spectrum_" + file_stamp_date() + "_n03_";
  EXPECT_EQ(first, stem + "000.png");
  ASSERT_TRUE(QFile::exists(QString::fromStdString(stem + "001.png")));
  const QImage picture(QString::fromStdString(first));
  ASSERT_FALSE(picture.isNull());
  // The picture is one pixel smaller than the window each way: a 640 by 400 window gives 639 by
  // 399.
  EXPECT_EQ(picture.size(), QSize(form.width() - 1, form.height() - 1));
  EXPECT_FALSE(picture.hasAlphaChannel());
  EXPECT_EQ(radio_spectrum_picture_counter(), 2);
}

namespace {

// The link is given a function rather than a window, so it can be set up before the window exists.
// Null means there is no window.
Tradio_scan_form* g_scan_form = nullptr;
Tradio_scan_form* scan_form() { return g_scan_form; }

// What reaches another listener to the scan's events.
class scan_news {
 public:
  // Both lambdas hold this object's address, so it must stay alive for as long as the events can
  // still be notified.
  void listen(device_event_lists& events) {
    events.radio_scan_started.add("other", [this](bool ok) { started.push_back(ok); });
    events.radio_scan_sample.add("other", [this](int32_t rssi) { samples.push_back(rssi); });
  }
  std::vector<bool> started;
  std::vector<int32_t> samples;
};

}  // namespace

// The device code's scan answers through the events the window listens to: an answered
// command puts the window at its point, a failed one skips it, and device 0's RSSI is a
// sample only while the window shows; the other listeners hear everything.
TEST_F(radio_scan_window, the_device_codes_scan_answers_reach_the_window_through_its_link) {
  testsupport::device_events_cleared cleared;
  scan_news before;
  before.listen(device_events());
  radio_scan_follows_devices window_link(&scan_form);
  window_link.listen(device_events());
  // Plays the part of the device code: each call only notifies the event list, so the window can
  // hear of it through its link alone.
  struct {
    void radio_scan_started(bool ok) { device_events().radio_scan_started.notify(ok); }
    void radio_scan_sample(int32_t rssi) { device_events().radio_scan_sample.notify(rssi); }
  } link;
  link.radio_scan_started(true);  // no window yet
  link.radio_scan_sample(-40);
  Tradio_scan_form form(devices);
  g_scan_form = &form;
  form.open_window();
  three_points(form);
  form.start_stop_button->click();
  link.radio_scan_sample(-99);
  link.radio_scan_started(true);
  link.radio_scan_sample(-50);
  EXPECT_EQ(points_of(form.cur_point_serie), (std::vector<QPointF>{{412, -50}}));
  // The -50 sample had sent 413. After its failure the next acknowledgement and sample belong to
  // 414, with no extra sample in between, and 413 gets no value.
  link.radio_scan_started(false);  // 413 skipped
  link.radio_scan_started(true);
  link.radio_scan_sample(-61);
  EXPECT_EQ(points_of(form.cur_point_serie), (std::vector<QPointF>{{414, -61}}));
  // Hiding does not unhook the link. The acknowledgement and the sample still go round the
  // listeners, but -20 must not be stored.
  form.hide();
  link.radio_scan_started(true);
  link.radio_scan_sample(-20);
  EXPECT_EQ(form.scan().points()[0].rssi_dbm, -50.0f) << "hidden: no sample taken";
  // The other listener's lists also hold the two events from before the window existed and the two
  // from after it was hidden.
  EXPECT_EQ(before.started, (std::vector<bool>{true, true, false, true, true}));
  EXPECT_EQ(before.samples, (std::vector<int32_t>{-40, -99, -50, -61, -20}));
  // The form is a local of this test, so the pointer is cleared before it would be left pointing
  // at a destroyed window.
  g_scan_form = nullptr;
}
