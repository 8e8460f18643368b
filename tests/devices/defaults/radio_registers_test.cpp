// Register files of the radio system profiles and the radio channel keys.
#include <gtest/gtest.h>

#include "defaults_fixture.h"
#include "wire/bytes.h"

namespace vz {
namespace {

using testing_defaults::defaults_fixture;

// The order matters twice: a key's value is 10 plus its index, and the layout tests expect the
// values in the slot in this order. Moving a name changes the expected bytes.
const char* const kCc1101Named[] = {"CC1101_MDMCFG4", "CC1101_MDMCFG3", "CC1101_MDMCFG2", "CC1101_MDMCFG1",
                                    "CC1101_MDMCFG0", "CC1101_FSCTRL1", "CC1101_FSCTRL0", "CC1101_DEVIATN",
                                    "CC1101_CHANNR", "CC1101_SLEEP_CHANNR", "CC1101_PATABLE", "CC1101_PKTCTRL0",
                                    "CC1101_FREQ0", "CC1101_FREQ1", "CC1101_FREQ2", "CC1101_MCSM1",
                                    "CC1101_FEC_ENABLE", "CC1101_FSCAL", "CC1101_RADIO_FLAGS", "CC1101_BITRATE"};
// Also used for the CC1120 rows below, where only the prefix of the numbered registers differs.
const char* const kCc1200Named[] = {"CC1200_CHANNR", "CC1200_SLEEP_CHANNR", "CC1200_CHANNEL_SPACING",
                                    "CC1200_FEC_ENABLE", "CC1200_WHITENING_ENABLE", "CC1200_MODCFG_DEV_E",
                                    "CC1200_DCFILT_CFG", "CC1200_MDMCFG1", "CC1200_FREQ0", "CC1200_FREQ1",
                                    "CC1200_FREQ2", "CC1200_FS_CFG", "CC1200_TX_POWER", "CC1200_LISTEN_BEFORE_TALK",
                                    "CC1200_RADIO_FLAGS", "CC1200_BITRATE"};

// One slot section: the named keys (value 10 + index, one left out when skip names it),
// then registers 0..count-1 with the value 100 + k.
std::string slot(int i, bool cc1101, const char* reg_prefix, int registers, const char* skip = "") {
  std::string s = "[Profile" + std::to_string(i) + "]\n";
  const std::vector<const char*> named = cc1101 ? std::vector<const char*>(std::begin(kCc1101Named), std::end(kCc1101Named))
                                                : std::vector<const char*>(std::begin(kCc1200Named), std::end(kCc1200Named));
  for (size_t n = 0; n < named.size(); ++n)
    if (std::string(named[n]) != skip) s += std::string(named[n]) + "=" + std::to_string(10 + n) + "\n";
  for (int k = 0; k < registers; ++k) s += reg_prefix + std::to_string(k) + "=" + std::to_string(100 + k) + "\n";
  return s;
}

class radio_registers : public defaults_fixture {};

// A CC1101 slot needs 20 numbered registers and the other two chips need 30; one fewer leaves the
// slot not loaded. The register keys must carry the chip's own prefix, so 50 keys named CC1200_REG
// do not load a CC1120 slot.
TEST_F(radio_registers, a_slot_loads_with_enough_registers) {
  struct row {
    int chip;
    bool cc1101_keys;
    const char* prefix;
    int registers;
    bool loaded;
  };
  const row rows[] = {
      {chip_cc1101, true, "CC1101_REG", 20, true},  {chip_cc1101, true, "CC1101_REG", 19, false},
      {chip_cc1200, false, "CC1200_REG", 30, true}, {chip_cc1200, false, "CC1200_REG", 29, false},
      {chip_cc1120, false, "CC1120_REG", 30, true}, {chip_cc1120, false, "CC1200_REG", 50, false},
  };
  for (const auto& r : rows) {
    // The file has sections 0 and 2 and none for 1, so one load covers a slot without registers,
    // the slot under test and a slot that is absent.
    const std::string file = put("regs.ini", slot(0, r.cc1101_keys, "x", 0) + slot(2, r.cc1101_keys, r.prefix, r.registers), true);
    radio_profile_registers out;
    // The call succeeds as soon as the file can be read, even if no slot in it is complete;
    // whether a slot can be used has to be asked with slot_loaded.
    ASSERT_TRUE(loader.load_profile_registers(file, r.chip, 7, out));
    EXPECT_EQ(out.chip_kind(), uint32_t(r.chip));
    EXPECT_EQ(out.band(), 7);
    EXPECT_EQ(out.slot_loaded(2), r.loaded) << r.prefix << " " << r.registers;
    EXPECT_FALSE(out.slot_loaded(0)) << "named keys without registers";
    EXPECT_FALSE(out.slot_loaded(1)) << "no section";
  }
}

// The first 16 named keys take one byte each, the seventeenth is a boolean byte at 16, and the
// 32-bit values start at 17. The registers follow at 29, so register 49 with the value 149 is at
// byte 78.
TEST_F(radio_registers, the_cc1101_slot_layout) {
  const std::string file = put("regs.ini", slot(2, true, "CC1101_REG", 50), true);
  radio_profile_registers out;
  ASSERT_TRUE(loader.load_profile_registers(file, chip_cc1101, 2, out));
  const uint8_t* s = out.slot(2);
  EXPECT_EQ(s[0], 10);
  EXPECT_EQ(s[15], 25);
  // The key's value is 10 + 16 = 26, but any value other than zero is stored as 1 here.
  EXPECT_EQ(s[16], 1) << "FEC_ENABLE is a boolean byte";
  // Key 17 gives 27 at offset 17, and key 19 gives 29 two 32-bit values further on, at offset 25.
  EXPECT_EQ(tessaro::load_le<uint32_t>(s + 17), 27u);
  EXPECT_EQ(tessaro::load_le<uint32_t>(s + 25), 29u);
  EXPECT_EQ(s[29], 100);
  EXPECT_EQ(s[29 + 49], 149);
}

TEST_F(radio_registers, a_missing_named_key_leaves_the_slot_not_loaded_and_its_registers_untouched) {
  const std::string file = put("regs.ini", slot(2, true, "CC1101_REG", 50, "CC1101_PATABLE"), true);
  radio_profile_registers out;
  // The filling makes the bytes the loader did not write visible. It also sets the loaded flags,
  // so the check below shows that the loader clears them.
  out.bytes.fill(0xEE);
  ASSERT_TRUE(loader.load_profile_registers(file, chip_cc1101, 2, out));
  EXPECT_FALSE(out.slot_loaded(2));
  // The keys are read in order and reading stops at the missing one. CC1101_PATABLE has index 10,
  // so byte 9 already holds 10 + 9 = 19, while byte 10 and the first register keep the filling.
  EXPECT_EQ(out.slot(2)[9], 19);
  EXPECT_EQ(out.slot(2)[10], 0xEE);
  EXPECT_EQ(out.slot(2)[29], 0xEE);
}

TEST_F(radio_registers, a_missing_file_loads_nothing) {
  radio_profile_registers out;
  // Set beforehand to show that a failed load clears the flag of an earlier one. Chip and band are
  // written even then, so the result still says what it was meant for.
  out.bytes[kRadioLoaded] = 1;
  EXPECT_FALSE(loader.load_profile_registers(profiles_dir() + "none.ini", chip_cc1200, 3, out));
  EXPECT_EQ(out.chip_kind(), uint32_t(chip_cc1200));
  EXPECT_EQ(out.band(), 3);
  EXPECT_FALSE(out.slot_loaded(0));
}

// The default rate of the first channel is required. The other keys fall back: 255 for the
// fallback rate and the list index, and rate 3 for a second channel that names none.
TEST_F(radio_registers, radio_channel_keys_and_their_fallbacks) {
  put("d.ini", "[beacon]\nRADIO_PROFILE_DEFAULT=4\n");
  ASSERT_TRUE(loader.open(defaults_dir() + "d.ini", false, "beacon"));
  uint8_t first[3] = {}, second[3] = {};
  ASSERT_TRUE(loader.read_radio_channels(first, second));
  EXPECT_EQ((std::vector<uint8_t>(first, first + 3)), (std::vector<uint8_t>{4, 255, 255}));
  EXPECT_EQ((std::vector<uint8_t>(second, second + 3)), (std::vector<uint8_t>{3, 255, 255}));

  // With only the second channel's key present the read fails, and the checked byte of the first
  // channel stays as the caller had it. The open replaces the earlier file, so its rate 4 is not
  // carried over.
  put("e.ini", "[beacon]\nRADIO_PROFILE_DEFAULT2=1\n");
  ASSERT_TRUE(loader.open(defaults_dir() + "e.ini", false, "beacon"));
  uint8_t untouched[3] = {9, 9, 9};
  EXPECT_FALSE(loader.read_radio_channels(untouched, second));
  EXPECT_EQ(untouched[1], 9);
}

}  // namespace
}  // namespace vz
