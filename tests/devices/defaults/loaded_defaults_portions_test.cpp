/*
 * Checks how loaded defaults are cut into byte blocks for a device, and how the default files get
 * in place at program start. A block is made from the record's table according to the device's
 * type code, and it carries an id in front and a checksum behind. A block whose data was not
 * loaded, or which belongs to another kind of device, comes back empty. The later tests work on
 * real folders: shipped files are copied where none exists, and the start writes the versions
 * table and reads the profiles. The start test uses the program's own folders, so it removes what
 * it needs gone and its own profile afterwards.
 */
#include "devices/defaults/loaded_defaults_portions.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "base/util/data_folders.h"
#include "base/util/program_folder.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/records/device_record.h"
#include "support/temp_folder.h"
#include "wire/crc16.h"

namespace vz {
namespace {

TEST(loaded_defaults_portions, group_portions_carry_the_group_its_mask_and_a_checksum) {
  trobot_vodudoduz_parameters beacon;
  beacon.type_code = 42;
  // The bytes count up so that a block copied from a wrong offset shows. The three bytes set
  // afterwards override the pattern, so they must follow this loop.
  for (size_t i = 0; i < kBeaconDefaultsSize; ++i) beacon.beacon_defaults.bytes[i] = uint8_t(i);
  beacon.beacon_defaults.bytes[kBeaconTrigger1Loaded] = 1;
  beacon.beacon_defaults.bytes[kBeaconTrigger2Loaded] = 0;
  // The calibration block's length follows this count: one count byte and 2 * 6 bytes of entries
  // make the 13 expected below.
  beacon.beacon_defaults.bytes[kBeaconCalibration + kCalCount] = 2;
  loaded_defaults_portions portions;

  struct row {
    int id;
    bool sub_index;
    size_t from;
    size_t data;
  };
  // The first four groups lie back to back: 6 + 21 = 27, 27 + 62 = 89, 89 + 22 = 111, and 111 + 38
  // = 149, where the first gradient table begins.
  const row rows[] = {{portion_modes, false, 6, 21},        {portion_ultrasound, false, 27, 62},
                      {portion_misc, false, 89, 22},        {portion_imu, false, 111, 38},
                      {portion_ekf, false, 567, 91},        {portion_gradient_a, true, 149, 60},
                      {portion_distance_calibration, true, kBeaconCalibration + kCalCount, 13}};
  for (const auto& r : rows) {
    const auto p = portions.portion(beacon, r.id);
    ASSERT_TRUE(p) << r.id;
    // Blocks with a sub index have a second byte before the data, which moves the data and the
    // checksum by one.
    const size_t head = r.sub_index ? 2 : 1;
    ASSERT_EQ(p->size(), head + r.data + 2) << r.id;
    EXPECT_EQ((*p)[0], r.id);
    EXPECT_TRUE(std::equal(p->begin() + head, p->begin() + head + r.data, beacon.beacon_defaults.bytes.begin() + r.from))
        << r.id;
    // The checksum covers the data alone, without the id and the sub index, and is stored low byte
    // first.
    const uint16_t crc = tessaro::crc16(p->data() + head, r.data);
    EXPECT_EQ((*p)[head + r.data], crc & 0xFF) << r.id;
    EXPECT_EQ((*p)[head + r.data + 1], crc >> 8) << r.id;
  }
  EXPECT_FALSE(portions.portion(beacon, portion_gradient_b)) << "a table that did not load is not sent";
  EXPECT_FALSE(portions.portion(beacon, portion_modem_modes));

  trobot_vodudoduz_parameters modem;
  modem.type_code = 48;
  const row modem_rows[] = {{portion_modem_modes, false, 6, 19},
                            {portion_modem_router, false, 25, 48},
                            {portion_modem_router_extra, false, 73, 131},
                            {portion_modem_floors, false, 337, 145}};
  for (const auto& r : modem_rows) {
    const auto p = portions.portion(modem, r.id);
    ASSERT_TRUE(p) << r.id;
    // The size is one id byte, the group's data and two checksum bytes.
    EXPECT_EQ(p->size(), 1 + r.data + 2) << r.id;
  }
  const auto timings = portions.router_timings(modem);
  ASSERT_TRUE(timings);
  EXPECT_EQ(timings->size(), 1u + 125u + 3u + 3u + 2u) << "group and masks, both tails, check sum";
  EXPECT_FALSE(portions.portion(modem, portion_modes));

  // Type 12 is neither of the two kinds used above, so it gets no block and no defaults file; a
  // null record is refused in the same way.
  trobot_vodudoduz_parameters other;
  other.type_code = 12;
  EXPECT_FALSE(portions.portion(other, portion_modes));
  EXPECT_FALSE(load_defaults_file(&other, "any.ini", true));
  EXPECT_FALSE(load_defaults_file(nullptr, "any.ini", true));
}

TEST(shipped_defaults, copied_only_where_absent) {
  testsupport::temp_folder dir;
  const std::string shipped = dir.file("shipped");
  std::filesystem::create_directories(shipped + "/defaults");
  std::filesystem::create_directories(shipped + "/profiles");
  std::filesystem::create_directories(dir.file("d"));
  std::filesystem::create_directories(dir.file("p"));
  // Each stream is a temporary that closes at the end of its statement, so the text is on disk
  // before the install reads it.
  std::ofstream(shipped + "/defaults/a.ini") << "shipped a";
  std::ofstream(shipped + "/defaults/b.ini") << "shipped b";
  std::ofstream(shipped + "/profiles/00.ini") << "shipped profile";
  std::ofstream(dir.file("d/a.ini")) << "edited a";
  // Two files are copied, b.ini and the profile; a.ini exists already and keeps its edited text.
  // The second run finds everything in place and returns 0, as does a shipped folder that does not
  // exist.
  EXPECT_EQ(install_shipped_defaults(shipped, dir.file("d") + "/", dir.file("p") + "/"), 2);
  EXPECT_EQ(testsupport::read_file(dir.file("d/a.ini")), "edited a");
  EXPECT_EQ(testsupport::read_file(dir.file("d/b.ini")), "shipped b");
  EXPECT_EQ(testsupport::read_file(dir.file("p/00.ini")), "shipped profile");
  EXPECT_EQ(install_shipped_defaults(shipped, dir.file("d") + "/", dir.file("p") + "/"), 0);
  EXPECT_EQ(install_shipped_defaults(dir.file("none"), dir.file("d") + "/", dir.file("p") + "/"), 0);
}

}  // namespace
}  // namespace vz

namespace vz {
namespace {

TEST(defaults_start, writes_the_versions_table_and_scans_the_profiles) {
  // A table left from an earlier run would be read instead of the built-in one being written, so
  // it has to go first.
  std::filesystem::remove(program_file("versions_table.ini"));
  std::ofstream(profiles_folder() + "00.ini") << "[Main]\nProfile_Id=0\nBand_Id=2\nProfile_Name=Office\n";
  defaults_unit_start();
  const std::string table = testsupport::read_file(program_file("versions_table.ini"));
  EXPECT_EQ(table.rfind("Version= 9.200\nMin_version_for_device1024= 8.400\n", 0), 0u) << table;
  ASSERT_NE(supported_versions(), nullptr);
  EXPECT_EQ(supported_versions()->rows().size(), 34u);
  // The whole list is compared, so another profile in this folder would fail the test.
  EXPECT_EQ(system_profile_names(), std::vector<std::string>{"Office"});
  std::filesystem::remove(profiles_folder() + "00.ini");
}

}  // namespace
}  // namespace vz
