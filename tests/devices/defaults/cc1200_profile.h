// A radio system profile for the radio-portion tests, loaded through the defaults start-up:
// id 3, band 6, channel list {17, 23}, CC1200 registers in slots 1 and 3 only (slot i's
// CHANNR is 0x40 + i, register k holds k); no CC1101 or CC1120 registers. The files are
// removed again once read.
#pragma once

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>

#include "base/util/data_folders.h"
#include "devices/defaults/defaults_unit.h"

namespace testsupport {

// A CC1200 register file with the given slots; slot i's CHANNR is channel_base + i and its
// register k holds k.
inline std::string cc1200_register_file(std::initializer_list<int> slots, int channel_base) {
  std::string regs;
  for (int slot : slots) {
    regs += "[Profile" + std::to_string(slot) + "]\nCC1200_CHANNR=" + std::to_string(channel_base + slot) + "\n";
    for (const char* k : {"CC1200_SLEEP_CHANNR", "CC1200_CHANNEL_SPACING", "CC1200_FEC_ENABLE",
                          "CC1200_WHITENING_ENABLE", "CC1200_MODCFG_DEV_E", "CC1200_DCFILT_CFG", "CC1200_MDMCFG1",
                          "CC1200_FREQ0", "CC1200_FREQ1", "CC1200_FREQ2", "CC1200_FS_CFG", "CC1200_TX_POWER",
                          "CC1200_LISTEN_BEFORE_TALK", "CC1200_RADIO_FLAGS", "CC1200_BITRATE"})
      regs += std::string(k) + "=1\n";
    for (int r = 0; r < 50; ++r) regs += "CC1200_REG" + std::to_string(r) + "=" + std::to_string(r) + "\n";
  }
  return regs;
}

inline void start_cc1200_profile() {
  const std::string folder = vz::profiles_folder();
  const std::string regs = cc1200_register_file({1, 3}, 0x40);
  std::ofstream(folder + "portions_cc1200.ini") << regs;
  std::ofstream(folder + "0portions.ini") << "[Main]\nProfile_Id=3\nBand_Id=6\nProfile_Name=Portions\n"
                                             "Channel0=17\nChannel0_name=A\nChannel1=23\nChannel1_name=B\n"
                                             "Radio_CC1200=portions_cc1200.ini\n";
  vz::defaults_unit_start();
  std::filesystem::remove(folder + "portions_cc1200.ini");
  std::filesystem::remove(folder + "0portions.ini");
}

}  // namespace testsupport
