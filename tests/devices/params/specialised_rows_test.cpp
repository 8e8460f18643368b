#include "devices/params/specialised_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "row_fixture.h"
#include "support/fake_clock.h"

namespace {

using namespace vz;

class specialised_rows : public testsupport::row_fixture {};

// The operator's geographic texts: what is taken, what it reads, and what is refused
// with the row left as it was.
TEST_F(specialised_rows, geographic_texts_taken_and_refused) {
  struct geo_case {
    const char* typed;
    bool taken;
    int32_t value;  // degrees x 10^7 after the entry
    const char* shown;
  };
  const geo_case cases[] = {
      {"s12.5", true, -125000000, "S12.5000000"},
      {"S33.0688197", true, -330688197, "S33.0688197"},
      {"n12,25", true, 122500000, "N12.2500000"},
      {"95", true, 950000000, "N90.0000000"},  // kept as typed, capped when shown
      {"0.00005", true, 500, "N0.0000500"},
      {"-7.5", true, -75000000, "S7.5000000"},
      {"  N1.5  ", true, 15000000, "N1.5000000"},
      {"x12", false, 0, "N0.0000000"},
      {"-", false, 0, "N0.0000000"},
      {"N", false, 0, "N0.0000000"},
      {"N-5", false, 0, "N0.0000000"},   // a negative number after the letter
      {"300", false, 0, "N0.0000000"},   // past 32 bits once scaled
      {"Sinf", false, 0, "N0.0000000"},
      {"S1e400", false, 0, "N0.0000000"},
      {"12abc", false, 0, "N0.0000000"},
      {"   ", false, 0, "N0.0000000"},
      {"E5", false, 0, "N0.0000000"},  // a longitude letter on the latitude row
  };
  for (const geo_case& c : cases) {
    SCOPED_TRACE(c.typed);
    auto* row = add<tvodudoduz_parameter_geopos>(s_dbparam_latitude, kLatitude);
    const bool modified_before = row->modified;
    EXPECT_EQ(row->take_editor_text(c.typed), c.taken);
    EXPECT_EQ(row->degrees_e7, c.value);
    EXPECT_EQ(row->text, c.shown);
    if (!c.taken) {
      EXPECT_EQ(row->modified, modified_before);
    }
  }
  auto* lon = add<tvodudoduz_parameter_geopos>(s_dbparam_longitude, kLongitude);
  EXPECT_TRUE(lon->take_editor_text("w179.9999999"));
  EXPECT_EQ(lon->text, "W179.9999999");
  lon->set_degrees_e7(std::numeric_limits<int32_t>::min());  // the device's value, capped
  EXPECT_EQ(lon->text, "W180.0000000");
  EXPECT_FALSE(lon->take_editor_text("W180.0000000"));  // unchanged text: nothing to take
}

TEST_F(specialised_rows, power_save_tells_the_reason_it_is_held) {
  auto* row = add<tvodudoduz_parameter_power_save>();
  row->set_enabled(true);
  struct reason_case {
    uint16_t code;
    std::string tail;
  };
  const std::string on = row->values->caption(1);
  for (const reason_case& c : {reason_case{33, ""}, reason_case{2, "not frozen"}, reason_case{10, "Battery test"},
                               reason_case{0, "active"}, reason_case{11, "active"}, reason_case{0xFFE3, "U-blox"}}) {
    row->reason_code = c.code;
    EXPECT_EQ(row->value_text(), on + " / " + c.tail) << c.code;
  }
  row->set_enabled(false);
  EXPECT_EQ(row->value_text(), row->values->caption(0));
}

TEST_F(specialised_rows, coordinates_in_metres) {
  auto* row = add<tvodudoduz_parameter_coordinates_m2>();
  EXPECT_EQ(row->value_text(), "No data");
  row->set_x_millimetres(1234);
  row->set_y_millimetres(-5);
  EXPECT_EQ(row->value_text(), "1.234 ; -0.005");
  EXPECT_EQ(grid.values[row->grid_row], "1.234 ; -0.005");
}

// The device's time: hours in at least two digits, the wall time of the last change and
// its age in whole seconds, where one second still reads 0; the same count again is no
// change, and a device that keeps counting is heard.
TEST_F(specialised_rows, device_time_shows_the_age_of_its_last_change) {
  testsupport::fake_clock clock;
  auto* row = add<tvodudoduz_parameter_time>();
  EXPECT_EQ(row->value_text(), "No data");
  row->no_data = false;
  row->set_device_time(3 * 3600 + 25 * 60 + 7);
  const std::string stamp = row->change_text;
  ASSERT_EQ(stamp.size(), 11u);  // " / hh:mm:ss"
  struct age_case {
    double after;
    const char* age;
  };
  for (const age_case& c : {age_case{0, "0"}, age_case{1, "0"}, age_case{1.9, "0"}, age_case{2, "2"},
                            age_case{41, "41"}}) {
    clock.advance(c.after - (clock.now() - 1000.0));
    EXPECT_EQ(row->value_text(), "03:25:07" + stamp + " / " + c.age) << c.after;
  }
  EXPECT_TRUE(row->changed_over_40s());
  EXPECT_EQ(row->seconds_since_change(), 41);
  row->set_device_time(3 * 3600 + 25 * 60 + 7);  // the same count: the age goes on
  EXPECT_EQ(row->seconds_since_change(), 41);
  row->set_device_time(100 * 3600);
  EXPECT_EQ(row->value_text(), "100:00:00" + row->change_text + " / 0");
  EXPECT_FALSE(row->changed_over_40s());
  EXPECT_EQ(grid.values[row->grid_row], row->value_text());
  row->reserved = true;
  EXPECT_EQ(row->value_text(), "n/a");
}

}  // namespace
