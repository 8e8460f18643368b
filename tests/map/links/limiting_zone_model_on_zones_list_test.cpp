// The limiting-zone editor and the map saver on a real device list and map view: drawing and
// the saver's submap upload need device 0 as an active modem; a zone's bound device is
// placed only while it is an awake mobile beacon with a map item.
#include "map/links/limiting_zone_model_on_zones_list.h"

#include <gtest/gtest.h>

#include "devices/blocks/network_fixture.h"
#include "devices/records/device_record.h"
#include "devices/requests/network_requests.h"
#include "map/data/limiting_zone_model.h"
#include "map/data/submap_model.h"
#include "map/links/map_saver_links_on_program.h"
#include "map/view/device_item.h"
#include "map/view/map_view.h"
#include "support/qt_app.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconType = 30;
constexpr uint8_t kRovikType = 31;

// The model gets the function below rather than the view itself, so a test can take the view away
// mid-run by nulling this pointer.
trobot_map_view* g_view = nullptr;
trobot_map_view* view_of_test() { return g_view; }

class limiting_zone_model_on_zones_list_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    testsupport::qt_app();
    network_test::SetUp();
    g_view = &view;
  }
  void TearDown() override {
    // The view is a member of the fixture and dies with it; the global pointer must not outlive it
    // into the next test.
    g_view = nullptr;
    network_test::TearDown();
  }
  trobot_map_view view;
  limiting_zone_model_on_zones_list zones{zones_list(), main_submaps(), &list_of_test, &view_of_test};
};

}  // namespace

TEST_F(limiting_zone_model_on_zones_list_test, drawing_and_the_submap_upload_need_an_active_modem) {
  masks_known();
  map_saver_links_on_program saver(&list_of_test);
  struct modem_case {
    uint8_t type;
    bool active;
    bool allowed;
  };
  // The first row meets both conditions and each later row breaks just one: an inactive modem,
  // then an active unit of another type.
  for (const modem_case& c : {modem_case{kModemType, true, true}, modem_case{kModemType, false, false},
                              modem_case{kBeaconType, true, false}}) {
    SCOPED_TRACE(int(c.type) * 10 + c.active);
    d0->type_code = c.type;
    d0->active = c.active;
    EXPECT_EQ(zones.drawing_allowed(), c.allowed);
    saver.upload_submaps(false);
    // The request object may exist without being queued, so a refused upload passes either with no
    // object or with an idle one.
    const auto* mask = d0->find_request<trobot_async_router_mask_devices_and_submaps_write>();
    EXPECT_EQ(mask != nullptr && mask->is_queued(), c.allowed);
    // Empties the queue between rows; a mask write still queued from the allowed first row would
    // otherwise be found in the refused ones.
    drain();
  }
  tested_list = nullptr;
  EXPECT_FALSE(zones.drawing_allowed());
  EXPECT_FALSE(zones.auto_build_enabled());
  saver.upload_submaps(false);  // no list: nothing to send to
}

TEST_F(limiting_zone_model_on_zones_list_test,
       a_bound_device_is_placed_only_as_an_awake_mobile_beacon_on_the_map) {
  trobot_vodudoduz_parameters* rovik = confirmed(12, kRovikType);
  rovik->active = true;
  trobot_vodudoduz_parameters* beacon = confirmed(13, kBeaconType);
  beacon->active = true;
  // Both devices get a map item, so 13 can be refused only for its type, not for a missing
  // position.
  for (int a : {12, 13}) view.get_or_create_device_item(a, 0)->set_map_position({1.5, -2, 0.5});
  struct bound_case {
    int address;
    bool sleeping;
    bool placed;
  };
  for (const bound_case& c : {bound_case{12, false, true}, bound_case{12, true, false}, bound_case{13, false, false},
                              bound_case{14, false, false}, bound_case{255, false, false}, bound_case{-1, false, false}}) {
    SCOPED_TRACE(c.address);
    rovik->sleeping = c.sleeping;
    // The -9 start values show whether the output was written: a refused address must leave x at
    // -9, while awake device 12 gives 1.5.
    tvector_3d at{-9, -9, -9};
    EXPECT_EQ(zones.bound_position(c.address, at), c.placed);
    EXPECT_EQ(at.x, c.placed ? 1.5 : -9);
  }
  // Device 12 is awake, active and was placed above, so only the missing view can cause the
  // refusal here.
  rovik->sleeping = false;
  g_view = nullptr;
  tvector_3d at;
  EXPECT_FALSE(zones.bound_position(12, at)) << "no map view";
}
