/*
 * Checks how the radio system profiles are built from the files in the profiles folder. Each test
 * writes its files first and then scans, because the profiles are read when the set is
 * constructed. A profile is known by its id and band together, and it carries a channel list,
 * limits and the registers of each chip. Values that are missing or do not fit are replaced by
 * built-in ones, while a missing or unfit band drops the profile. Beside the scanned profiles
 * there is a general one, which scan files are loaded into one after another.
 */
#include "devices/defaults/system_profiles.h"

#include <gtest/gtest.h>

#include "defaults_fixture.h"

namespace vz {
namespace {

using testing_defaults::defaults_fixture;

class system_profiles_scan : public defaults_fixture {
 protected:
  // Builds a new set each time, so files written after an earlier call are picked up.
  tsystem_profiles scan() { return tsystem_profiles(profiles_dir(), loader); }
};

TEST_F(system_profiles_scan, which_files_become_profiles) {
  put("01.ini", "[Main]\nProfile_Id=1\nBand_Id=2\nProfile_Name= First \n", true);
  put("02.ini", "[Main]\nProfile_Id=1\nBand_Id=2\nProfile_Name=Repeat\n", true);
  put("03.ini", "[Main]\nProfile_Id=1\nBand_Id=5\n", true);
  put("04.ini", "[Main]\nProfile_Id=7\n", true);
  put("05.ini", "[Main]\nProfile_Id=7\nBand_Id=2\n", true);
  put("1.ini", "[Main]\nProfile_Id=8\nBand_Id=2\n", true);
  put("a0.ini", "[Main]\nProfile_Id=9\nBand_Id=2\n", true);
  auto profiles = scan();
  // Names are trimmed, and a profile without one is called after its id.
  EXPECT_EQ(profiles.names(), (std::vector<std::string>{"First", "Profile_1", "Profile_7"}));
  EXPECT_EQ(profiles.find(1, 5), profiles.item(1));
  EXPECT_EQ(profiles.index_of(7, 2), 2);
  // An unknown pair gives 0, which is also the position of the first profile, so the result alone
  // does not prove a match. The same goes for profile_id with an index past the end;
  // find_band2_profile0 returns -1 instead.
  EXPECT_EQ(profiles.index_of(7, 9), 0);
  EXPECT_EQ(profiles.profile_id(3), 0);
  EXPECT_EQ(profiles.item(-1), nullptr);
  EXPECT_EQ(profiles.find_band2_profile0(), -1);
  EXPECT_EQ(profiles.general().name, "General");
}

TEST_F(system_profiles_scan, channel_lists_end_at_the_first_gap) {
  struct row {
    const char* keys;
    size_t channels;
  };
  // A channel needs both number and name, and the first one that lacks either ends the list, so
  // Channel2 is not reached when Channel1 is absent. 255 is still a valid number; 260 does not fit
  // a byte and ends the list too.
  const row rows[] = {
      {"Channel0=4\nChannel0_name=A\nChannel1=5\n", 1},
      {"Channel0=4\nChannel0_name=A\nChannel2=6\nChannel2_name=C\n", 1},
      {"Channel0=255\nChannel0_name=A\nChannel1=5\nChannel1_name=B\n", 2},
      {"Channel0=4\nChannel0_name=A\nChannel1=260\nChannel1_name=B\n", 1},
      {"Channel0_name=A\n", 0},
  };
  for (const auto& r : rows) {
    // The same file is overwritten for each row, so every scan sees exactly one profile.
    put("00.ini", std::string("[Main]\nProfile_Id=0\nBand_Id=2\n") + r.keys, true);
    auto profiles = scan();
    ASSERT_EQ(profiles.count(), 1);
    EXPECT_EQ(profiles.item(0)->channels.size(), r.channels) << r.keys;
  }
  const tsystem_profile* p = scan().item(0);
  ASSERT_NE(p, nullptr);
}

TEST_F(system_profiles_scan, channel_lookups) {
  put("00.ini", "[Main]\nProfile_Id=0\nBand_Id=2\nChannel0=4\nChannel0_name=A\nChannel1=5\nChannel1_name=B\n", true);
  auto profiles = scan();
  const tsystem_profile& p = *profiles.item(0);
  EXPECT_EQ(p.channel_number(0), 4);
  // Both lookups answer 0 when nothing matches, although 0 is also the index of the first channel.
  EXPECT_EQ(p.channel_number(2), 0);
  EXPECT_EQ(p.channel_index(5), 1);
  EXPECT_EQ(p.channel_index(99), 0);
}

TEST_F(system_profiles_scan, values_and_their_built_in_fallbacks) {
  // The comma in "2,5e3" is taken as a decimal point, giving 2500. The hopping mode 300 is out of
  // range and falls back to 0, and any number other than zero turns a switch on, as the 5 does.
  put("00.ini", "[Main]\nProfile_Id=0\nBand_Id=3\nFreq_min=abc\nFreq_max=2,5e3\nMaximum_TX_power_2=10\n"
                "Maximum_TX_power_1=40000\nHopping_mode_default=300\nFEC_read_only=5\nAllow_CC1101_DSP_Beacons=1\n", true);
  put("01.ini", "[Main]\nProfile_Id=1\nBand_Id=258\n", true);
  auto profiles = scan();
  const tsystem_profile& p = *profiles.item(0);
  EXPECT_EQ(p.freq_min, 1.0f) << "a value that is no number counts as absent";
  EXPECT_EQ(p.freq_max, 2500.0f);
  EXPECT_EQ(p.default_test_freq, 919.0f);
  EXPECT_EQ(p.maximum_tx_power[2], 10);
  EXPECT_EQ(p.maximum_tx_power[3], 14);
  EXPECT_EQ(p.maximum_tx_power[1], 14) << "40000 does not fit; it is refused, not cut";
  EXPECT_EQ(p.hopping_mode_default, 0);
  // Cut to a byte, 258 would become 2 and pass for another band.
  EXPECT_EQ(profiles.count(), 1) << "a band that does not fit a byte makes no profile";
  EXPECT_TRUE(p.fec_read_only);
  EXPECT_TRUE(p.allow_cc1101_dsp_beacons);
  EXPECT_TRUE(p.frequency_in_range(1000.0f));
  EXPECT_FALSE(p.frequency_in_range(0.5f));
  radio_profile_registers out;
  // An index outside the chip table is refused, while 0 is accepted although this profile names no
  // register file.
  EXPECT_FALSE(p.chip_registers(3, out));
  EXPECT_TRUE(p.chip_registers(0, out));
}

TEST_F(system_profiles_scan, register_files_are_read_from_the_profiles_folder_only) {
  std::string regs = "[Profile1]\n";
  for (const char* k : {"CC1200_CHANNR", "CC1200_SLEEP_CHANNR", "CC1200_CHANNEL_SPACING", "CC1200_FEC_ENABLE",
                        "CC1200_WHITENING_ENABLE", "CC1200_MODCFG_DEV_E", "CC1200_DCFILT_CFG", "CC1200_MDMCFG1",
                        "CC1200_FREQ0", "CC1200_FREQ1", "CC1200_FREQ2", "CC1200_FS_CFG", "CC1200_TX_POWER",
                        "CC1200_LISTEN_BEFORE_TALK", "CC1200_RADIO_FLAGS", "CC1200_BITRATE"})
    regs += std::string(k) + "=1\n";
  // The register number is written as hexadecimal digits, so register 16 holds 0x16, which is 22;
  // this shows that the prefix is honoured. Thirty registers are just enough for the slot to load.
  for (int r = 0; r < 30; ++r) regs += "CC1200_REG" + std::to_string(r) + "=0x" + std::to_string(r) + "\n";
  put("cc1200.ini", regs, true);
  put("elsewhere.ini", regs);  // in the defaults folder
  put("00.ini", "[Main]\nProfile_Id=0\nBand_Id=4\nRadio_CC1200=cc1200.ini\nRadio_CC1120=../defaults/elsewhere.ini\n",
      true);
  auto profiles = scan();
  const tsystem_profile& p = *profiles.item(0);
  EXPECT_TRUE(p.registers[chip_cc1200].slot_loaded(1));
  EXPECT_EQ(p.registers[chip_cc1200].band(), 4);
  // The registers start after 23 bytes of named values.
  EXPECT_EQ(p.registers[chip_cc1200].slot(1)[23 + 16], 0x16);
  // The name is kept as written, but the file is not read although its contents are valid, because
  // the path leads out of the profiles folder.
  EXPECT_EQ(p.register_file[chip_cc1120], "../defaults/elsewhere.ini");
  for (size_t i = 0; i < kRadioSlotCount; ++i) EXPECT_FALSE(p.registers[chip_cc1120].slot_loaded(i));
}

TEST_F(system_profiles_scan, a_scan_profile_keeps_what_the_file_leaves_out) {
  auto profiles = scan();
  EXPECT_EQ(profiles.count(), 0);
  tsystem_profile& general = profiles.general();
  const std::string first = put("scan1.ini", "[Main]\nBand_Id=6\nChannel0=1\nChannel0_name=A\nDefault_test_freq=868\n");
  general.load_scan_profile(first, loader, profiles_dir());
  const std::string second = put("scan2.ini", "[Main]\nFreq_max=900\n");
  // The second file gives neither a band, channels nor a test frequency. The band 6 of the first
  // file stays, while the channels are emptied and the test frequency returns to the built-in 919.
  general.load_scan_profile(second, loader, profiles_dir());
  EXPECT_EQ(general.name, "Scan profile " + second);
  EXPECT_EQ(general.profile_id, 0);
  EXPECT_EQ(general.band_id, 6);
  EXPECT_TRUE(general.channels.empty());
  EXPECT_EQ(general.default_test_freq, 919.0f);
  EXPECT_EQ(general.freq_max, 900.0f);
}

}  // namespace
}  // namespace vz
