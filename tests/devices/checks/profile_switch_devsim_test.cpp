// The radio profile switch against the simulated network: the beacons and mobile beacons
// take the new profile first, the modem on a later run once their commands have left the
// queue, and the radio-change journal holds the transaction with a row per device.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/util/radio_change_log.h"
#include "devices/requests/command_requests.h"
#include "devices/requests/defaults_portions.h"
#include "devices/checks/check_fixture.h"
#include "devices/params/choice_rows.h"
#include "devices/sim_request_fixture.h"
#include "support/temp_folder.h"
#include "tools/devsim/command_registers.h"

using namespace vz;

namespace {

// Radio portions that say which block or chip they are (a profile command carries them).
class radio_portions : public defaults_portions {
 public:
  std::optional<portion_bytes> radio_portion(const trobot_vodudoduz_parameters&, int block, bool) override {
    return portion_bytes{10, 0, 'R', uint8_t(block)};
  }
  std::optional<portion_bytes> modem_radio_portion(const trobot_vodudoduz_parameters&, int chip, bool) override {
    return portion_bytes{10, 0, 'M', uint8_t(chip)};
  }
};

class profile_switch_devsim : public testsupport::sim_request_test {
 protected:
  std::vector<uint8_t> codes(uint8_t address) {
    std::vector<uint8_t> out;
    for (const auto& c : sim.net.behaviour<devsim::command_registers>()->accepted(address)) out.push_back(c.code);
    return out;
  }
  std::string journal_text() {
    radio_change_logger().close();
    std::string all;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
      std::ifstream in(e.path());
      std::stringstream s;
      s << in.rdbuf();
      all += s.str();
    }
    return all;
  }
  testsupport::temp_folder dir;
  // The journal's folder and the defaults link go back as they were, whatever the test
  // ends with: a later test in the same run writes journal rows through them.
  struct restore {
    ~restore() {
      radio_change_logger().close();
      radio_change_logger().links().folder = folder;
      device_links().defaults = defaults;
    }
    decltype(radio_change_logger().links().folder) folder = radio_change_logger().links().folder;
    decltype(device_links().defaults) defaults = device_links().defaults;
  } restore_links;
};

TEST_F(profile_switch_devsim, beacons_first_then_the_modem_then_the_transaction_closes) {
  create_message_slots();
  radio_change_logger().links().folder = [this] { return dir.path() + "/"; };
  gparams().time_sync_period_sec = 0;
  radio_portions portions;
  device_links().defaults = &portions;
  trobot_vodudoduz_parameters* d0 = list.device0();
  d0->active = true;
  d0->type_code = 48;
  d0->version_known = true;
  d0->mark_identification_read();
  d0->rows.radio_profile->set_by_code(1);
  for (uint8_t a : {2, 3, 5, 6}) {
    trobot_vodudoduz_parameters* d = add(a, a == 5 ? 31 : 30);
    d->set_init_confirmed(true);
    d->mark_identification_read();
    d->beacon_defaults.bytes[0] = 1;
  }
  list.device(6)->sleeping = true;  // asleep: neither switched nor journalled

  testsupport::fake_check_window window;
  testsupport::fake_check_map_data map;
  testsupport::fake_check_live live;
  check_links links;
  links.window = &window;
  links.map_data = &map;
  links.live = &live;
  tsystem_check check(list, links);
  check.versions = nullptr;
  check.request_profile_switch(3);

  check.run();  // the beacon phase
  EXPECT_EQ(check.beacons_target, -1);
  EXPECT_EQ(check.modem_target, 3);
  EXPECT_EQ(get_async_queue()->count(), 3u);
  check.run();  // the beacons' commands still wait in the queue: the modem waits too
  EXPECT_EQ(check.modem_target, 3);
  EXPECT_NE(radio_change_txn_current(), 0);
  drain();
  for (uint8_t a : {2, 3, 5}) {
    EXPECT_FALSE(codes(a).empty()) << int(a);
    for (uint8_t c : codes(a)) EXPECT_EQ(c, 37) << int(a);
    EXPECT_EQ(list.device(a)->beacon_defaults.bytes[0], 3);
    EXPECT_EQ(list.device(a)->beacon_defaults.bytes[1], 255);
    EXPECT_EQ(list.device(a)->rows.radio_profile->code(), 3);
  }
  EXPECT_TRUE(codes(6).empty());
  EXPECT_EQ(d0->modem_defaults.bytes[0], 0);

  check.run();  // the modem phase
  drain();
  EXPECT_EQ(check.modem_target, -1);
  EXPECT_EQ(d0->modem_defaults.bytes[0], 3);
  EXPECT_EQ(d0->modem_defaults.bytes[1], 255);
  EXPECT_EQ(d0->rows.radio_profile->code(), 3);
  EXPECT_EQ(radio_change_txn_current(), 0);
  const auto* modem_item = d0->find_request<trobot_async_write_misc_commands>();
  ASSERT_NE(modem_item, nullptr);
  EXPECT_EQ(modem_item->command.code, 37);
  EXPECT_TRUE(modem_item->done);  // sent after the beacons' commands had gone

  const std::string text = journal_text();
  const size_t begin = text.find("radio profile switch: beacons first, modem last");
  const size_t note = text.find("pre-switch modem profile id=1 (100); target id=3 (400). REVERSE = setprofile 100");
  const size_t beacon = text.find("stored default rewritten by the profile switch");
  const size_t modem = text.find("\"MODEM\",\"000000\",0,\"radio.stored_default_profile_id\",\"0\",\"3\"");
  ASSERT_NE(begin, std::string::npos) << text;
  ASSERT_NE(note, std::string::npos) << text;
  ASSERT_NE(beacon, std::string::npos) << text;
  ASSERT_NE(modem, std::string::npos) << text;
  EXPECT_LT(begin, note);
  EXPECT_LT(note, beacon);
  EXPECT_LT(beacon, modem) << text;
  size_t rows = 0;
  for (size_t at = text.find("radio.stored_default_profile_id"); at != std::string::npos;
       at = text.find("radio.stored_default_profile_id", at + 1))
    ++rows;
  EXPECT_EQ(rows, 4u);  // three devices and the modem
}

}  // namespace
