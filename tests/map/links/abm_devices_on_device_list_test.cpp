// The assistant's clusters collected from the program's device list over the simulated
// network: only awake, identified stationary beacons join; sleeping ones, mobile beacons and
// the modem stay out; a reference beacon that falls asleep is forgotten; device 0's
// automatic-map-build switch answers for the modem.
#include "map/links/abm_devices_on_device_list.h"

#include <gtest/gtest.h>

#include "devices/blocks/network_fixture.h"
#include "devices/params/choice_rows.h"
#include "map/assistant/abm_assistant.h"

using namespace vz;

namespace {


constexpr uint8_t kBeaconType = 30, kRovikType = 23;

// The record's identification reads have all been answered.
trobot_vodudoduz_parameters* identified(trobot_vodudoduz_parameters* d) {
  d->ultrasound_read = d->control_read = d->routed_read = d->routed_ext2_read = d->imu_read = true;
  d->radio_block.answered = d->radio_tx_block.answered = true;
  return d;
}

class abm_devices_on_device_list_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    drop_abm_assistant();
    a = &make_abm_assistant();
    a->links.devices = &devices;
  }
  void TearDown() override {
    drop_abm_assistant();
    network_test::TearDown();
  }
  std::vector<int32_t> cluster_addresses(int index) {
    std::vector<int32_t> out;
    for (const auto& b : a->clusters.at(index).beacons) out.push_back(b.address);
    return out;
  }

  abm_devices_on_device_list devices{&list_of_test};
  tabm_assistant* a = nullptr;
};

TEST_F(abm_devices_on_device_list_test, awake_identified_stationary_beacons_form_the_first_cluster) {
  identified(confirmed(2, kBeaconType));
  identified(confirmed(3, kBeaconType))->sleeping = true;
  identified(confirmed(4, kBeaconType))->set_init_confirmed(false);
  identified(confirmed(5, kRovikType));
  confirmed(6, kBeaconType);  // its reads are still pending
  identified(confirmed(7, kBeaconType));
  EXPECT_TRUE(a->clusters.collect_beacons_from_devices());
  ASSERT_EQ(a->clusters.count(), 1);
  EXPECT_EQ(cluster_addresses(0), (std::vector<int32_t>{2, 7}));

  // The sleeping beacon wakes and the others are identified: they join in list order.
  list.device(3)->sleeping = false;
  list.device(4)->set_init_confirmed(true);
  identified(list.device(6));
  EXPECT_TRUE(a->clusters.collect_beacons_from_devices());
  EXPECT_EQ(cluster_addresses(0), (std::vector<int32_t>{2, 7, 3, 4, 6}));
}

TEST_F(abm_devices_on_device_list_test, a_reference_beacon_that_leaves_is_forgotten) {
  identified(confirmed(2, kBeaconType));
  identified(confirmed(3, kBeaconType));
  a->clusters.collect_beacons_from_devices();
  a->clusters.at(0).reference_address = 3;
  EXPECT_EQ(a->clusters.cluster_without_reference(), nullptr);
  list.device(3)->active = false;
  EXPECT_EQ(a->clusters.cluster_without_reference(), &a->clusters.at(0));
  EXPECT_EQ(a->clusters.at(0).reference_address, -1);
  a->clusters.at(0).reference_address = 5;  // no such device
  EXPECT_EQ(a->clusters.cluster_without_reference(), &a->clusters.at(0));
  EXPECT_EQ(a->clusters.at(0).reference_address, -1);
}

TEST_F(abm_devices_on_device_list_test, the_modems_switch_allows_the_automatic_build) {
  ASSERT_NE(d0->rows.automatic_map_build_enabled, nullptr);
  d0->rows.automatic_map_build_enabled->set_enabled(false);
  EXPECT_FALSE(modem_auto_build_map_enabled());
  d0->rows.automatic_map_build_enabled->set_enabled(true);
  EXPECT_TRUE(modem_auto_build_map_enabled());
  d0->type_code = kBeaconType;
  EXPECT_FALSE(modem_auto_build_map_enabled());
}

}  // namespace
