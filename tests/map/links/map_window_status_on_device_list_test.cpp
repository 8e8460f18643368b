// The map window's rate check over the device list: device 0's update rates count only
// from an active modem.
#include "map/links/map_window_status_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/robots_list.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

// The status object gets a function, not a list, so each case can make the device list appear or
// vanish by changing this pointer.
trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }

TEST(map_window_status_on_device_list, device0s_rates_count_only_from_an_active_modem) {
  testsupport::qt_core_app();
  testsupport::ensure_string_table();
  trobots_list list;
  map_window_status_on_device_list status(&list_of_test);
  trobot_vodudoduz_parameters& d0 = *list.device0();
  // Set once for all cases, so an absent result comes from the list, the active flag or the type,
  // not from empty rows.
  d0.rows.location_update_rate->set_value(3);
  d0.rows.system_update_rate->set_value(7.5);
  struct row {
    bool listed, active;
    uint8_t type;
    bool present;
  };
  // The first three cases each break one condition: no list, type 30, not active. The last meets
  // them all and must pass on index 3 and 7.5 Hz.
  for (const row& r : {row{false, true, 48, false}, row{true, true, 30, false}, row{true, false, 48, false},
                       row{true, true, 48, true}}) {
    the_list = r.listed ? &list : nullptr;
    d0.active = r.active;
    d0.type_code = r.type;
    const location_rate_facts f = status.location_rates();
    EXPECT_EQ(f.present, r.present) << r.listed << r.active << int(r.type);
    if (r.present) {
      EXPECT_EQ(f.index, 3);
      EXPECT_DOUBLE_EQ(f.actual_hz, 7.5);
    }
  }
  // The list is a local, so the pointer is cleared before it is destroyed.
  the_list = nullptr;
}

}  // namespace
