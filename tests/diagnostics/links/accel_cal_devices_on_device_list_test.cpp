// The accelerometer calibration's device side through the program's queue and the library
// against the simulated network: the selected device's kind-2 readings reach the window
// while it shows, and Reset, Calibrate and the averaging count land in the device's IMU
// block as the device keeps it.
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "devices/blocks/imu_block.h"
#include "devices/blocks/network_fixture.h"
#include "devices/link_fakes.h"
#include "devices/records/parameter_tree.h"
#include "devices/requests/block_requests.h"
#include "diagnostics/accelcal/accelcal_links.h"
#include "diagnostics/links/accel_cal_devices_on_device_list.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconType = 56;
constexpr uint8_t kAddress = 5;

// The calibration window and the accelerometer chart as the device events reach them.
class window_fake {
 public:
  // The handlers capture this and read the fields when an event asks, so a test can change shown,
  // chart_shown or averaging between two reads and the next one sees it. The fake must stay in
  // place while the event lists can still call it.
  void listen(device_event_lists& events) {
    events.accel_calibration_shown.add("calibration", [this] { return shown; });
    events.accel_calibration_sample.add("calibration", [this](float x, float y, float z, uint8_t marker) {
      samples.push_back({x, y, z, float(marker)});
    });
    events.sensor_window_shown.add(
        "chart", [this](sensor_window w) { return w == sensor_window::accelerometer && chart_shown; });
    events.sensor_sample.add("chart", [this](sensor_window w, float x, float y, float z) {
      if (w == sensor_window::accelerometer) chart.push_back({x, y, z});
    });
    events.accel_calibration_averaging.add("calibration",
                                           [this]() -> std::optional<int32_t> { return averaging; });
    events.accel_calibration_value.add(
        "calibration",
        [this](const trobot_vodudoduz_parameters& d, uint8_t v) { values.emplace_back(d.radio_address, v); });
  }

  bool shown = true;
  bool chart_shown = false;
  std::vector<std::array<float, 3>> chart;
  int32_t averaging = 35;
  std::vector<std::array<float, 4>> samples;
  std::vector<std::pair<int32_t, int32_t>> values;
};

// A 32-byte page of extended state: three signed 16-bit readings and the kind at byte 18.
std::vector<uint8_t> ext_page(int16_t x, int16_t y, int16_t z, uint8_t kind) {
  // Zero-filled, so everything outside bytes 0 to 5 and byte 18 reads as 0.
  std::vector<uint8_t> page(32);
  for (const auto& [offset, v] : {std::pair{0, x}, std::pair{2, y}, std::pair{4, z}}) {
    // Low byte first: -981 is 0xFC2B, so byte 0 gets 0x2B and byte 1 gets 0xFC.
    page[size_t(offset)] = uint8_t(uint16_t(v));
    page[size_t(offset + 1)] = uint8_t(uint16_t(v) >> 8);
  }
  page[18] = kind;
  return page;
}

}  // namespace

// Each test starts with one confirmed but unselected device at kAddress and the fake window
// already listening. It then changes the simulated device or the program's rows, runs the exchange
// with drain() and checks the other side.
class accel_cal_devices_sim : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    window.listen(device_events());
    d = confirmed(kAddress, kBeaconType);
  }
  // A failed ASSERT leaves this helper only, and the calling test goes on. The drain lets the
  // answer arrive before the caller's checks.
  void read_ext() {
    ASSERT_TRUE(d->request<trobot_async_read_state_ext_data>().start_pages(2, 1));
    drain();
  }
  // Taken from the simulated device, not from the program's record, so a write has to be drained
  // before it can be seen here.
  std::vector<uint8_t> imu_block() {
    return sim.net.device(kAddress)->get_register(tessaro::protocol::kRegImuMain);
  }

  testsupport::device_events_cleared cleared;
  window_fake window;
  trobot_vodudoduz_parameters* d = nullptr;
};

// The samples are not cleared between reads, so a count that stays at 1 proves that a later read
// added nothing. Selection, visibility and kind are each made wrong alone while the other two
// conditions hold.
TEST_F(accel_cal_devices_sim, kind_two_readings_of_the_selected_device_reach_the_shown_window) {
  sim.net.device(kAddress)->set_page(tessaro::protocol::kRegStateExt, 0, ext_page(-981, 12, 1003, 2));
  read_ext();
  EXPECT_TRUE(window.samples.empty()) << "not the selected device";
  list.set_selected_device(d);
  read_ext();
  ASSERT_EQ(window.samples.size(), 1u);
  EXPECT_EQ(window.samples[0], (std::array<float, 4>{-981, 12, 1003, 0}));
  window.shown = false;
  read_ext();
  EXPECT_EQ(window.samples.size(), 1u) << "the window is hidden";
  window.shown = true;
  sim.net.device(kAddress)->set_page(tessaro::protocol::kRegStateExt, 0, ext_page(1, 2, 3, 0));
  read_ext();
  EXPECT_EQ(window.samples.size(), 1u) << "kind 0 is not for the calibration";
}

// The accelerometer chart takes the selected device's kind-0 readings while it shows.
TEST_F(accel_cal_devices_sim, kind_zero_readings_of_the_selected_device_reach_the_shown_accelerometer_chart) {
  // window.shown is true by default, so both listeners are open and the kind alone decides which
  // one gets a reading.
  window.chart_shown = true;
  sim.net.device(kAddress)->set_page(tessaro::protocol::kRegStateExt, 0, ext_page(-981, 12, 1003, 0));
  read_ext();
  EXPECT_TRUE(window.chart.empty()) << "not the selected device";
  list.set_selected_device(d);
  read_ext();
  ASSERT_EQ(window.chart.size(), 1u);
  EXPECT_EQ(window.chart[0], (std::array<float, 3>{-981, 12, 1003}));
  EXPECT_TRUE(window.samples.empty()) << "kind 0 is not for the calibration";
  sim.net.device(kAddress)->set_page(tessaro::protocol::kRegStateExt, 0, ext_page(4, 5, 6, 2));
  read_ext();
  EXPECT_EQ(window.chart.size(), 1u) << "kind 2 is the calibration's";
  window.chart_shown = false;
  sim.net.device(kAddress)->set_page(tessaro::protocol::kRegStateExt, 0, ext_page(7, 8, 9, 0));
  read_ext();
  EXPECT_EQ(window.chart.size(), 1u) << "the chart is hidden";
}

// The calibration's kind-2 pages carry no first block: the acceleration rows keep what the
// state answer gave them; a kind-0 page writes its readings.
TEST_F(accel_cal_devices_sim, only_a_kind_zero_page_writes_the_acceleration_rows) {
  tdevice_rows& rows = d->rows;
  ASSERT_TRUE(rows.acceleration_x && rows.acceleration_y && rows.acceleration_z);
  // 500 occurs in neither page, so a row that still holds it was not written.
  for (auto* row : {rows.acceleration_x, rows.acceleration_y, rows.acceleration_z}) row->set_value(500);
  sim.net.device(kAddress)->set_page(tessaro::protocol::kRegStateExt, 0, ext_page(-981, 12, 1003, 2));
  read_ext();
  EXPECT_EQ(rows.acceleration_x->value(), 500);
  EXPECT_EQ(rows.acceleration_z->value(), 500);
  sim.net.device(kAddress)->set_page(tessaro::protocol::kRegStateExt, 0, ext_page(7, -8, 9, 0));
  read_ext();
  EXPECT_EQ(rows.acceleration_x->value(), 7);
  EXPECT_EQ(rows.acceleration_y->value(), -8);
  EXPECT_EQ(rows.acceleration_z->value(), 9);
}

TEST_F(accel_cal_devices_sim, reset_sends_mode_two_with_zero_calibration_and_the_averaging_count) {
  accel_cal_devices_on_device_list devices(&list);
  EXPECT_FALSE(devices.reset_calibration()) << "nothing selected";
  EXPECT_EQ(devices.selected_address(), -1);
  list.set_selected_device(d);
  EXPECT_EQ(devices.selected_address(), kAddress);
  // A nonzero offset beforehand shows that the reset sends zeros rather than the row's present
  // value.
  d->rows.ax_zero->set_value(17);
  ASSERT_TRUE(devices.reset_calibration());
  drain();
  const std::vector<uint8_t> block = imu_block();
  ASSERT_GE(block.size(), 20u);
  EXPECT_EQ(block[0], 2);
  // Bytes 1 to 18 carry the offsets and factors, between the mode in byte 0 and the averaging
  // count in byte 19.
  for (size_t i = 1; i < 19; ++i) EXPECT_EQ(block[i], 0) << i;
  EXPECT_EQ(block[19], 35);
}

TEST_F(accel_cal_devices_sim, calibrate_writes_the_rounded_offsets_and_the_factors_in_mode_one) {
  accel_cal_devices_on_device_list devices(&list);
  list.set_selected_device(d);
  window.averaging = 7;
  ASSERT_TRUE(devices.write_calibration({-4.5f, 12.6f, -0.4f}, {1.002f, 0.998f, 1.5f}));
  // Checked before drain(): the rows take the rounded offsets at once, without waiting for the
  // device. 12.6 gives 13 and -0.4 gives 0.
  EXPECT_EQ(d->rows.ax_zero->value(), -4);  // halves to even
  EXPECT_EQ(d->rows.ay_zero->value(), 13);
  EXPECT_EQ(d->rows.az_zero->value(), 0);
  drain();
  const std::vector<uint8_t> block = imu_block();
  ASSERT_GE(block.size(), 20u);
  EXPECT_EQ(block[0], 1);
  // Offsets are signed, low byte first: -4 travels as FC FF, which joins to 65532 and becomes -4
  // again in int16_t.
  const int16_t ax = int16_t(block[1] | block[2] << 8), ay = int16_t(block[3] | block[4] << 8);
  EXPECT_EQ(ax, -4);
  EXPECT_EQ(ay, 13);
  float kz = 0;
  // The Z factor starts at byte 15, which is not aligned for a float, so its four bytes are copied
  // out instead of read through a cast pointer.
  std::memcpy(&kz, block.data() + 15, 4);
  EXPECT_FLOAT_EQ(kz, 1.5f);
  EXPECT_EQ(block[19], 7);
  // The averaging count alone goes out with the rows as they stand.
  window.averaging = 250;
  ASSERT_TRUE(devices.write_averaging());
  drain();
  // 250 does not fit a signed byte, so this also shows that the count is kept unsigned. The block
  // is fetched again because the earlier one is a copy from before this write.
  EXPECT_EQ(imu_block()[19], 250);
  EXPECT_EQ(imu_block()[0], 1);
  // Read back, the device's count reaches the window.
  ASSERT_TRUE(read_imu_params(*d));
  drain();
  // The whole list is compared, so a second report, or one still carrying 7, would fail the test.
  EXPECT_EQ(window.values, (std::vector<std::pair<int32_t, int32_t>>{{kAddress, 250}}));
}
