// The radio portions of a default-settings upload: which data-rate slot of the device's
// selected system profile goes out, with which header, channel and id.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/util/data_folders.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/defaults/system_profiles.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "devices/records/device_record.h"
#include "tests/devices/defaults/cc1200_profile.h"
#include "wire/crc16.h"

namespace vz {
namespace {

// The header bytes of the portions are compared with these values, so they must agree with the
// profile that start_cc1200_profile sets up.
constexpr uint8_t kProfileId = 3;
constexpr uint8_t kBand = 6;
constexpr uint8_t kListedChannel = 17;

class radio_portions : public ::testing::Test {
 protected:
  // Runs once for the whole suite, so the tests share the profiles, and one that changes them must
  // put them back.
  static void SetUpTestSuite() { testsupport::start_cc1200_profile(); }

  // A CC1200 modem on the test profile whose first radio channel names these bytes.
  static void cc1200_modem(trobot_vodudoduz_parameters& modem, uint8_t rate, uint8_t fallback, uint8_t list_index) {
    modem.type_code = 48;
    set_chip_kind(modem, chip_cc1200);
    uint8_t* channel = modem.modem_defaults.bytes.data() + kModemChannel1;
    // The first byte picks the data-rate slot, the second a slot to use when that one is not
    // loaded, the third an entry of the profile's channel list. 255 means that none is chosen.
    channel[0] = rate;
    channel[1] = fallback;
    channel[2] = list_index;
  }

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
  // In this profile slots 1 and 3 are loaded and slots 2 and 4 are not. The slots hold channels
  // 0x41 and 0x43, and a valid list index replaces that channel: index 0 gives 17. Index 2 lies
  // past the two listed channels, so the slot's own 0x41 stays.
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
    set_chip_kind(beacon, chip_cc1200);
    // Block 0 and block 1 take their three bytes from different places in the beacon's table; only
    // the bytes of the block asked for are filled in here.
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
    // Two leading bytes, four that name profile, band, chip and slot, the slot itself, then the
    // checksum.
    ASSERT_EQ(p->size(), 2u + 4u + kCc1200SlotSent + 2u);
    // The first byte tells the two uses apart: 10 when the block is to be applied at once, 0
    // otherwise.
    EXPECT_EQ((*p)[0], c.apply ? 10 : 0);
    EXPECT_EQ((*p)[1], c.block);
    EXPECT_EQ((*p)[2], kProfileId);
    EXPECT_EQ((*p)[3], kBand);
    EXPECT_EQ((*p)[4], chip_cc1200);
    EXPECT_EQ((*p)[5], c.slot);
    EXPECT_EQ((*p)[6], c.channel);
    // The slot begins at byte 6 and its registers follow 23 bytes of named values, so register 7
    // is at 6 + 23 + 7 = 36.
    EXPECT_EQ((*p)[6 + 23 + 7], 7) << "register 7 of the slot";
    // The checksum leaves out the two leading bytes and itself, which is four bytes less than the
    // size.
    const uint16_t crc = tessaro::crc16(p->data() + 2, p->size() - 4);
    EXPECT_EQ((*p)[p->size() - 2], crc & 0xFF);
    EXPECT_EQ((*p)[p->size() - 1], crc >> 8);
  }
}

TEST_F(radio_portions, a_modem_gets_a_portion_only_for_the_chips_its_profile_has) {
  trobot_vodudoduz_parameters modem;
  cc1200_modem(modem, 3, 255, 1);
  // The modem call names the chip instead of a block number, and the chip must have registers in
  // the modem's profile. Rate 3 selects slot 3, and list index 1 replaces its channel with 23.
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

// The device search moves the modem to each scan file's profile for a while: the portion
// comes from the general profile the scan file was loaded into, never from the modem's
// selected profile, and nothing goes out until a scan file gave the chip's registers.
TEST_F(radio_portions, the_scan_portion_comes_from_the_loaded_scan_file_only) {
  trobot_vodudoduz_parameters modem;
  cc1200_modem(modem, 1, 255, 255);
  tsystem_profile& general = system_profiles()->general();
  // This is a copy, not a reference, because the load below changes the shared general profile in
  // place.
  const tsystem_profile before = general;
  EXPECT_FALSE(portions.rf_scan_profile_portion(modem, chip_cc1200)) << "no scan file loaded yet";

  const std::string folder = profiles_folder();
  // The register file gives slot 1 with channel 98 + 1 = 99, which differs from the selected
  // profile's 0x41, so the channel byte shows where the portion came from.
  std::ofstream(folder + "scan_cc1200.ini") << testsupport::cc1200_register_file({1}, 98);
  std::ofstream(folder + "scan_a.ini") << "[Main]\nBand_Id=6\nRadio_CC1200=scan_cc1200.ini\n";
  general.load_scan_profile(folder + "scan_a.ini", defaults_settings(), folder);
  // Both files are removed before the portion is built, so it has to come from what the load kept
  // in memory. It also keeps them out of the shared profiles folder for other tests.
  std::filesystem::remove(folder + "scan_cc1200.ini");
  std::filesystem::remove(folder + "scan_a.ini");

  const auto p = portions.rf_scan_profile_portion(modem, chip_cc1200);
  // The profile is restored before the first check that can end the test, so a failure here does
  // not spread to the tests that follow.
  general = before;
  ASSERT_TRUE(p);
  EXPECT_EQ((*p)[0], 0) << "the scan profile is not applied as the standing radio block";
  EXPECT_EQ((*p)[2], 0) << "the general profile's id";
  EXPECT_EQ((*p)[4], chip_cc1200);
  EXPECT_EQ((*p)[5], 1);
  EXPECT_EQ((*p)[6], 99) << "the scan file's channel, not the selected profile's 0x41";
  EXPECT_FALSE(portions.rf_scan_profile_portion(modem, chip_cc1101)) << "the scan file has no CC1101 registers";
  trobot_vodudoduz_parameters beacon;
  beacon.type_code = 42;
  EXPECT_FALSE(portions.rf_scan_profile_portion(beacon, chip_cc1200));
}

}  // namespace
}  // namespace vz
