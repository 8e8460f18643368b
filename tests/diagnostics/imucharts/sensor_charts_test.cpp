// The sensor charts: the device check's texts, the ring that samples overwrite, the
// accelerometer's averaging and points, the gyroscope's drift, the picture.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QLineSeries>
#include <QPushButton>
#include <QValueAxis>

#include <filesystem>
#include <functional>

#include "app/widgets/edit_wrappers.h"
#include "diagnostics/imucharts/sensor_charts.h"
#include "diagnostics/imucharts/window/sensor_chart_forms.h"
#include "support/doc_picture.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

namespace vz {
namespace {

// Runs the sensor charts from the bottom up: the device check and the models without widgets
// first, then the windows, fed by direct calls instead of a live stream. The models write into
// rings, and the tests read the curves back at the slot where a sample landed. In each window test
// the Qt application comes before the first form, and a form is opened before it is fed. The
// magnetometer window also needs its timer method run, since it drops samples until its device
// check passes.
constexpr int32_t kModem = 48, kRovik = 57, kBeacon = 56;

TEST(sensor_device_check, texts_by_network_and_selection) {
  struct row {
    sensor_kind kind;
    sensor_device_facts facts;
    bool ok;
    const char* text;
  };
  // The facts begin with whether a device is selected, device 0's type and the selected type.
  // Under a modem, a fourth value of 1 brings the request for raw IMU data; at 2 the accelerometer
  // still needs the fifth fact. A selected type of 0 counts as no beacon, even with the first fact
  // true.
  const std::vector<row> rows = {
      {sensor_kind::gyroscope, {false, kModem, -1, 0, false}, false, "Select beacon to see gyroscope data"},
      {sensor_kind::gyroscope, {true, kModem, kBeacon, 2, true}, false, "Select mobile beacon to see gyroscope data"},
      {sensor_kind::gyroscope, {true, kModem, kRovik, 1, true}, false,
       "Enable 'Interfaces/IMU via modem/Raw IMU data' to see gyroscope data"},
      {sensor_kind::compass, {true, kModem, 31, 1, true}, false,
       "Enable 'Interfaces/IMU via modem/Raw IMU data' to see compass data"},
      {sensor_kind::accelerometer, {true, kModem, kRovik, 1, true}, false,
       "Enable 'Interfaces/IMU via modem/Raw IMU data' to see accelerometer data"},
      {sensor_kind::accelerometer, {true, kModem, kRovik, 2, false}, false,
       "Enable 'Interfaces/IMU via modem/Raw IMU data/IMU raw acceleration' to see accelerometer data"},
      {sensor_kind::accelerometer, {true, kModem, kRovik, 2, true}, true, ""},
      {sensor_kind::accelerometer, {true, kModem, 0, 2, true}, false, "Select beacon to see accelerometer data"},
      {sensor_kind::compass, {true, kModem, kRovik, 2, true}, false,
       "Select mobile beacon HW v2.7 to see compass data"},
      // A beacon on the main port: the selected device itself must carry the sensor.
      {sensor_kind::gyroscope, {true, kBeacon, kBeacon, 0, false}, true, ""},
      {sensor_kind::compass, {true, kBeacon, kBeacon, 0, false}, false, "Select beacon HW v2.7 to see compass data"},
      {sensor_kind::compass, {true, kBeacon, 30, 0, false}, true, ""},
  };
  for (const row& r : rows) {
    const sensor_check_result got = sensor_device_check(r.kind, r.facts);
    EXPECT_EQ(got.ok, r.ok) << r.text;
    // Only refusals have their text compared; for accepted rows the empty text is just a filler.
    if (!r.ok) EXPECT_EQ(got.text, r.text);
  }
}

TEST(accel_chart_model, averaging_window_and_restart) {
  accel_chart_model m;
  struct row {
    int32_t setting, window;
  };
  // The window stays within 1 to 99 samples: 100 is cut to 99, and 0 is raised to 1 so that the
  // mean has a sample to work on.
  for (const row& r : {row{100, 99}, row{99, 99}, row{1, 1}, row{0, 1}, row{20, 20}}) {
    m.set_averaging(r.setting);
    EXPECT_EQ(m.averaging_window(), r.window) << r.setting;
  }
  // Averaging 100: the mean of the last 99 samples.
  m.set_averaging(100);
  // With 1000 points the 300 samples do not wrap, so the slot before the write position is surely
  // the newest one.
  m.reset_chart(1000);
  for (int i = 1; i <= 300; ++i) m.add_sample(float(i), 0, 0);
  const int32_t last = m.position() - 1;
  EXPECT_NEAR(m.series()[3][size_t(last)], (300 + 202) / 2.0, 1e-3);  // 202 .. 300
  // After a restart the first sample puts the same value into both curves.
  m.reset_chart(1000);
  // The averaging is still 99 here, so equal curves prove that the restart forgot the earlier
  // samples. The slot is checked first because -1 cast to size_t would index far outside the
  // curve.
  const int32_t at = m.add_sample(500, -7, 3);
  ASSERT_GE(at, 0);
  EXPECT_EQ(m.series()[0][size_t(at)], m.series()[3][size_t(at)]);
  EXPECT_EQ(m.series()[1][size_t(at)], m.series()[4][size_t(at)]);
  // Averaging 1: the averaged curves equal the raw ones.
  m.set_averaging(1);
  // There is no restart before this loop: the first value, 0, must not be mixed with the 500 added
  // just before.
  for (int i = 0; i < 10; ++i) {
    const int32_t k = m.add_sample(float(i * 3), 0, 0);
    EXPECT_EQ(m.series()[0][size_t(k)], m.series()[3][size_t(k)]);
  }
}

TEST(accel_chart_model, lowering_the_points_leaves_a_gap_until_the_ring_returns) {
  accel_chart_model m;
  m.reset_chart(500);
  for (int i = 0; i < 300; ++i) m.add_sample(1, 1, 1);
  // The restart changes the number of points but leaves the write position at 300. The next sample
  // finds no slot and sends the position back to 0, so exactly one sample goes unplotted.
  m.reset_chart(100);
  EXPECT_EQ(m.add_sample(2, 2, 2), -1);  // position 300 lies beyond the 100 points
  EXPECT_EQ(m.add_sample(2, 2, 2), 0);
}

TEST(sensor_ring, wraps_after_99) {
  sensor_ring r;
  for (int i = 0; i < 100; ++i) EXPECT_EQ(r.add(i, 0, 0), i);
  // Slots 0 to 99 are full, so the 101st sample replaces the oldest one instead of extending the
  // curves.
  EXPECT_EQ(r.add(7, 8, 9), 0);
  EXPECT_EQ(r.series()[2][0], 9);
}

TEST(gyro_angle_drift, thirty_seconds_and_a_second_press_stops) {
  gyro_angle_drift d;
  // Angles are in tenths: zeroing at 100 makes a later 125 read (125 - 100) / 10 = 2.5.
  d.update_angles(0, 0, 100);
  d.zero_z();
  d.update_angles(0, 0, 125);
  EXPECT_EQ(d.z_text(), "2.5");
  d.toggle();
  // The first angles after the start are only remembered. Drift is the difference from them: x
  // gives (15 - 10) / 10 = 0.5 and z gives (10 - 30) / 10 = -2.0, whatever zero was set for z
  // before.
  d.update_angles(10, 20, 30);  // the baseline
  d.update_angles(15, 20, 10);
  EXPECT_EQ(d.drift_texts()[0], "0.5");
  EXPECT_EQ(d.drift_texts()[2], "-2.0");
  // A tick answers whether the run goes on: 29 times yes, then the 30th ends it by itself.
  for (int i = 0; i < 29; ++i) EXPECT_TRUE(d.tick());
  EXPECT_FALSE(d.tick());
  EXPECT_EQ(d.seconds(), 30);
  d.update_angles(99, 99, 99);
  EXPECT_EQ(d.drift_texts()[0], "0.5");  // the labels keep the last drift
  // The finished run no longer counts as running, so this press starts a new one and the press
  // after the tick stops it early.
  d.toggle();
  d.tick();
  d.toggle();
  EXPECT_FALSE(d.running());
}

TEST(accel_data_form, window_check_averaging_and_picture) {
  testsupport::qt_app();
  testsupport::temp_folder folder;
  Taccel_data_form form;
  form.picture_folder = [&] { return folder.path() + "/"; };
  // A fixed date makes the file names predictable; only the running number is left to the form.
  form.picture_date = [] { return std::string("2026_12_15"); };
  form.open();
  form.show_device_status({true, kModem, kRovik, 1, true});
  EXPECT_TRUE(form.msg_label->isVisible());
  EXPECT_EQ(form.msg_label->text().toStdString(),
            "Enable 'Interfaces/IMU via modem/Raw IMU data' to see accelerometer data");
  form.averaging().set_value(100);
  form.averaging().apply();
  // The failed check shows its message but does not keep samples out of this window, unlike the
  // magnetometer's.
  for (int i = 1; i <= 150; ++i) form.add_sample(float(i), float(-i), 1000);
  // The chart has 100 points, so sample 150 lands in slot 149 % 100 = 49. Its average covers the
  // last 99 values, 52 to 150, which gives 101.
  const QPointF p = form.series[3]->at(149 % 100);
  EXPECT_NEAR(p.y(), (150 + 52) / 2.0, 1e-3);
  form.show_device_status({true, kModem, kRovik, 2, true});
  EXPECT_FALSE(form.msg_label->isVisible());
  form.save_buttonClick();
  // The second save must take the next number, 001, and leave picture 000 in place.
  form.save_buttonClick();
  EXPECT_EQ(form.last_picture(), folder.path() + "/imu_graph_2026_12_15_001.png");
  QImage picture(QString::fromStdString(folder.path() + "/imu_graph_2026_12_15_000.png"));
  EXPECT_FALSE(picture.isNull());
  EXPECT_EQ(picture.width(), form.width() - 1);
  testsupport::save_doc_picture(form, "accelerometer_data.png");
}

TEST(compass_data_form, draws_nothing_until_its_check_passes) {
  testsupport::qt_app();
  Tcompass_data_form form;
  // Type 56 has no compass, so the check fails at first. The callback reads this variable by
  // reference, and the change to 31 below reaches the next timer call.
  sensor_device_facts f{true, kBeacon, kBeacon, 0, false};
  form.facts = [&] { return std::optional<sensor_device_facts>(f); };
  form.open();
  // No check has run yet at this point, and the sample is dropped all the same.
  form.add_sample(1, 2, 3);
  EXPECT_EQ(form.ring().position(), 0);
  form.Timer1Timer();
  EXPECT_TRUE(form.ignoring());
  f.selected_type = 31;
  form.Timer1Timer();
  form.add_sample(1, 2, 3);
  EXPECT_EQ(form.ring().position(), 1);
  EXPECT_EQ(form.series[2]->at(0).y(), 3);
}

TEST(gyro_data_form, admin_extras_and_samples) {
  testsupport::qt_app();
  Tgyro_data_form form;
  form.open();
  // Visibility is asked relative to the form, so the answer concerns the panel's own state and not
  // whether the window is on screen.
  EXPECT_FALSE(form.drift_panel->isVisibleTo(&form));
  form.interface_mode_changed(true);
  EXPECT_TRUE(form.drift_panel->isVisibleTo(&form));
  // Exactly 100 samples fill the ring without wrapping, so slot 42 still holds sample 42, x = 420.
  // The z curve jumps between -500 and 500 every ten samples.
  for (int i = 0; i < 100; ++i) form.add_sample(i * 10, -i * 10, 500 * ((i / 10) % 2 ? 1 : -1));
  form.update_angles(0, 0, 123);
  EXPECT_EQ(form.gyro_ang_z_label->text(), "12.3");
  EXPECT_EQ(form.series[0]->at(42).y(), 420);
  testsupport::save_doc_picture(form, "gyroscope_data.png");
}

// In "auto" the vertical axis follows the samples: the magnetometer's default, and any
// window the operator switches to it; a fixed scale stays put; Clear fits the axis again.
TEST(sensor_chart_forms, the_auto_scale_follows_the_samples_and_a_fixed_one_stays) {
  testsupport::qt_app();
  Tgyro_data_form gyro;
  Tcompass_data_form compass;
  Taccel_data_form accel;
  sensor_device_facts f{true, kBeacon, 31, 0, false};
  compass.facts = [&] { return std::optional<sensor_device_facts>(f); };
  struct window_case {
    const char* name;
    Tsensor_chart_form* form;
    // One signature for all three windows lets the same steps run on each; the accelerometer's
    // wrapper converts to float.
    std::function<void(int32_t, int32_t, int32_t)> add;
  };
  const window_case windows[] = {
      {"gyroscope", &gyro, [&](int32_t x, int32_t y, int32_t z) { gyro.add_sample(x, y, z); }},
      {"magnetometer", &compass, [&](int32_t x, int32_t y, int32_t z) { compass.add_sample(x, y, z); }},
      {"accelerometer", &accel, [&](int32_t x, int32_t y, int32_t z) { accel.add_sample(float(x), float(y), float(z)); }},
  };
  for (const window_case& w : windows) {
    SCOPED_TRACE(w.name);
    w.form->open();
    compass.Timer1Timer();  // the magnetometer takes samples once its check passed
    w.form->scale_selector->button(0)->click();  // "auto"
    EXPECT_TRUE(w.form->auto_scale());
    // A single sample must widen the axis both ways, to -150 for y and to 400 for z.
    w.add(200, -150, 400);
    EXPECT_LE(w.form->axis_y()->min(), -150);
    EXPECT_GE(w.form->axis_y()->max(), 400);
    w.add(3000, 0, 0);
    EXPECT_GE(w.form->axis_y()->max(), 3000);
    // With the samples gone the axis falls back to 0 to 1, not to the range it had grown to.
    w.form->clear_button->click();
    EXPECT_EQ(w.form->axis_y()->min(), 0);
    EXPECT_EQ(w.form->axis_y()->max(), 1);
    // A fixed scale keeps its range whatever comes.
    w.form->scale_selector->button(2)->click();
    EXPECT_FALSE(w.form->auto_scale());
    // The limits are read after the switch and compared exactly, so even a small adjustment by the
    // 50000 sample would fail.
    const double lo = w.form->axis_y()->min(), hi = w.form->axis_y()->max();
    w.add(50000, -50000, 0);
    EXPECT_EQ(w.form->axis_y()->min(), lo);
    EXPECT_EQ(w.form->axis_y()->max(), hi);
    w.form->close();
  }
}

}  // namespace
}  // namespace vz
