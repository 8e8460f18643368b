// The radio portions of a default-settings upload: which data-rate slot of the device's
// selected system profile goes out, with which header, channel and id.
#include <gtest/gtest.h>

#include <string>

#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "devices/records/device_record.h"
#include "tests/devices/defaults/cc1200_profile.h"
#include "wire/crc16.h"

namespace vz {
namespace {

constexpr uint8_t kProfileId = 3;
constexpr uint8_t kBand = 6;
constexpr uint8_t kListedChannel = 17;

class radio_portions : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testsupport::start_cc1200_profile(); }

  loaded_defaults_portions portions;
};

TEST_F(radio_portions, a_beacon_channel_goes_out_as_its_data_rate_slot) {
  struct rate_case {
    const char* what;
    uint8_t rate, fallback, list_index;
    int block;
    bool apply;
    int slot;  // -1: nothing goes out
    uint8_t channel;
  };
  const rate_case cases[] = {
      {"default rate loaded", 1, 255, 255, 0, false, 1, 0x41},
      {"fallback when the default slot is empty", 2, 3, 255, 0, false, 3, 0x43},
      {"neither slot loaded", 2, 4, 255, 0, false, -1, 0},
      {"rate out of range, no fallback", 7, 255, 255, 0, false, -1, 0},
      {"channel from the profile's list", 1, 255, 0, 0, false, 1, kListedChannel},
      {"list index outside the list", 1, 255, 2, 0, false, 1, 0x41},
      {"second block applied at once", 3, 255, 255, 1, true, 3, 0x43},
  };
  for (const rate_case& c : cases) {
    SCOPED_TRACE(c.what);
    trobot_vodudoduz_parameters beacon;
    beacon.type_code = 42;
    system_profile_filter(beacon, chip_cc1200);
    uint8_t* channel = beacon.beacon_defaults.bytes.data() + (c.block == 0 ? kBeaconChannel1 : kBeaconChannel2);
    channel[0] = c.rate;
    channel[1] = c.fallback;
    channel[2] = c.list_index;
    const auto p = portions.radio_portion(beacon, c.block, c.apply);
    if (c.slot < 0) {
      EXPECT_FALSE(p);
      continue;
    }
    ASSERT_TRUE(p);
    ASSERT_EQ(p->size(), 2u + 4u + kCc1200SlotSent + 2u);
    EXPECT_EQ((*p)[0], c.apply ? 10 : 0);
    EXPECT_EQ((*p)[1], c.block);
    EXPECT_EQ((*p)[2], kProfileId);
    EXPECT_EQ((*p)[3], kBand);
    EXPECT_EQ((*p)[4], chip_cc1200);
    EXPECT_EQ((*p)[5], c.slot);
    EXPECT_EQ((*p)[6], c.channel);
    EXPECT_EQ((*p)[6 + 23 + 7], 7) << "register 7 of the slot";
    const uint16_t crc = tessaro::crc16(p->data() + 2, p->size() - 4);
    EXPECT_EQ((*p)[p->size() - 2], crc & 0xFF);
    EXPECT_EQ((*p)[p->size() - 1], crc >> 8);
  }
}

TEST_F(radio_portions, a_modem_gets_a_portion_only_for_the_chips_its_profile_has) {
  trobot_vodudoduz_parameters modem;
  modem.type_code = 48;
  system_profile_filter(modem, chip_cc1200);
  modem.modem_defaults.bytes[kModemChannel1] = 3;
  modem.modem_defaults.bytes[kModemChannel1 + 1] = 255;
  modem.modem_defaults.bytes[kModemChannel1 + 2] = 1;
  const auto own = portions.modem_radio_portion(modem, chip_cc1200, true);
  ASSERT_TRUE(own);
  EXPECT_EQ((*own)[0], 10);
  EXPECT_EQ((*own)[5], 3);
  EXPECT_EQ((*own)[6], 23) << "second entry of the channel list";
  EXPECT_FALSE(portions.modem_radio_portion(modem, chip_cc1101, false)) << "the profile has no CC1101 registers";
  EXPECT_FALSE(portions.radio_portion(modem, 0, false)) << "a modem has no beacon radio blocks";

  trobot_vodudoduz_parameters other;
  other.type_code = 12;
  EXPECT_FALSE(portions.radio_portion(other, 0, false));
  EXPECT_FALSE(portions.modem_radio_portion(other, chip_cc1200, false));
}

}  // namespace
}  // namespace vz
