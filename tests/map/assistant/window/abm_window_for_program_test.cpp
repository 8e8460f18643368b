// The assistant window's device list through the queue and the library to the simulated
// modem: the automatic build goes on at the modem once, only for a modem whose row is off;
// the first active mobile beacon in list order becomes the selected device.
#include "map/assistant/window/abm_window_for_program.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "devices/blocks/network_fixture.h"
#include "devices/params/choice_rows.h"
#include "devices/records/device_record.h"

using namespace vz;

namespace {

trobots_list* test_list = nullptr;
trobots_list* the_list() { return test_list; }

constexpr uint8_t kRovikType = 31;
constexpr uint8_t kBeaconType = 30;

class abm_window_devices_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    test_list = &list;
    submap_writes_ready();
  }
  void TearDown() override {
    test_list = nullptr;
    network_test::TearDown();
  }
  int router_writes() const {
    return int(std::count_if(journal.begin(), journal.end(),
                             [](const std::string& l) { return l.rfind("DEVICE-WRITE router: cpu=", 0) == 0; }));
  }
  abm_window_devices_on_device_list devices{&the_list};
};

}  // namespace

TEST_F(abm_window_devices_test, the_automatic_build_goes_on_once_and_only_at_a_modem) {
  ASSERT_NE(d0->rows.automatic_map_build_enabled, nullptr);
  struct row {
    const char* what;
    uint32_t type;
    bool already_on;
    int writes;
  };
  const row rows[] = {
      {"a modem with the build off", kModemType, false, 1},
      {"a modem with the build on", kModemType, true, 0},
      {"a beacon on the port", kBeaconType, false, 0},
  };
  for (const row& r : rows) {
    d0->type_code = r.type;
    d0->rows.automatic_map_build_enabled->set_enabled(r.already_on);
    const int before = router_writes();
    devices.enable_modem_auto_build();
    drain();
    EXPECT_EQ(router_writes() - before, r.writes) << r.what;
    if (r.type == kModemType) EXPECT_TRUE(d0->rows.automatic_map_build_enabled->is_enabled()) << r.what;
  }
}

TEST_F(abm_window_devices_test, the_first_active_mobile_beacon_in_list_order_is_selected) {
  confirmed(3, kBeaconType);
  trobot_vodudoduz_parameters* asleep = confirmed(5, kRovikType);
  asleep->active = false;
  trobot_vodudoduz_parameters* first = confirmed(7, kRovikType);
  confirmed(9, kRovikType);
  devices.select_first_active_rovik();
  EXPECT_EQ(list.selected_device(), first);
}
