// The beacon and modem loaders: golden byte images from the fixture files, strict and
// tolerant loads with their trace lines, and the groups' presence masks.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "defaults_fixture.h"
#include "devices/defaults/defaults_settings.h"
#include "devices/defaults/loaded_defaults_portions.h"
#include "devices/records/device_record.h"
#include "wire/bytes.h"

namespace vz {
namespace {

using testing_defaults::defaults_fixture;
using tessaro::load_le;

// Writes sixteen bytes to a row, each row led by its offset in decimal: a 20-byte array gives a
// full row 0000: and a row 0016: with four values. The last row ends in a newline even when short,
// so the text matches a file line by line.
template <size_t N>
std::string hex_dump(const std::array<uint8_t, N>& bytes) {
  std::string out;
  // Room for an offset of up to six digits with its colon and the terminating zero.
  char buf[8];
  for (size_t i = 0; i < N; ++i) {
    if (i % 16 == 0) {
      std::snprintf(buf, sizeof buf, "%04zu:", i);
      out += buf;
    }
    std::snprintf(buf, sizeof buf, " %02X", bytes[i]);
    out += buf;
    if (i % 16 == 15 || i + 1 == N) out += '\n';
  }
  return out;
}

// When VZ_UPDATE_GOLDEN is set the golden file is first rewritten from these very bytes, so the
// comparison then passes whatever they are. The unnamed stream closes at the end of its statement,
// which puts the text on disk before it is read back.
template <size_t N>
void expect_golden(const std::array<uint8_t, N>& bytes, const std::string& name) {
  const std::string path = std::string(VZ_TESTS_DIR) + "/devices/defaults/golden/" + name;
  const std::string dump = hex_dump(bytes);
  if (std::getenv("VZ_UPDATE_GOLDEN")) std::ofstream(path, std::ios::binary) << dump;
  EXPECT_EQ(dump, testsupport::read_file(path)) << "golden image " << path;
}

class device_defaults : public defaults_fixture {};

TEST_F(device_defaults, beacon_image_from_the_fixture_files) {
  fixture("template_fixture_beacon.ini");
  const std::string file = fixture("default_fixture_beacon.ini");
  // The name climbs out of the defaults folder to where loader.grad_csv_file points, so the load
  // finds it without any key in the ini file. It has to be there before the load.
  put("../distance_measurement_grad.csv", "; measured\n1.02,1.00\n2.05,2.00\n");
  tdefaults_beacon d;
  ASSERT_TRUE(loader.load_beacon_defaults(d, file, false)) << (trace.lines.empty() ? "" : trace.lines.back());
  // A beacon load that succeeds is silent, whereas the modem load traces each section it
  // completes.
  EXPECT_TRUE(trace.lines.empty());
  expect_golden(d.bytes, "beacon_defaults.hex");

  // A few fields checked by hand, so that the golden image is not its own proof.
  EXPECT_EQ(d.bytes[0], 2);
  EXPECT_EQ(d.bytes[1], 1);
  EXPECT_EQ(d.bytes[2], 4);
  EXPECT_EQ(d.bytes[3], 3);
  EXPECT_EQ(d.bytes[4], 255);
  EXPECT_EQ(d.bytes[kBeaconMode], 31) << "the device file's MODE_B0=0x1F replaces the template's";
  // Thirteen keys, bits 0 to 12. A full mask shows that no key of the group was missing from the
  // fixture files.
  EXPECT_EQ(d.mask(kBeaconModePresent), 0x1FFFu);
  EXPECT_EQ(d.bytes[57], 7);
  EXPECT_EQ(d.bytes[58], 7);
  // The 1 is widened before the shift, since shifting an int by 48 is undefined.
  EXPECT_EQ(d.mask(kBeaconUsPresent), (uint64_t(1) << 48) - 1);
  EXPECT_EQ(d.mask(kBeaconMiscPresent), 0x3Fu);
  EXPECT_EQ(d.mask(kBeaconImuPresent), 0x7FFFu);
  // Offset 117 is no multiple of four, so the float is unaligned in the image and must not be read
  // through a float pointer.
  EXPECT_EQ(load_le<float>(d.bytes.data() + 117), 0.75f);
  EXPECT_EQ(d.mask(kBeaconEkfPresent), (uint64_t(1) << 50) - 1);
  EXPECT_EQ(load_le<int16_t>(d.bytes.data() + kBeaconTrigger1), 123);
  EXPECT_EQ(d.bytes[kBeaconTrigger1Loaded], 1);
  EXPECT_EQ(d.bytes[kBeaconTrigger2Loaded], 1);
  EXPECT_EQ(d.bytes[kBeaconFiltersLoaded], 1);
  EXPECT_EQ(load_le<float>(d.bytes.data() + kBeaconFilters + 2), 1.0f);
  EXPECT_EQ(load_le<float>(d.bytes.data() + kBeaconFilters + 6), 0.25f);
  EXPECT_EQ(d.bytes[kBeaconCalibration + kCalPresent], 1);
  EXPECT_EQ(d.bytes[kBeaconCalibration + kCalRawCount], 2);
  // The points are held in a vector beside bytes, so the golden image does not cover them. The
  // size is asserted first because the next line indexes the vector. The row 1.02,1.00 gives
  // distance 1.0, which makes the second column the distance.
  ASSERT_EQ(d.calibration_points.size(), 2u);
  EXPECT_EQ(d.calibration_points[0].distance, 1.0f);
}

TEST_F(device_defaults, modem_image_from_the_fixture_files) {
  fixture("template_fixture_modem.ini");
  fixture("template_fixture_modem_timings.ini");
  const std::string file = fixture("default_fixture_modem.ini");
  modem_defaults_image m;
  ASSERT_TRUE(loader.load_modem_defaults(m, file, false));
  expect_golden(m.bytes, "modem_defaults.hex");
  // The whole list is compared, so an added, lost or reordered trace line fails here. It also
  // shows the order of the load: expansion, radio, modes, router, extra, floors.
  EXPECT_EQ(trace.lines,
            (std::vector<std::string>{"modem defs: expand ok -> " + file + " (expanded in memory)", "modem defs: radio ok",
                                      "modem defs: modes ok", "modem defs: router ok", "modem defs: extra ok",
                                      "modem defs: floors ok -> TRUE"}));
  EXPECT_EQ((std::vector<uint8_t>(m.bytes.begin(), m.bytes.begin() + 6)), (std::vector<uint8_t>{1, 255, 255, 3, 255, 9}));
  EXPECT_EQ(m.bytes[25], 0xFB);
  EXPECT_EQ(load_le<uint32_t>(m.bytes.data() + 28), 0xFFFFFFFFu);
  EXPECT_EQ(m.mask(kModemModesPresent), 0x7FFu);
  EXPECT_EQ(m.mask(kModemRouterPresent), 0xFFFFFFu);
  EXPECT_EQ(m.mask(kModemRouterExtraPresent), (uint64_t(1) << 62) - 1);
  // The timings have more keys than one mask has bits: 64 fill this one and 21 more go into the
  // second. All ones are written as ~0 because a shift by 64 is undefined.
  EXPECT_EQ(m.mask(kModemTimingsPresent1), ~uint64_t(0));
  EXPECT_EQ(m.mask(kModemTimingsPresent2), 0x1FFFFFu);
  // The tails have three and two keys, so a single byte is enough for each of their masks.
  EXPECT_EQ(m.bytes[kModemTail1Present], 0x07);
  EXPECT_EQ(m.bytes[kModemTail2Present], 0x03);
  EXPECT_EQ(m.bytes[kModemFloors], 3);
  // Read as a little-endian signed 32-bit number these bytes are 0xFFFFF63C, or -2500, so the sign
  // must reach the upper bytes.
  EXPECT_EQ((std::vector<uint8_t>(m.bytes.begin() + 338, m.bytes.begin() + 342)),
            (std::vector<uint8_t>{0x3C, 0xF6, 0xFF, 0xFF}));
  EXPECT_EQ(m.bytes[kModemDefaultsSize - 1], 16) << "FLOOR16_FLAGS";
}

TEST_F(device_defaults, a_modem_file_with_only_the_data_rate) {
  const std::string file = put("m.ini", "[modem]\nRADIO_PROFILE_DEFAULT=2\n");
  modem_defaults_image m;
  // A known pattern in place of zeros separates bytes the load wrote from bytes it left alone.
  m.bytes.fill(0x5A);
  ASSERT_TRUE(loader.load_modem_defaults(m, file, true));
  // Byte 0 is the data rate from the file; the other five are the fallbacks for absent radio keys,
  // which replace the pattern.
  EXPECT_EQ((std::vector<uint8_t>(m.bytes.begin(), m.bytes.begin() + 6)), (std::vector<uint8_t>{2, 255, 255, 3, 255, 255}));
  // A tolerant load clears the masks but leaves the value bytes as they were, still 0x5A below. A
  // value may therefore be used only when its mask bit is set.
  for (size_t mask : {kModemModesPresent, kModemRouterPresent, kModemRouterExtraPresent, kModemTimingsPresent1,
                      kModemTimingsPresent2})
    EXPECT_EQ(m.mask(mask), 0u) << mask;
  EXPECT_EQ(m.bytes[kModemTail1Present], 0);
  EXPECT_EQ(m.bytes[kModemTail2Present], 0);
  EXPECT_EQ(m.bytes[kModemModes], 0x5A);
  EXPECT_EQ(m.bytes[kModemFloors], 0x5A);

  // The same file in strict mode fails at the first key of the modes, with both lines.
  modem_defaults_image s;
  s.bytes.fill(0x5A);
  trace.lines.clear();
  EXPECT_FALSE(loader.load_modem_defaults(s, file, false));
  const std::string detail =
      "MISSING (or empty) KEY \"MODE_FLAGS\" in section [modem] of the EXPANDED defaults file - add it to the "
      "template this device includes";
  // The lines for the expansion and the radio section come first, then the getter's own line and
  // the section's line, both with the same detail.
  ASSERT_EQ(trace.lines.size(), 4u);
  EXPECT_EQ(trace.lines[2], "defs: STRICT KEY FAILED - " + detail);
  EXPECT_EQ(trace.lines[3], "modem defs: modes FAILED at MODE_FLAGS - " + detail);
  EXPECT_EQ((std::vector<uint8_t>(s.bytes.begin(), s.bytes.begin() + 6)), (std::vector<uint8_t>{2, 255, 255, 3, 255, 255}));
  // The masks of the later sections still hold 0x5A, as the load stopped before clearing them.
  // After a false result they can show bits for keys that were not read, so the image must not be
  // used as if it were complete.
  EXPECT_EQ(std::count(s.bytes.begin() + 6, s.bytes.end(), 0x5A), ptrdiff_t(kModemDefaultsSize - 6 - 8))
      << "only the radio bytes and the cleared modes mask changed";
}

TEST_F(device_defaults, without_the_data_rate_a_modem_file_fails_in_either_mode) {
  const std::string file = put("m.ini", "[modem]\nMODE_FLAGS=1\n");
  for (bool tolerant : {true, false}) {
    modem_defaults_image m;
    trace.lines.clear();
    EXPECT_FALSE(loader.load_modem_defaults(m, file, tolerant));
    // Two lines in strict mode as well: the radio section reports a missing rate by its own line,
    // without the STRICT KEY FAILED line that precedes a failure in the modes.
    ASSERT_EQ(trace.lines.size(), 2u);
    EXPECT_EQ(trace.lines[1],
              "modem defs: RADIO section FAILED - MISSING (or empty) KEY \"RADIO_PROFILE_DEFAULT\" in section [modem] of "
              "the EXPANDED defaults file - add it to the template this device includes (only RADIO_PROFILE_DEFAULT "
              "is mandatory here; the rest fall back)");
    // The rate is checked before anything is written, so the image still equals a new one.
    EXPECT_EQ(m.bytes, modem_defaults_image{}.bytes);
  }
}

TEST_F(device_defaults, modem_files_that_fail_before_reading) {
  modem_defaults_image m;
  EXPECT_FALSE(loader.load_modem_defaults(m, defaults_dir() + "none.ini", false));
  EXPECT_EQ(trace.lines.back(), "modem defs: FILE MISSING " + defaults_dir() + "none.ini");
  const std::string bad = put("bad.ini", "[modem]\nRADIO_PROFILE_DEFAULT=0x1G\n");
  // Tolerance applies to keys, not to the expansion: a line that cannot be expanded fails the load
  // here too.
  EXPECT_FALSE(loader.load_modem_defaults(m, bad, true));
  EXPECT_EQ(trace.lines.back(), "modem defs: EXPAND FAILED");
}

TEST_F(device_defaults, optional_modem_keys_never_fail_a_strict_load) {
  fixture("template_fixture_modem.ini");
  // Without PAIR_DEFAULT_ADDRESS and without any timing or tail key.
  const std::string file = put("m.ini", "INCLUDE=template_fixture_modem.ini\n[modem]\nPAIR_DEFAULT_ADDRESS=\n");
  modem_defaults_image m;
  ASSERT_TRUE(loader.load_modem_defaults(m, file, false));
  // The empty line comes after the include and so replaces the template's address, which is how a
  // device file takes back a value. That key sits at bit 58; the other 61 stay set.
  EXPECT_EQ(m.mask(kModemRouterExtraPresent), ((uint64_t(1) << 62) - 1) & ~(uint64_t(1) << 58));
  EXPECT_EQ(m.mask(kModemTimingsPresent1), 0u);
  EXPECT_EQ(m.mask(kModemTimingsPresent2), 0u);

  // Only RADIO_TX_WAIT_X10MS among the timings, LOST_RETRY_MAX and AH_TR_GUARD among the tails.
  const std::string some = put("s.ini", "INCLUDE=template_fixture_modem.ini\n[modem]\nRADIO_TX_WAIT_X10MS=4\n"
                                        "LOST_RETRY_MAX=2\nAH_TR_GUARD=1\n");
  ASSERT_TRUE(loader.load_modem_defaults(m, some, false));
  EXPECT_EQ(m.mask(kModemTimingsPresent1), 0u);
  // RADIO_TX_WAIT_X10MS is the first key of the second mask, so its bit is 0 there and the first
  // mask stays empty. The two tail keys are each second in their group, hence 0x02 twice.
  EXPECT_EQ(m.mask(kModemTimingsPresent2), 1u);
  EXPECT_EQ(m.bytes[kModemTail1Present], 0x02);
  EXPECT_EQ(m.bytes[kModemTail2Present], 0x02);
}

TEST_F(device_defaults, a_strict_modem_load_fails_at_the_last_floor_key) {
  fixture("template_fixture_modem.ini");
  const std::string file = put("m.ini", "INCLUDE=template_fixture_modem.ini\n[modem]\nFLOOR16_FLAGS=x\n");
  modem_defaults_image m;
  EXPECT_FALSE(loader.load_modem_defaults(m, file, false));
  // The floor table starts with one byte, followed by rows of nine. Floor 16 has index 15, so its
  // base lies 1 + 9 * 15 = 136 bytes in.
  EXPECT_EQ(load_le<int32_t>(m.bytes.data() + kModemFloors + 1 + 9 * 15), 48000) << "FLOOR16_BASE was written";
  EXPECT_EQ(m.bytes[kModemDefaultsSize - 1], 0);
  // The getter's line is the last one: unlike the modes, the floors add no line of their own after
  // it.
  EXPECT_EQ(trace.lines.back().rfind(
                "defs: STRICT KEY FAILED - key \"FLOOR16_FLAGS\" = \"x\" is NOT AN INTEGER", 0),
            0u);
}

// A template's placeholders (keys written without a value) load as "no value": nothing of
// them is sent to a device, and the whole floor table stays unsent when one floor key has no
// value, since that table carries no presence mask.
TEST_F(device_defaults, keys_without_a_value_load_as_no_value_in_a_strict_load) {
  fixture("template_fixture_modem.ini");
  struct row {
    const char* extra;
    bool floors_sent;
  } rows[] = {
      {"MODE_FLAGS=\n", true},
      {"FLOOR16_FLAGS=\n", false},
      {"FLOORS_FLAGS=  \n", false},
  };
  loaded_defaults_portions portions;
  trobot_vodudoduz_parameters modem;
  modem.type_code = 48;
  for (const row& r : rows) {
    const std::string file =
        put("m.ini", std::string("INCLUDE=template_fixture_modem.ini\n[modem]\n") + r.extra);
    // The image is shared by the rows, so it is refilled to keep floors loaded for one row from
    // being taken as the result of the next.
    modem.modem_defaults.bytes.fill(0x5A);
    trace.lines.clear();
    ASSERT_TRUE(loader.load_modem_defaults(modem.modem_defaults, file, false)) << r.extra;
    for (const std::string& line : trace.lines) EXPECT_EQ(line.find("FAILED"), std::string::npos) << line;
    // The load succeeds in each row, and the difference shows only when the portion is requested.
    // With MODE_FLAGS empty the modes portion is still built, since its mask can leave out a
    // single key.
    EXPECT_EQ(portions.portion(modem, portion_modem_floors).has_value(), r.floors_sent) << r.extra;
    EXPECT_TRUE(portions.portion(modem, portion_modem_modes).has_value()) << r.extra;
  }
  // MODE_FLAGS is the first key of the modes: its bit alone is clear and its byte kept.
  put("m.ini", "INCLUDE=template_fixture_modem.ini\n[modem]\nMODE_FLAGS=\n");
  modem_defaults_image m;
  m.bytes.fill(0x5A);
  ASSERT_TRUE(loader.load_modem_defaults(m, defaults_dir() + "m.ini", false));
  EXPECT_EQ(m.mask(kModemModesPresent) & 1u, 0u);
  // Guards the check above, which an entirely empty mask would also pass.
  EXPECT_NE(m.mask(kModemModesPresent), 0u);
  EXPECT_EQ(m.bytes[kModemModes], 0x5A);

  // The data rate without a value is "none" (255): no data rate is sent; the rest fall back.
  const std::string rate = put("r.ini", "[modem]\nRADIO_PROFILE_DEFAULT=\n");
  modem_defaults_image d;
  ASSERT_TRUE(loader.load_modem_defaults(d, rate, true));
  EXPECT_EQ((std::vector<uint8_t>(d.bytes.begin(), d.bytes.begin() + 6)),
            (std::vector<uint8_t>{255, 255, 255, 3, 255, 255}));
}

// Every defaults file the program ships loads strictly as it stands, with no FAILED trace.
TEST_F(device_defaults, every_shipped_defaults_file_loads) {
  namespace fs = std::filesystem;
  const fs::path shipped = fs::path(VZ_TESTS_DIR) / ".." / "devices" / "defaults" / "files" / "defaults";
  // The whole folder is copied before any load, because the device files include templates that
  // must lie beside them.
  for (const auto& e : fs::directory_iterator(shipped))
    fs::copy_file(e.path(), defaults_dir() + e.path().filename().string(),
                  fs::copy_options::overwrite_existing);
  int files = 0;
  for (const auto& e : fs::directory_iterator(shipped)) {
    const std::string name = e.path().filename().string();
    // Templates are loaded through the files that include them, not by themselves.
    if (name.rfind("default_", 0) != 0) continue;
    ++files;
    const std::string text = testsupport::read_file(e.path().string());
    // The file's text decides which loader is used. A modem file that does not mention this
    // template would go to the beacon loader and be looked up in the wrong section.
    const bool modem = text.find("template_default_modem.ini") != std::string::npos;
    trace.lines.clear();
    bool ok = false;
    if (modem) {
      modem_defaults_image m;
      ok = loader.load_modem_defaults(m, defaults_dir() + name, false);
    } else {
      tdefaults_beacon b;
      ok = loader.load_beacon_defaults(b, defaults_dir() + name, false);
    }
    EXPECT_TRUE(ok) << name << (trace.lines.empty() ? "" : ": " + trace.lines.back());
    for (const std::string& line : trace.lines)
      EXPECT_EQ(line.find("FAILED"), std::string::npos) << name << ": " << line;
  }
  // Without a lower bound the test would pass on an empty folder, having loaded nothing.
  EXPECT_GE(files, 11);
}

TEST_F(device_defaults, beacon_groups_in_strict_and_tolerant_mode) {
  fixture("template_fixture_beacon.ini");
  const std::string file = put("b.ini", "INCLUDE=template_fixture_beacon.ini\n[beacon]\nMODE_B11=x\n");
  tdefaults_beacon strict;
  // Set beforehand so that the 0 expected below proves a reset and not just a new object's initial
  // value.
  strict.bytes[kBeaconTrigger1Loaded] = 1;
  EXPECT_FALSE(loader.load_beacon_defaults(strict, file, false));
  // MODE_B11 is the eighth key read: the seven before it have set bits 0 to 6 and the load stops
  // there. The number in a key's name is not its bit position.
  EXPECT_EQ(strict.mask(kBeaconModePresent), 0x7Fu);
  EXPECT_EQ(strict.mask(kBeaconUsPresent), 0u);
  EXPECT_EQ(strict.bytes[kBeaconUs], 0) << "later groups keep their old contents";
  EXPECT_EQ(strict.bytes[kBeaconTrigger1Loaded], 0) << "the loaded flags are cleared first";

  tdefaults_beacon tolerant;
  EXPECT_TRUE(loader.load_beacon_defaults(tolerant, file, true));
  // The tolerant load passes over the bad key and goes on, leaving bit 7 alone clear: 0x1F7F.
  EXPECT_EQ(tolerant.mask(kBeaconModePresent), 0x1FFFu & ~0x80u);

  // Only the data rate and MODE_B0, tolerant: one bit in all the masks.
  const std::string few = put("few.ini", "[beacon]\nRADIO_PROFILE_DEFAULT=1\nMODE_B0=2\n");
  tdefaults_beacon f;
  EXPECT_TRUE(loader.load_beacon_defaults(f, few, true));
  EXPECT_EQ(f.mask(kBeaconModePresent), 1u);
  for (size_t mask : {kBeaconUsPresent, kBeaconMiscPresent, kBeaconImuPresent, kBeaconEkfPresent})
    EXPECT_EQ(f.mask(mask), 0u);
  // The bytes are unsigned, so a sum of 0 means that each of the three flags is 0.
  EXPECT_EQ(f.bytes[kBeaconTrigger1Loaded] + f.bytes[kBeaconTrigger2Loaded] + f.bytes[kBeaconFiltersLoaded], 0);
  EXPECT_EQ(f.bytes[kBeaconCalibration + kCalPresent], 0) << "no gradient CSV";
}

TEST_F(device_defaults, a_beacon_file_with_a_float_that_is_no_number) {
  fixture("template_fixture_beacon.ini");
  const std::string file = put("b.ini", "INCLUDE=template_fixture_beacon.ini\n[beacon]\nIMU_K_AY=fast\n");
  tdefaults_beacon d;
  EXPECT_FALSE(loader.load_beacon_defaults(d, file, false));
  EXPECT_NE(trace.lines.back().find("IMU_K_AY"), std::string::npos);
  EXPECT_TRUE(loader.load_beacon_defaults(d, file, true));
  // IMU_K_AY is the fifth key of its group, so bit 4 is clear and the mask is 0x7FEF. The object
  // comes from the failed strict load, and the full set of other bits shows that loading into it
  // again works.
  EXPECT_EQ(d.mask(kBeaconImuPresent), 0x7FFFu & ~0x10u);
}

TEST_F(device_defaults, a_beacon_file_without_the_second_trigger_section) {
  put("b.ini", "[beacon]\nRADIO_PROFILE_DEFAULT=1\n[distance_grad_trigger1]\nDIST_GRAD_D0=1234\nDIST_GRAD_D1=1\n"
               "DIST_GRAD_D2=1\n");
  std::string text = testsupport::read_file(defaults_dir() + "b.ini");
  // Adds 27 lines, FILTER0_SHIFT0 to FILTER8_SHIFT2. They belong to [distance_grad_trigger1]
  // because that is the last section opened in the text.
  for (int i = 0; i < 9; ++i)
    for (int s = 0; s < 3; ++s) text += "FILTER" + std::to_string(i) + "_SHIFT" + std::to_string(s) + "=-3\n";
  put("b.ini", text);
  tdefaults_beacon d;
  ASSERT_TRUE(loader.load_beacon_defaults(d, defaults_dir() + "b.ini", true));
  EXPECT_EQ(d.bytes[kBeaconTrigger1Loaded], 1);
  // The file's 1234 is stored as 123, a tenth of it.
  EXPECT_EQ(load_le<int16_t>(d.bytes.data() + kBeaconTrigger1), 123);
  // Three distances and 27 shifts make thirty 16-bit fields, so the last starts at byte 58. The
  // shift keeps its value of -3, without the division by ten.
  EXPECT_EQ(load_le<int16_t>(d.bytes.data() + kBeaconTrigger1 + 59 - 1), -3);
  EXPECT_EQ(d.bytes[kBeaconTrigger2Loaded], 0);

  // Cuts the text just before its last key. The table is all or nothing even in a tolerant load:
  // one absent key leaves it not loaded, although the load returns true. As d was loaded before,
  // this also shows the flag going back to 0.
  put("c.ini", text.substr(0, text.rfind("FILTER8_SHIFT2")));
  ASSERT_TRUE(loader.load_beacon_defaults(d, defaults_dir() + "c.ini", true));
  EXPECT_EQ(d.bytes[kBeaconTrigger1Loaded], 0) << "FILTER8_SHIFT2 missing";

  // Values that do not fit the table's 16-bit fields leave it not loaded.
  for (const char* wide : {"DIST_GRAD_D1=700000", "FILTER3_SHIFT1=70000"}) {
    // Each round starts from the full text, so one value alone is out of range.
    std::string t = text;
    const std::string key = std::string(wide).substr(0, std::string(wide).find('='));
    const size_t at = t.find(key + "=");
    // Replaces the line up to its newline, which stays so that the next key does not run into this
    // one.
    t.replace(at, t.find('\n', at) - at, wide);
    put("w.ini", t);
    ASSERT_TRUE(loader.load_beacon_defaults(d, defaults_dir() + "w.ini", true));
    EXPECT_EQ(d.bytes[kBeaconTrigger1Loaded], 0) << wide;
  }
}

}  // namespace
}  // namespace vz
