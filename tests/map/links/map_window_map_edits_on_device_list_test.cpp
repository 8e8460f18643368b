// The map window's edits and rate check over the device list: device 0's update rates
// count only from an active modem; the keys' turn reaches the current submap and nothing
// else happens without one.
#include "map/links/map_window_map_edits_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/records/robots_list.h"
#include "map/data/submap_model.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"
#include "tests/map/data/quiet_submaps_links.h"

using namespace vz;

namespace {

trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }

TEST(map_window_status_on_device_list, device0s_rates_count_only_from_an_active_modem) {
  testsupport::qt_core_app();
  testsupport::ensure_string_table();
  trobots_list list;
  map_window_status_on_device_list status(&list_of_test);
  trobot_vodudoduz_parameters& d0 = *list.device0();
  d0.rows.location_update_rate->set_value(3);
  d0.rows.system_update_rate->set_value(7.5);
  struct row {
    bool listed, active;
    uint8_t type;
    bool present;
  };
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
  the_list = nullptr;
}

TEST(map_window_map_edits_on_device_list, the_turn_reaches_the_current_submap_only) {
  testsupport::quiet_submaps_links links;
  tsubmaps_list& submaps = main_submaps();
  submaps.clear(true);
  submaps.set_links(&links);
  map_window_map_edits_on_device_list edits(&list_of_test);
  edits.rotate_current_submap(500);  // no submap: nothing to turn, nothing written
  tsubmap* s = submaps.add_submap(4, false);
  submaps.select_submap(s);
  ASSERT_EQ(submaps.current_submap(), s);
  const int32_t before = s->settings.rotation_centideg;
  edits.rotate_current_submap(500);
  EXPECT_NE(s->settings.rotation_centideg, before);
  submaps.clear(true);
  submaps.set_links(nullptr);
}

}  // namespace
