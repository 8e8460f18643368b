// The IMU log window's view of the device list: which units count as mobile beacons of an
// IMU build, and a finished gyroscope calibration kept in the record (its flag the window
// lists by, also after a restart) and the per-address settings, but only for an address
// the list holds.
#include "diagnostics/links/imu_log_host_on_program.h"

#include <gtest/gtest.h>

#include <QListWidget>

#include <map>

#include "base/settings/global_params.h"
#include "base/util/date_time.h"
#include "devices/link_fakes.h"
#include "devices/records/device_record.h"
#include "diagnostics/imupp/window/imu_log_follows_identities.h"
#include "diagnostics/imupp/window/imu_log_form.h"
#include "diagnostics/links/imupp_gui_thread_on_qt_app.h"
#include "diagnostics/links/live_imu_log_on_imu_log_window.h"
#include "support/qt_app.h"
#include "support/temp_folder.h"

using namespace vz;

namespace {

trobots_list* test_list = nullptr;
trobots_list* the_list() { return test_list; }

class imu_log_host_on_program_test : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = gparams();
    test_list = &list;
  }
  void TearDown() override {
    test_list = nullptr;
    gparams() = saved_;
  }
  const imupp_device_view* view_of(const std::vector<imupp_device_view>& all, int32_t address) {
    for (const imupp_device_view& v : all)
      if (v.address == address) return &v;
    return nullptr;
  }
  trobots_list list;
  imupp_devices_link_on_device_list devices{&the_list};
  imu_log_host_on_program host{devices, &the_list};

 private:
  global_params saved_;
};

}  // namespace

TEST_F(imu_log_host_on_program_test, only_mobile_beacons_of_an_imu_build_count_as_imu_capable) {
  struct row {
    int32_t address;
    uint32_t type, variant;
    bool imu;
  };
  const row rows[] = {
      {3, 47, 22, true},   // a mobile beacon of the IMU variant
      {4, 57, 21, true},   // a mobile lighthouse of its IMU variant
      {5, 57, 22, true},
      {6, 31, 22, false},  // a mobile beacon whose family has no IMU variant
      {7, 42, 22, false},  // a stationary lighthouse of the IMU variant
      {8, 43, 0, false},   // a mobile lighthouse of the plain variant
  };
  for (const row& r : rows) {
    trobot_vodudoduz_parameters* d = list.device(r.address);
    ASSERT_NE(d, nullptr);
    d->type_code = r.type;
    d->variant = r.variant;
  }
  const std::vector<imupp_device_view> all = devices.devices();
  for (const row& r : rows) {
    const imupp_device_view* v = view_of(all, r.address);
    ASSERT_NE(v, nullptr) << r.address;
    EXPECT_EQ(v->imu_capable, r.imu) << "type " << r.type << " variant " << r.variant;
  }
}

TEST_F(imu_log_host_on_program_test, a_gyroscope_calibration_is_kept_in_the_record_the_flags_and_the_settings) {
  trobot_vodudoduz_parameters* d = list.device(12);
  ASSERT_NE(d, nullptr);
  d->type_code = 47;
  d->variant = 22;
  host.store_gyro_calibration(12, {0.5, -0.25, 2.0}, 46000.5);
  EXPECT_FLOAT_EQ(d->gyro_zero[0], 0.5f);
  EXPECT_FLOAT_EQ(d->gyro_zero[1], -0.25f);
  EXPECT_FLOAT_EQ(d->gyro_zero[2], 2.0f);
  EXPECT_DOUBLE_EQ(d->settings_time, 46000.5);
  EXPECT_TRUE(devices.gyro_zero(12).z == 2.0);
  const imupp_device_view* v = view_of(devices.devices(), 12);
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->gyro_calibrated);
  rovik_record* slot = gparams().rovik_settings_slot(12);
  ASSERT_NE(slot, nullptr);
  EXPECT_TRUE(slot->gyro_zero_valid);
  EXPECT_FLOAT_EQ(slot->gyro_zero_y, -0.25f);
  EXPECT_DOUBLE_EQ(slot->gyro_zero_time, 46000.5);

  // The broadcast address is no record: nothing is marked.
  host.store_gyro_calibration(255, {1, 1, 1}, 1);
  const imupp_device_view* broadcast = view_of(devices.devices(), 255);
  EXPECT_TRUE(broadcast == nullptr || !broadcast->gyro_calibrated);
}

namespace {

Timu_log_form* g_log_window = nullptr;
Timu_log_form* log_window() { return g_log_window; }

// Another listener to the identity news, which hears it as the window's list does.
class counted_identities {
 public:
  int changes = 0;
};

}  // namespace

// A device's IMU data refresh the window's beacons list once, when they are news; a device
// first heard while there is no window is not news later.
TEST_F(imu_log_host_on_program_test, the_beacons_list_is_refreshed_for_a_device_whose_imu_data_are_news) {
  testsupport::qt_app();
  imupp_gui_thread_on_qt_app gui;
  live_imu_log_on_imu_log_window intake(devices, &log_window);
  testsupport::device_events_cleared cleared;
  counted_identities before;
  imu_log_follows_identities identities(&log_window);
  identities.listen(device_events());
  device_events().identity_taken.add("other", [&] { ++before.changes; });
  raw_imu sample{};
  sample.address = 4;
  intake.add_imu_sample(sample, 1, 0);  // no window yet
  intake.imu_batch_done(1);
  device_events().identity_taken.notify();
  EXPECT_EQ(before.changes, 1);

  Timu_log_form window(host, devices, gui);
  g_log_window = &window;
  int32_t& countdown = window.intake().list_refresh_countdown;
  struct step {
    uint8_t address;
    int32_t countdown;
  };
  const step steps[] = {{4, 0}, {9, 3}, {9, 0}, {4, 0}, {200, 3}};
  for (const step& s : steps) {
    countdown = 0;
    sample.address = s.address;
    intake.add_imu_sample(sample, 1, 0);
    EXPECT_EQ(countdown, s.countdown) << int(s.address);
  }
  countdown = 0;
  device_events().identity_taken.notify();
  EXPECT_EQ(countdown, 3);
  EXPECT_EQ(before.changes, 2);
  g_log_window = nullptr;
}

// After a restart, a mobile beacon calibrated earlier that day is listed calibrated: the
// window reads the record's flag, which the record took from the settings file when it was
// made. One calibrated more than a day ago is listed "(not calibrated)" in yellow.
TEST_F(imu_log_host_on_program_test, a_calibration_of_earlier_today_is_still_shown_after_a_restart) {
  testsupport::qt_app();
  testsupport::temp_folder folder;
  const std::string file = folder.file("global_params.ini");
  {
    global_params before_restart = gparams();
    const double now = now_local_days();
    struct slot_case {
      int32_t address;
      double age_days;
    };
    for (const slot_case& c : {slot_case{12, 0.3}, slot_case{13, 1.2}}) {
      rovik_record* slot = before_restart.rovik_settings_slot(c.address);
      ASSERT_NE(slot, nullptr);
      slot->gyro_zero_x = 31.5f;
      slot->gyro_zero_time = now - c.age_days;
      slot->gyro_zero_valid = true;
    }
    save_global_params(before_restart, file);
  }
  ASSERT_TRUE(load_global_params(gparams(), file, false));

  trobots_list restarted;
  test_list = &restarted;
  for (int32_t address : {12, 13}) {
    trobot_vodudoduz_parameters* d = restarted.device(address);
    ASSERT_NE(d, nullptr);
    d->type_code = 47;  // a mobile beacon of the IMU variant
    d->variant = 22;
    d->active = true;
    devices.note_imu_data(address);
  }
  imupp_gui_thread_on_qt_app gui;
  Timu_log_form window(host, devices, gui);
  window.schedule_beacons_refresh();
  for (int tick = 0; tick < 3; ++tick) window.Timer100Timer();

  std::map<std::string, QColor> shown;
  for (int r = 0; r < window.beacons_listbox->count(); ++r) {
    const QListWidgetItem* item = window.beacons_listbox->item(r);
    shown[item->text().toStdString()] = item->background().color();
  }
  const std::map<std::string, QColor> expected = {{" V| n12", QColor(0x00, 0xC0, 0x00)},
                                                  {" V| n13 (not calibrated)", QColor(0xFF, 0xFF, 0x00)}};
  EXPECT_EQ(shown, expected);
  EXPECT_FLOAT_EQ(restarted.device(12)->gyro_zero[0], 31.5f);
  test_list = &list;
}
