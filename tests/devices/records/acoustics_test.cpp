#include "devices/records/acoustics.h"

#include <gtest/gtest.h>

#include "devices/records/robots_list.h"

using namespace vz;

namespace {

class Acoustics : public ::testing::Test {
 protected:
  void TearDown() override { acoustic_rows_link() = saved_; }

 private:
  modem_acoustic_rows* saved_ = acoustic_rows_link();
};

TEST_F(Acoustics, WithoutADeviceListTheDefaultsStand) {
  EXPECT_EQ(speed_of_sound(), float(331.3 + 0.606 * 23));
  EXPECT_NEAR(speed_of_sound(), 345.238f, 1e-4);
  EXPECT_EQ(scale_by_speed_of_sound(12.5f), 12.5f);
  EXPECT_EQ(modem_parameter_a(), 0.0f);

  device_list_acoustic_rows no_list;
  acoustic_rows_link() = &no_list;
  EXPECT_EQ(speed_of_sound(), float(331.3 + 0.606 * 23));
  EXPECT_EQ(scale_by_speed_of_sound(12.5f), 12.5f);
  EXPECT_EQ(modem_parameter_a(), 0.0f);
}

// Left as the program has it, the constants read device 0 of whichever list runs now:
// a list made after an earlier reading is read, and its end brings the defaults back.
TEST_F(Acoustics, UnpluggedTheConstantsFollowTheCurrentDeviceList) {
  ASSERT_EQ(robots_list(), nullptr);
  EXPECT_EQ(modem_parameter_a(), 0.0f);
  {
    trobots_list list;
    list.device0()->rows.parameter_a->set_value(0.25);
    list.device0()->rows.air_temperature->set_value(0);
    EXPECT_EQ(modem_parameter_a(), 0.25f);
    EXPECT_EQ(speed_of_sound(), float(331.3));
    EXPECT_NEAR(scale_by_speed_of_sound(343.0f), 331.3f, 1e-3);
  }
  EXPECT_EQ(modem_parameter_a(), 0.0f);
  EXPECT_EQ(scale_by_speed_of_sound(343.0f), 343.0f);
}

TEST_F(Acoustics, DeviceZerosRowsSetTheConstants) {
  trobots_list list;
  device_list_acoustic_rows rows(&list);
  acoustic_rows_link() = &rows;
  auto& d0 = list.device0()->rows;

  // The row's default is the same 23 degrees.
  EXPECT_EQ(speed_of_sound(), float(345.238));
  EXPECT_NEAR(scale_by_speed_of_sound(343.0f), 345.238f, 1e-3);

  const struct {
    int32_t celsius;
    double metres_per_second;
  } cases[] = {{-20, 319.18}, {0, 331.3}, {23, 345.238}, {25, 346.45}, {60, 367.66}};
  for (const auto& c : cases) {
    d0.air_temperature->set_value(c.celsius);
    EXPECT_EQ(speed_of_sound(), float(c.metres_per_second)) << c.celsius;
    // A distance measured at 343 m/s, corrected to the air's speed.
    EXPECT_NEAR(scale_by_speed_of_sound(10.0f), 10.0 * c.metres_per_second / 343, 1e-5) << c.celsius;
    EXPECT_EQ(scale_by_speed_of_sound(0.0f), 0.0f);
  }

  d0.parameter_a->set_value(-0.125);
  EXPECT_EQ(modem_parameter_a(), -0.125f);
  d0.parameter_a->set_value(0.5);
  EXPECT_EQ(modem_parameter_a(), 0.5f);
}

}  // namespace
