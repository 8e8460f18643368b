// Where the distance table's changes go on the device list: the pair list that reaches a
// device through the queue and the library to the simulated network, and which measured
// pairs are checked against the beacons' heights.
#include "map/links/range_pair_lists_on_device_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "devices/blocks/network_fixture.h"
#include "map/data/submap_model.h"
#include "tests/map/data/quiet_submaps_links.h"
#include "wire/registers.h"

using namespace vz;

namespace {

constexpr uint8_t kBeaconType = 30;

struct heights_messages : testsupport::quiet_submaps_links {
  void post_message(submap_message_slot, int32_t, const std::string& text, double, uint32_t) override {
    texts.push_back(text);
  }
  std::vector<std::string> texts;
};

class range_pair_lists_on_device_list_test : public testsupport::network_test {
 protected:
  void SetUp() override {
    network_test::SetUp();
    main_submaps().clear(true);
    main_submaps().set_links(&messages);
  }
  void TearDown() override {
    main_submaps().clear(true);
    main_submaps().set_links(nullptr);
    network_test::TearDown();
  }
  heights_messages messages;
};

TEST_F(range_pair_lists_on_device_list_test, a_pair_list_reaches_its_device_while_the_port_is_open) {
  range_pair_lists_on_device_list lists(&list_of_test);
  confirmed(5, kBeaconType);
  range_adjust_table table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = uint8_t(i + 1);

  size_t since = sim.net.request_count();
  lists.send_pair_list(5, table);
  drain();
  auto writes = seen(tessaro::protocol::kRegRangesAdj, since);
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].address, 5);
  ASSERT_GE(writes[0].data.size(), table.size());
  EXPECT_TRUE(std::equal(table.begin(), table.end(), writes[0].data.begin()));

  testsupport::closed_port closed;
  port_link* open = device_links().port;
  device_links().port = &closed;
  since = sim.net.request_count();
  lists.send_pair_list(5, table);
  drain();
  EXPECT_TRUE(seen(tessaro::protocol::kRegRangesAdj, since).empty());
  device_links().port = open;
}

// Beacons 3 and 4 stand 2 m apart in height: a shorter distance between them is told,
// unless a mobile beacon measured it.
TEST_F(range_pair_lists_on_device_list_test, a_pair_closer_than_its_heights_differ_is_told_unless_a_rovik_measured_it) {
  range_pair_lists_on_device_list lists(&list_of_test);
  tsubmap* s = main_submaps().add_submap(1, false);
  s->add_beacon(3);
  s->add_beacon(4);
  s->find_beacon(4)->position.z = 2;
  struct row {
    bool tx_rovik, rx_rovik;
    float metres;
    bool told;
  };
  for (const row& r : {row{false, false, 1.5f, true}, row{false, false, 2.5f, false}, row{true, false, 1.5f, false},
                       row{false, true, 1.5f, false}}) {
    messages.texts.clear();
    lists.pair_distance({.tx = 3, .tx_rovik = r.tx_rovik, .rx = 4, .rx_rovik = r.rx_rovik, .metres = r.metres});
    EXPECT_EQ(messages.texts.size(), r.told ? 1u : 0u) << r.metres << " " << r.tx_rovik << r.rx_rovik;
  }
}

}  // namespace
