/*
 * Checks which firmware file names are accepted for which device. Each row gives a device's type,
 * variant, address and bootloader state together with a file name; the test builds a device record
 * from it and asks fw_file_name_matches_device for a yes or no. The rows run from ordinary name
 * fragments to the rules for variants, refused words and devices that take any name.
 */
#include "firmware/fw_name_match.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/strings/string_table.h"
#include "devices/records/device_record.h"

namespace {

using vz::trobot_vodudoduz_parameters;

struct target {
  uint8_t type = 0;
  uint8_t variant = 0;
  // The non-zero default keeps a row away from the unit on the port, which has address 0, unless
  // the row asks for it.
  int32_t address = 5;
  bool bootloader = false;
  int version = 0;  // major*100 + minor, build 0
};

TEST(fw_name_match, file_names_against_device_families) {
  vz::strings_init();
  struct name_case {
    const char* what;
    target t;
    std::string file;
    bool match;
  };
  // Some words are matched with their case kept, unlike the ordinary fragments: GRAVIK does not
  // trigger the refusal that gravik and Gravik do, and SLAVE does not count as the slave mark.
  const std::vector<name_case> cases = {
      {"stationary hw27 fragment", {30}, "C:\\fw\\beacon_hw27_v7100.hex", true},
      {"fragment in another case", {31}, "/fw/BEACON_HWV27_v7100.hex", true},
      {"folder does not count", {30}, "/beacon_hw27/modem_hw27.hex", false},
      {"modem file for a beacon", {30}, "modem_hw27_v7100.hex", false},
      {"tx-only beacon with a variant uses its own row", {36, 1}, "Beacon_Tisk_TX_9.hex", false},
      {"tx-only beacon with a variant, its file", {36, 1}, "beacon_hw62_tisk_tx.hex", true},
      {"tx-only beacon without a variant", {36, 0}, "Beacon_Tisk_TX_9.hex", true},
      {"modem hw3.2", {48, 0x00}, "Modem_HW32_v8470.hex", true},
      {"modem of variant 4x takes lumetor files", {48, 0x40}, "lumetor_hw60_v8470.hex", true},
      {"modem of variant 5x refuses its own row", {48, 0x51}, "modem_hw32.hex", false},
      {"lumetor file", {42}, "Lumetor_1_2_3_9_v8470.hex", true},
      {"lumetor refuses gravik", {43}, "Lumetor_9_gravik.hex", false},
      {"lumetor refuses Gravik", {56}, "Lumetor_4_9_Gravik.hex", false},
      {"the refusal keeps case", {56}, "Lumetor_4_9_GRAVIK.hex", true},
      {"gravik lumetor-4", {59}, "gravik__rx_4_9_v8470.hex", true},
      {"kubrel master beacon, master file", {42, 23}, "Lumetor_Kubrel_master.hex", true},
      {"kubrel master beacon, slave file", {42, 23}, "Lumetor_Kubrel_master_Slave.hex", false},
      {"kubrel master beacon, file says neither", {42, 23}, "Lumetor_Kubrel.hex", false},
      {"kubrel slave beacon, slave file", {42, 24}, "Lumetor_Kubrel_slave.hex", true},
      {"kubrel slave beacon, master file", {42, 24}, "Lumetor_Kubrel_Master.hex", false},
      {"kubrel words are case-sensitive", {42, 24}, "Lumetor_Kubrel_SLAVE.hex", false},
      {"hubrex", {46}, "stm32f0_hubrex_rom.hex", true},
      {"type 0 takes anything", {0}, "anything.bin", true},
      {"type 255 takes anything", {255}, "anything.bin", true},
      {"a unit in its bootloader takes anything", {30, 0, 0, true}, "anything.bin", true},
      {"the bootloader bit counts only for the unit on the port", {30, 0, 5, true}, "anything.bin", false},
      {"a type no row lists", {99}, "beacon_hw27.hex", false},
  };
  for (const name_case& c : cases) {
    SCOPED_TRACE(c.what);
    trobot_vodudoduz_parameters d(c.t.address);
    d.type_code = c.t.type;
    d.variant = c.t.variant;
    // Bit 0x10 marks a unit in its bootloader, where any name is accepted, but only at address 0:
    // the same bit at address 5 leaves the name check in force.
    if (c.t.bootloader) d.hardware_code = 0x10;
    EXPECT_EQ(vz::fw_file_name_matches_device(c.file, &d), c.match);
  }
  // Without a device there is nothing to match, so the answer is no.
  EXPECT_FALSE(vz::fw_file_name_matches_device("beacon_hw27.hex", nullptr));
}

}  // namespace
