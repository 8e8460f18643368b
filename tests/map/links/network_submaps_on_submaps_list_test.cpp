// A submaps list under the modem's blocks: a written submap that the operator updated by
// hand has its members' routed blocks read again (the others' stay read) and loses its
// write mark; the state bits go both ways; the mask creates and lists submaps.
#include "map/links/network_submaps_on_submaps_list.h"

#include <gtest/gtest.h>

#include "devices/records/robots_list.h"
#include "support/qt_core_app.h"
#include "tests/devices/params/row_fixture.h"
#include "tests/map/data/quiet_submaps_links.h"

namespace vz {
namespace {

trobots_list* the_list = nullptr;
trobots_list* list_of_test() { return the_list; }

TEST(network_submaps_on_submaps_list, a_hand_updated_submap_written_has_its_members_read_again) {
  testsupport::qt_core_app();
  testsupport::ensure_string_table();
  trobots_list devices;
  the_list = &devices;
  testsupport::quiet_submaps_links links;
  tsubmaps_list submaps;
  submaps.set_links(&links);
  network_submaps_on_submaps_list modem(submaps, &list_of_test);

  modem.create_submap(5);
  modem.create_submap(6);
  EXPECT_EQ(modem.submap_numbers(), (std::vector<uint8_t>{5, 6}));
  submaps.find_submap(5)->add_beacon(3);
  submaps.find_submap(6)->add_beacon(4);
  for (uint8_t a : {3, 4}) devices.device(a)->routed_read = true;
  submaps.find_submap(5)->write_pending = true;
  submaps.manual_update_submap = 5;

  modem.params_written(6);
  EXPECT_TRUE(devices.device(4)->routed_read) << "not the hand-updated submap";
  modem.params_written(5);
  EXPECT_FALSE(devices.device(3)->routed_read);
  EXPECT_FALSE(modem.write_pending(5));
  the_list = nullptr;
  modem.params_written(5);  // no device list: nothing to mark

  for (uint8_t bits : {0, 1, 2, 3}) {
    modem.set_state_bits(6, bits);
    EXPECT_EQ(modem.state_bits(6), bits);
  }
  submaps.set_links(nullptr);
}

}  // namespace
}  // namespace vz
