// The program-wide value lists of the choice rows.
#include <gtest/gtest.h>

#include "base/strings/string_table.h"
#include "devices/params/value_lists.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// A caption is tied to its position, so an entry added in the middle would shift those after it.
// The update rates are not sorted for this reason to matter: "0.05 Hz" stands at 8, after "16+ Hz"
// at 7. A position outside the list, such as -1 or 9 in the power list, reads "unknown".
TEST(value_lists, entries_stand_where_the_devices_expect_them) {
  testsupport::ensure_string_table();
  const tvalue_lists& l = value_lists();
  struct entry_case {
    const tenumsvals& list;
    int32_t position;
    const char* caption;
  };
  const entry_case cases[] = {
      {l.update_rate_values, 4, "8 Hz"},
      {l.update_rate_values, 7, "16+ Hz"},
      {l.update_rate_values, 8, "0.05 Hz"},
      {l.update_rate_values, 9, "0.1 Hz"},
      {l.update_rate_values, 10, "0.2 Hz"},
      {l.us_filter_values, 6, "Flat"},
      {l.us_filter_values, 7, "22 kHz"},
      {l.us_filter_values, 9, "34 kHz"},
      {l.imu_output_mode_values, 1, "IMU fusion data"},
      {l.imu_output_mode_values, 2, "Raw IMU data"},
      {l.side_values, 0, "right"},
      {l.side_values, 1, "left"},
      {l.external_control_values, 1, "General robot control"},
      {l.sleep_ext_power_values, 1, "not sleep by timeout"},
      {l.sleep_timeout_values, 1, "not sleep by timeout"},
      {l.tx_power_values, 8, "-63 dBm"},
      {enabling_values(), 0, "disabled"},
      {enabling_values(), 1, "enabled"},
      {l.tx_power_values, 9, "unknown"},
      {l.side_values, -1, "unknown"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.caption);
    EXPECT_EQ(c.list.caption(c.position), c.caption);
  }
  // The two lists share the caption at position 1 but must be separate objects, so their addresses
  // are compared.
  EXPECT_NE(&l.sleep_ext_power_values, &l.sleep_timeout_values);
  EXPECT_EQ(l.update_rate_values.count(), 11);
}

TEST(value_lists, id_lists_follow_the_language_and_text_lists_do_not) {
  testsupport::ensure_string_table();
  const tvalue_lists& l = value_lists();
  // Read before the language changes, to compare with the same entry afterwards.
  const std::string switched = l.modulation_values.caption(1);
  set_language(0);
  EXPECT_EQ(l.modulation_values.caption(1), switched);
  // The one entry whose languages differ is not in a list; a list of ids reads the
  // current language at each call.
  tenumsvals_langed sensor({s_dbparam_worker_imu_sensor});
  EXPECT_EQ(sensor.caption(0), "IMU sensor");
  // The language is global to the process. This switch checks that the same list object follows
  // it, and it also leaves language 1 set for tests that run later.
  set_language(1);
  EXPECT_EQ(sensor.caption(0), "IMU sensor address");
}

}  // namespace
