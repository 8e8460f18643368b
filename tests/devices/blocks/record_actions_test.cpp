// Operator actions on one device: taking it out of the network (one journal row, the
// blocks it drags along, polling paused), the receive/transmit toggle, and the radio
// profile and scan commands as the device receives them.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "base/queue/async_queue_db.h"
#include "base/util/radio_change_log.h"
#include "devices/blocks/network_fixture.h"
#include "devices/links/map_links.h"
#include "tests/devices/link_fakes.h"
#include "tools/devsim/command_registers.h"

using namespace vz;

namespace {

class right_panel_capture : public testsupport::info_capture {
 public:
  // Text, seconds and colour are joined into one string, so a single comparison checks all three.
  void right_panel_message(const std::string& text, int seconds, uint32_t colour) override {
    right.push_back(text + " /" + std::to_string(seconds) + " /" + std::to_string(colour));
  }
  std::vector<std::string> right;
};

// The search resumes one character after each hit, so overlapping matches are counted too.
size_t count_of(const std::string& text, const std::string& what) {
  size_t n = 0;
  for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

}  // namespace

class record_actions : public testsupport::network_test {};

TEST_F(record_actions, removing_a_device_journals_one_row_and_pauses_polling) {
  auto* beacon = confirmed(3, 30);
  // Both marks start out set, so finding them cleared later shows that the removal did it.
  beacon->network_mark_a = beacon->network_mark_b = true;
  ASSERT_TRUE(read_devices_submaps_mask(*d0));
  drain();
  // The count is taken once the mask read has drained, so the later search sees only requests made
  // from the removal on.
  const size_t before = sim.net.request_count();
  remove_from_network(*beacon);
  // Checked before draining: the pause must already hold when the call returns, while its requests
  // may still be waiting.
  EXPECT_TRUE(device_polling_paused());
  drain();
  EXPECT_FALSE(beacon->network_mark_a || beacon->network_mark_b);
  EXPECT_FALSE(beacon->use_checkbox->checked);
  EXPECT_FALSE(beacon->routed_write_pending);
  EXPECT_FALSE(seen(0x5002, before).empty());  // the routed block, forced out
  const std::vector<uint8_t> mask = sim.net.modem().get_register(0x5001);
  // A set bit marks a device as out of use: address 3 is bit 3 of byte 0, value 8.
  EXPECT_TRUE(mask[0] & (1 << 3));  // device 3 no longer in use

  // The journal is read back from disk, so rows the logger still holds must be written out first.
  radio_change_logger().flush();
  std::ifstream file(radio_change_logger().file_name());
  std::stringstream text;
  text << file.rdbuf();
  EXPECT_EQ(count_of(text.str(), "network.membership"), 1u) << text.str();
  EXPECT_EQ(count_of(text.str(), "removed"), 1u);
}

// A removed device loses its angle lock and, while the map-build assistant is open, its
// place in the assistant; a closed assistant is left alone.
TEST_F(record_actions, removing_a_device_resets_its_angle_lock_and_leaves_the_open_assistant) {
  struct assistant_fake : map_data_stand_in {
    bool open = false;
    std::vector<int32_t> dropped;
    bool map_build_assistant_open() override { return open; }
    void drop_from_assistant(int32_t address) override { dropped.push_back(address); }
  } map_data;
  // Declared after the fake, so it is destroyed before the object it refers to.
  testsupport::plugged<map_data_link> plug(device_links().map_data, map_data);
  for (const bool open : {false, true}) {
    SCOPED_TRACE(open);
    map_data.open = open;
    map_data.dropped.clear();
    // Each pass removes a different address, so the second does not start from a device already
    // taken out.
    auto* rovik = confirmed(open ? 8 : 7, 57);
    rovik->angle_lock.level = 12, rovik->angle_lock.misses = 4, rovik->angle_lock.locked = true;
    remove_from_network(*rovik);
    drain();
    EXPECT_FALSE(rovik->angle_lock.locked);
    EXPECT_EQ(rovik->angle_lock.level, 0);
    EXPECT_EQ(rovik->angle_lock.misses, 0);
    EXPECT_EQ(map_data.dropped, open ? std::vector<int32_t>{8} : std::vector<int32_t>{});
  }
}

// A type 42 device goes 0, 1, 0. A type 41 device may leave 0 for 1, but the next toggle is
// refused and it stays at 1.
TEST_F(record_actions, the_rx_tx_toggle_flips_switchable_beacons_and_holds_rx_only_ones) {
  right_panel_capture panel;
  device_links().map_view = &panel;
  auto* lumetor = confirmed(5, 42);
  lumetor->beacon_direction_mode = 0;
  toggle_rx_tx(*lumetor);
  EXPECT_EQ(lumetor->beacon_direction_mode, 1);
  toggle_rx_tx(*lumetor);
  EXPECT_EQ(lumetor->beacon_direction_mode, 0);

  auto* rx_only = confirmed(6, 41);
  rx_only->beacon_direction_mode = 0;
  toggle_rx_tx(*rx_only);
  EXPECT_EQ(rx_only->beacon_direction_mode, 1);
  toggle_rx_tx(*rx_only);
  EXPECT_EQ(rx_only->beacon_direction_mode, 1);
  // Comparing the whole list also proves that the three toggles before the refused one showed
  // nothing. The colour is in decimal, so the text ends in 88284.
  EXPECT_EQ(panel.right, (std::vector<std::string>{"Beacon is RX only. Can't switch to TX /5 /" +
                                                   std::to_string(0x0158DC)}));
}

TEST_F(record_actions, radio_profile_and_scan_commands_carry_their_payloads) {
  auto* beacon = confirmed(3, 30);
  ASSERT_TRUE(send_radio_scan(*beacon, 868.35f, 10));
  ASSERT_TRUE(set_radio_profile(*beacon, 0));  // no system profiles loaded: 255
  drain();
  const auto got = sim.net.behaviour<devsim::command_registers>()->accepted(3);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].code, 7);
  // The frequency travels in tenths, low byte first: 868.35 becomes 8683.5, rounded to 8684
  // (0x21EC), so the bytes are 0xEC and 0x21.
  EXPECT_EQ(got[0].args[0] | got[0].args[1] << 8, 8684);
  EXPECT_EQ(got[0].args[2], 10);
  EXPECT_EQ(got[1].code, 1);
  EXPECT_EQ(got[1].args[0], 255);
}
