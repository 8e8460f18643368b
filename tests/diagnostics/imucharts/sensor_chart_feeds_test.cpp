// What reaches the sensor charts: the raw IMU stream of the selected device only, and only
// while a chart shows, every record reaching the IMU log as well; device 0's gyroscope answers
// whether the chart shows or not (they are asked only while it shows), and the question
// passes to the windows plugged before; nothing breaks before the windows are made; the
// device check's facts of the device list.
#include "diagnostics/imucharts/window/sensor_chart_feeds.h"

#include <gtest/gtest.h>

#include <QLabel>

#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "support/qt_app.h"
#include "tests/devices/params/row_fixture.h"

namespace vz {
namespace {

trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }

struct counting_log : live_imu_log_stand_in {
  int samples = 0;
  void add_imu_sample(const raw_imu&, int32_t, int32_t) override { ++samples; }
};

struct asking_windows : block_windows {
  bool shown = false;
  int samples = 0;
  bool gyroscope_window_shown() override { return shown; }
  void gyroscope_samples(const int32_t*, const int32_t*) override { ++samples; }
};

raw_imu record_of(uint8_t address) {
  raw_imu r{};
  r.address = address;
  r.gyro[0] = 11;
  return r;
}

class sensor_chart_feeds_test : public ::testing::Test {
 protected:
  sensor_chart_feeds_test() {
    testsupport::qt_app();
    testsupport::ensure_string_table();
    the_list = &list;
    for (uint8_t a : {7, 8}) {
      list.device(a)->active = true;
      list.device(a)->type_code = 57;
    }
    list.set_selected_device(list.device(7));
  }
  ~sensor_chart_feeds_test() override {
    the_list = nullptr;
    delete w.gyro.data();
  }
  int gyro_points() const { return w.gyro ? w.gyro->ring().position() : -1; }

  trobots_list list;
  sensor_chart_windows w;
};

TEST_F(sensor_chart_feeds_test, the_stream_feeds_a_shown_chart_with_the_selected_device_only) {
  counting_log log;
  live_links().imu_log = &log;
  imu_stream_to_charts feed(w, &list_of_test);
  feed.listen(raw_imu_listeners());
  hand_raw_imu_sample(record_of(7), 1, 0);  // no window made yet
  EXPECT_EQ(log.samples, 1);

  w.gyro = new Tgyro_data_form;
  w.gyro->open();
  struct row {
    uint8_t address;
    bool shown;
    int points;
  };
  for (const row& r : {row{7, true, 1}, row{8, true, 1}, row{7, false, 1}, row{7, true, 2}}) {
    w.gyro->setVisible(r.shown);
    hand_raw_imu_sample(record_of(r.address), 1, 0);
    EXPECT_EQ(gyro_points(), r.points) << int(r.address) << r.shown;
  }
  EXPECT_EQ(log.samples, 5) << "every record goes on to the IMU log";

  list.set_selected_device(list.device(8));
  hand_raw_imu_sample(record_of(7), 1, 0);
  EXPECT_EQ(gyro_points(), 2) << "the selection moved away";
  EXPECT_EQ(log.samples, 6);
  reset_live_links();
  EXPECT_TRUE(raw_imu_listeners().empty()) << "the listeners go with the links";
}

TEST_F(sensor_chart_feeds_test, device0s_gyroscope_answers_reach_the_chart_shown_or_not) {
  // The charts and another window that asks for the data, as the program lists them.
  asking_windows other;
  gyroscope_answers_to_charts answers(w);
  block_window_list windows;
  ASSERT_TRUE(windows.add("other window", other));
  ASSERT_TRUE(windows.add("gyroscope chart and 3D box", answers));
  EXPECT_FALSE(windows.add("gyroscope chart and 3D box", answers)) << "a second registration is refused";
  EXPECT_EQ(windows.names(), (std::vector<std::string>{"other window", "gyroscope chart and 3D box"}));
  const int32_t rates[3] = {1, 2, 3}, angles[3] = {0, 0, 45};
  windows.gyroscope_samples(rates, angles);  // no window made yet
  EXPECT_EQ(other.samples, 1);

  w.gyro = new Tgyro_data_form;
  // Whether the data is asked: any of the windows, each case on its own.
  const struct {
    bool other_asks;
    bool chart_shown;
    bool asked;
  } cases[] = {{false, false, false}, {true, false, true}, {false, true, true}, {true, true, true}};
  for (const auto& c : cases) {
    other.shown = c.other_asks;
    if (c.chart_shown) {
      w.gyro->open();
    } else {
      w.gyro->hide();
    }
    EXPECT_EQ(windows.gyroscope_window_shown(), c.asked) << "other " << c.other_asks << ", chart " << c.chart_shown;
  }
  windows.gyroscope_samples(rates, angles);
  EXPECT_EQ(gyro_points(), 1) << "an answer asked for while the chart showed still counts";
  EXPECT_EQ(w.gyro->gyro_ang_z_label->text(), "4.5");
  EXPECT_EQ(other.samples, 2) << "every window hears each answer once";
}

TEST_F(sensor_chart_feeds_test, the_device_check_reads_device0_and_the_selection) {
  EXPECT_FALSE(sensor_facts(nullptr, sensor_kind::gyroscope));
  list.device0()->type_code = 48;
  std::optional<sensor_device_facts> f = sensor_facts(&list, sensor_kind::compass);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->device0_type, 48);
  EXPECT_TRUE(f->selected);
  EXPECT_EQ(f->selected_type, 57);
  EXPECT_FALSE(timing_band_of(&list).empty());
  EXPECT_TRUE(timing_band_of(nullptr).empty());

  accel_monitor_devices monitored(&list_of_test);
  EXPECT_EQ(monitored.device0_type_code(), 48);
  ASSERT_TRUE(monitored.selected_device());
  EXPECT_EQ(monitored.selected_device()->type_code, 57);
  the_list = nullptr;
  EXPECT_FALSE(monitored.list_exists());
  EXPECT_EQ(monitored.device0_type_code(), 0);
}

}  // namespace
}  // namespace vz
