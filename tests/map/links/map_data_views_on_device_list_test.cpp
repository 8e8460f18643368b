// The map data's views over the device list: what shows over which device 0, and where a
// service zone edit goes (through the queue and the library to the simulated modem).
#include "map/links/map_data_views_on_device_list.h"

#include <gtest/gtest.h>

#include "base/settings/global_params.h"
#include "devices/blocks/network_fixture.h"
#include "map/data/submap_model.h"
#include "tests/map/data/quiet_submaps_links.h"
#include "tests/program/wiring/main_submaps_for_modem.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconType = 30;
constexpr uint8_t kTarnexType = 54;
// A submap's register is this base plus its number, so submap 3 is looked for at 0x6003.
constexpr uint16_t kSubmapRegister = 0x6000;

Tvodudoduz_graph_form* no_window() { return nullptr; }

class map_data_views_on_device_list_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    // The settings are global and the cases change them, so a copy is kept for TearDown to put
    // back.
    saved_params_ = gparams();
    main_submaps().clear(true);
    main_submaps().set_links(&quiet_);
  }
  void TearDown() override {
    main_submaps().clear(true);
    // The submap list outlives the fixture, so it must let go of quiet_ before that member is
    // destroyed.
    main_submaps().set_links(nullptr);
    gparams() = saved_params_;
    network_test::TearDown();
  }

 private:
  testsupport::quiet_submaps_links quiet_;
  global_params saved_params_;
};

// The button setting hides only the submap bar: with a modem and the setting off, the distance
// table still shows.
TEST_F(map_data_views_on_device_list_test, the_table_and_the_buttons_show_over_a_modem_or_a_tarnex) {
  map_tables_view_on_device_list tables(&list_of_test);
  submap_rows_view_on_device_list rows(&list_of_test, &no_window);
  struct row {
    const char* name;
    bool list;
    uint8_t type;
    bool setting;
    bool table, buttons, tarnex;
  };
  const row rows_of_cases[] = {
      {"modem", true, kModemType, true, true, true, false},
      {"modem, buttons off", true, kModemType, false, true, false, false},
      {"tarnex", true, kTarnexType, true, true, true, true},
      {"beacon on the port", true, kBeaconType, true, false, false, false},
      {"no list yet", false, kModemType, true, false, false, false},
  };
  for (const row& r : rows_of_cases) {
    SCOPED_TRACE(r.name);
    // Both views were built before the loop, so they have to fetch the list anew at each call to
    // follow this change.
    tested_list = r.list ? &list : nullptr;
    d0->type_code = r.type;
    gparams().view_submap_buttons = r.setting;
    EXPECT_EQ(tables.distance_table_enabled(), r.table);
    EXPECT_EQ(rows.submap_bar_shown(), r.buttons);
    EXPECT_EQ(rows.tarnex_modem(), r.tarnex);
  }
  d0->type_code = kModemType;
}

TEST_F(map_data_views_on_device_list_test, a_zone_edit_reaches_the_modem_and_no_other_unit) {
  testsupport::main_submaps_for_modem modem_view;
  network_submaps_link() = &modem_view;
  masks_known();
  // write_submap_params takes no submap number, so the selection made here decides that submap 3
  // is written.
  main_submaps().select_submap(main_submaps().add_submap(3, false));
  ASSERT_NE(main_submaps().current_submap(), nullptr);
  service_zones_view_on_device_list zones(&list_of_test);

  d0->type_code = kBeaconType;
  size_t since = sim.net.request_count();
  zones.write_submap_params();
  // The queue has to run dry before the check; otherwise an empty result could just mean that the
  // write was still waiting.
  drain();
  EXPECT_TRUE(seen(kSubmapRegister + 3, since).empty());

  d0->type_code = kModemType;
  // Counting afresh keeps requests from the beacon half out of the expected single write.
  since = sim.net.request_count();
  zones.write_submap_params();
  drain();
  EXPECT_EQ(seen(kSubmapRegister + 3, since).size(), 1u);
}

}  // namespace
