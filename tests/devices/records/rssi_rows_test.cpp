// The RSSI rows of a record: whose link each one speaks of, in its caption and its value.
#include <gtest/gtest.h>

#include <string>

#include "devices/link_fakes.h"
#include "devices/records/robots_list.h"
#include "tests/devices/params/row_fixture.h"
#include "tests/devices/records/identity_answer.h"

using namespace vz;

namespace {

constexpr uint8_t kModem = 48, kBeacon = 42, kRovik = 43;

// Strips leading spaces, so the tests don't depend on a caption's indentation. For a caption that
// is empty or all spaces the search gives npos, and erase then removes everything, leaving an
// empty string.
std::string bare(std::string caption) { return caption.erase(0, caption.find_first_not_of(' ')); }

class rssi_rows : public ::testing::Test {
 protected:
  rssi_rows() { testsupport::ensure_string_table(); }
  // Identifies the record at this address as the given type and returns that same record from the
  // fixture's list, so changes made through the reference are seen by later lookups.
  trobot_vodudoduz_parameters& device(int address, uint8_t type) {
    trobot_vodudoduz_parameters& d = *list.device(address);
    d.apply_version_answer(testsupport::identity(type), false, false);
    return d;
  }
  // Gives the row a level and drops its no-data mark explicitly, so the tests don't rely on
  // set_value to do it.
  static void heard(trobot_vodudoduz_parameters& d, int32_t dbm) {
    d.rows.rssi->set_value(dbm);
    d.rows.rssi->clear_no_data();
  }
  trobots_list list;
};

// The modem reports the device its RSSI speaks of; the rows of both ends follow it.
TEST_F(rssi_rows, the_link_each_row_speaks_of) {
  struct link_case {
    const char* name;
    uint8_t modem_type;  // device 0
    int reported;        // the modem's reported address
    int address;         // the record looked at
    const char* rssi_caption;
    const char* to_caption;
    const char* to_value;
  };
  // The three levels differ so that each value tells its source: device 0 heard -65, the beacons
  // 12 and 13 heard -70, and device 0's own rssi_to holds -41. A modem reporting 12 shows -70 in
  // its "to" row, taken from the beacon, and beacon 12 shows the modem's -65. A beacon on the main
  // port shows its own -41.
  const link_case cases[] = {
      {"the modem, reporting device 12", kModem, 12, 0, "RSSI from n012, dBm", "RSSI to n012, dBm", "-70"},
      {"the modem, reporting nothing", kModem, 0, 0, "RSSI from device, dBm", "RSSI to device , dBm", "n/a"},
      {"the reported beacon", kModem, 12, 12, "RSSI from modem, dBm", "RSSI to modem, dBm", "-65"},
      {"a beacon not reported", kModem, 12, 13, "RSSI from modem, dBm", "RSSI to modem, dBm", "n/a"},
      {"a beacon on the main port", kBeacon, 0, 0, "RSSI from modem, dBm", "RSSI to modem, dBm", "-41"},
  };
  for (const link_case& c : cases) {
    SCOPED_TRACE(c.name);
    trobots_list fresh;
    trobot_vodudoduz_parameters& d0 = *fresh.device(0);
    d0.apply_version_answer(testsupport::identity(c.modem_type), false, false);
    // Address 0 stands for nothing reported: the captions then name no device and the "to" value
    // is n/a.
    d0.reported_address = uint8_t(c.reported);
    heard(d0, -65);
    for (int a : {12, 13}) {
      fresh.device(a)->apply_version_answer(testsupport::identity(kBeacon), false, false);
      heard(*fresh.device(a), -70);
    }
    d0.rows.rssi_to->set_value(-41);
    d0.rows.rssi_to->clear_no_data();
    trobot_vodudoduz_parameters& d = *fresh.device(c.address);
    // Cleared on the record looked at too, so that an n/a comes from the link and not from a row
    // still marked as without data.
    d.rows.rssi_to->clear_no_data();
    EXPECT_EQ(bare(d.rows.rssi->caption()), c.rssi_caption);
    EXPECT_EQ(bare(d.rows.rssi_to->caption()), c.to_caption);
    EXPECT_EQ(d.rows.rssi_to->value_text(), c.to_value);
  }
}

// The live data's picture of the stream and of the levels a mobile beacon overheard.
class live_levels : public live_stand_in {
 public:
  // Hands out -77 whatever the state, so the test can show that the level appears in state 2
  // alone.
  int32_t modem_stream_state(int32_t& last_level) override {
    last_level = -77;
    return state;
  }
  // Only device 9 has levels, in slots 0 and 1. Otherwise it returns false and leaves both outputs
  // untouched.
  bool radio_level(int32_t device, int32_t n, int32_t& peer, int32_t& dbm) override {
    if (device != 9 || n > 1) return false;
    peer = n == 0 ? 3 : 14;
    dbm = n == 0 ? -72 : -80;
    return true;
  }
  int32_t state = 0;
};

TEST_F(rssi_rows, the_rhu_row_tells_the_stream_state) {
  live_levels live;
  testsupport::plugged<live_link> plug(device_links().live, live);
  tvodudoduz_parameter_rssi_to_rhu& row = *device(9, kRovik).rows.rssi_to_rhu;
  row.reserved = row.not_applicable = false;
  // The no-data mark wins over the stream state: state 0 would read n/a, as it does once the mark
  // is cleared.
  EXPECT_EQ(row.value_text(), "No data");
  row.clear_no_data();
  // Indexed by stream state.
  const char* const texts[] = {"n/a",          "RHU hears nothing", "-77",
                               "paused: oscilloscope open", "listening...", "no awake rovik",
                               "paused: firmware update"};
  for (int32_t state = 0; state < 7; ++state) {
    live.state = state;
    EXPECT_EQ(row.value_text(), texts[state]) << state;
  }
  EXPECT_EQ(bare(row.caption()), "RSSI to RHU, dBm");
  EXPECT_NE(row.hint().find("RHU hears nothing"), std::string::npos);
}

TEST_F(rssi_rows, the_beacons_a_mobile_beacon_overheard_by_slot) {
  live_levels live;
  testsupport::plugged<live_link> plug(device_links().live, live);
  trobot_vodudoduz_parameters& rovik = device(9, kRovik);
  struct slot_case {
    const char* caption;
    const char* value;
  };
  const slot_case cases[] = {
      {"RSSI heard by rovik from beacon n3, dBm", "-72"},
      {"RSSI heard by rovik from beacon n14, dBm", "-80"},
      {"RSSI heard by rovik from beacon (slot 3), dBm", "n/a"},
      {"RSSI heard by rovik from beacon (slot 4), dBm", "n/a"},
  };
  // Slots 0 and 1 are named after the peer reported for them, n3 and n14. Slots 2 and 3 have none,
  // so their captions fall back to the slot number counted from one: index 2 reads "slot 3".
  for (int slot = 0; slot < 4; ++slot) {
    tvodudoduz_parameter_rssi_from_beacon& row = *rovik.rows.rssi_from_beacon[size_t(slot)];
    row.reserved = row.not_applicable = false;
    row.clear_no_data();
    EXPECT_EQ(row.slot, slot);
    EXPECT_EQ(bare(row.caption()), cases[slot].caption);
    EXPECT_EQ(row.value_text(), cases[slot].value);
  }
  // Another device heard nothing.
  tvodudoduz_parameter_rssi_from_beacon& other = *device(10, kRovik).rows.rssi_from_beacon[0];
  // Slot 0 has a level for device 9, so n/a here shows that the row asks for its own device.
  other.reserved = other.not_applicable = false;
  other.clear_no_data();
  EXPECT_EQ(other.value_text(), "n/a");
}

}  // namespace
