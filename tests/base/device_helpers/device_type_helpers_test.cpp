/*
 * Checks the helpers that classify devices by type code and a second byte, judge firmware
 * versions, and convert ultrasound frequencies, crystal values, units, identifiers and mode names.
 * Most tests walk a table of inputs and expected results, calling the helper directly or through a
 * function pointer in the row, and a scoped trace tells which row failed. The helpers are called
 * without any device object. The one hook replaced here, which lifts firmware versions, is shared
 * state and has to be reset by the test that sets it.
 */
#include <gtest/gtest.h>

#include <set>

#include "base/device_helpers/device_type_helpers.h"
#include "tessaro.h"

namespace {
using code_predicate = bool (*)(uint32_t);
// One predicate with the type codes it accepts, or, with complement set, the codes it refuses.
struct code_set_case {
  const char* name;
  code_predicate fn;
  std::set<int> codes;
  bool complement = false;  // true for every code but these
};
}  // namespace

TEST(device_type_helpers, predicates_on_the_type_code_over_every_code) {
  // Called before any predicate, so every row is checked under the same setting.
  force_inverse_system(0);
  const code_set_case cases[] = {
      {"rx_family", vz::device_type_is_rx_family, {32, 41, 47}},
      {"tisk_rx_or_imu_sensor", vz::device_type_is_tisk_rx_or_imu_sensor, {32, 47}},
      {"tisk_family", vz::device_type_is_tisk_family, {32, 47, 36}},
      {"not_imu_sensor", vz::device_type_is_not_imu_sensor, {47}, true},
      {"gravik_rx", vz::device_type_is_gravik_rx, {41}},
      {"gravik_tx", vz::device_type_is_gravik_tx, {37}},
      {"tisk_tx", vz::device_type_is_tisk_tx, {36}},
      {"tx_beacon", vz::device_type_is_tx_beacon, {36, 37}},
      {"not_tx_only", vz::device_type_is_not_tx_only, {36, 37}, true},
      {"gravik_tx_or_lumetor", vz::device_type_is_gravik_tx_or_lumetor, {37, 44, 45, 58, 59}},
      {"gravik_lumetor", vz::device_type_is_gravik_lumetor, {44, 45, 58, 59}},
      {"lumetor", vz::device_type_is_lumetor, {42, 43, 56, 57}},
      {"lumetor_stationary", vz::device_type_is_lumetor_stationary, {42, 56}},
      {"lumetor_4", vz::device_type_is_lumetor_4, {56, 57, 58, 59}},
      {"beacon_hw23", vz::device_type_is_beacon_hw23, {22, 23}},
      {"beacon_hw27", vz::device_type_is_beacon_hw27, {30, 31}},
      {"beacon_hw23_or_hw27", vz::device_type_is_beacon_hw23_or_hw27, {22, 23, 30, 31}},
      {"odometer", vz::device_type_is_odometer, {40}},
      {"modem_hw27", vz::device_type_is_modem_hw27, {24}},
      {"modem_hw32", vz::device_type_is_modem_hw32, {48}},
      {"modem_hw32_or_hubrex", vz::device_type_is_modem_hw32_or_hubrex, {48, 46}},
      {"uwb_modem", vz::device_type_is_uwb_modem, {51}},
      {"uwb_beacon", vz::device_type_is_uwb_beacon, {52, 53}},
      {"tarnex", vz::device_type_is_tarnex, {54}},
      {"hubrex_or_tarnex", vz::device_type_is_hubrex_or_tarnex, {54, 46}},
      {"modem_or_tarnex", vz::device_type_is_modem_or_tarnex, {54, 24, 46, 48, 51}},
      {"lidars", vz::device_type_is_lidars, {55}},
      {"robot_38", vz::device_type_is_robot_38, {38}},
      {"robot_39", vz::device_type_is_robot_39, {39}},
      {"q58_robot", vz::device_type_is_q58_robot, {49}},
      {"odo_board", vz::device_type_is_odo_board, {50}},
  };
  for (const auto& c : cases) {
    // Covers every value of a byte, so a code the predicate wrongly accepts is caught as well as
    // one it wrongly refuses. A new type code has to be added to each row whose predicate accepts
    // it.
    for (int code = 0; code < 256; ++code) {
      SCOPED_TRACE(std::string(c.name) + " " + std::to_string(code));
      // The inequality flips the membership for complement rows. For not_imu_sensor, code 47 is in
      // the set, so true != true expects false; code 32 is not, so false != true expects true.
      const bool expected = bool(c.codes.count(code)) != c.complement;
      EXPECT_EQ(c.fn(code), expected);
      // Adding 0x300 leaves the low byte alone: 47 becomes 0x32F, whose low byte is again 0x2F, or
      // 47.
      EXPECT_EQ(c.fn(code + 0x300), expected);  // only the low byte counts
    }
  }
}

TEST(device_type_helpers, predicates_with_a_second_byte) {
  // The second argument is read differently by different predicates: some compare it as a whole
  // number, others look at single bits or at a range.
  struct pair_case {
    const char* name;
    bool (*fn)(uint32_t, uint32_t);
    uint32_t code, second;
    bool expected;
  };
  // Rows pair an accepted input with a near miss. For code 45, rx_only holds with 0x40 and fails
  // with 0xBF, which has every bit but that one, so the single bit decides; code 47 needs no bit,
  // and 42 fails even with it. For code 48, 0x50 and 0x5F are the ends of the accepted range, with
  // 0x4F and 0x60 just outside. Code 36 is new_gen only with second byte 1, while code 30 stays
  // old even then.
  const pair_case cases[] = {
      {"new_gen", vz::device_type_is_new_gen, 42, 0, true},
      {"new_gen", vz::device_type_is_new_gen, 36, 1, true},
      {"new_gen", vz::device_type_is_new_gen, 36, 0, false},
      {"new_gen", vz::device_type_is_new_gen, 30, 1, false},
      {"new_gen", vz::device_type_is_new_gen, 47, 0, true},
      {"lumetor_family", vz::device_type_is_lumetor_family, 59, 0, true},
      {"lumetor_family", vz::device_type_is_lumetor_family, 32, 0, false},
      {"lumetor_family", vz::device_type_is_lumetor_family, 36, 1, true},
      {"rx_only", vz::device_is_rx_only, 47, 0, true},
      {"rx_only", vz::device_is_rx_only, 45, 0x40, true},
      {"rx_only", vz::device_is_rx_only, 45, 0xBF, false},
      {"rx_only", vz::device_is_rx_only, 42, 0x40, false},
      {"imu_beacon", vz::device_is_imu_beacon, 57, 21, true},
      {"imu_beacon", vz::device_is_imu_beacon, 45, 21, false},
      {"imu_variant", vz::device_is_imu_variant, 32, 22, true},
      {"imu_variant", vz::device_is_imu_variant, 47, 22, true},
      {"imu_variant", vz::device_is_imu_variant, 41, 22, false},
      {"imu_variant", vz::device_is_imu_variant, 43, 21, false},
      {"has_imu", vz::device_has_imu, 56, 21, true},
      {"has_imu", vz::device_has_imu, 56, 22, true},
      {"has_imu", vz::device_has_imu, 56, 23, false},
      {"kubrel2_master", vz::device_is_kubrel2_master_beacon, 42, 23, true},
      {"kubrel2_slave", vz::device_is_kubrel2_slave_beacon, 57, 24, true},
      {"kubrel2_slave", vz::device_is_kubrel2_slave_beacon, 58, 24, false},
      {"lumetor_ant", vz::device_is_lumetor_ant, 43, 27, true},
      {"lumetor_rot", vz::device_is_lumetor_rot, 56, 28, true},
      {"hw27_mag", vz::device_is_beacon_hw27_mag, 31, 27, true},
      {"hw27_mag", vz::device_is_beacon_hw27_mag, 42, 27, false},
      {"lumetor4_rcu", vz::device_is_lumetor4_rcu, 57, 31, true},
      {"lumetor4_rcu", vz::device_is_lumetor4_rcu, 42, 31, false},
      {"rcu_modem_or_l4", vz::device_is_rcu_modem_or_lumetor4_rcu, 48, 0x50, true},
      {"rcu_modem_or_l4", vz::device_is_rcu_modem_or_lumetor4_rcu, 48, 0x5F, true},
      {"rcu_modem_or_l4", vz::device_is_rcu_modem_or_lumetor4_rcu, 48, 0x60, false},
      {"rcu_modem_or_l4", vz::device_is_rcu_modem_or_lumetor4_rcu, 48, 0x4F, false},
      {"rcu_kind", vz::device_is_rcu_kind, 42, 26, true},
      {"rcu_kind", vz::device_is_rcu_kind, 30, 27, true},
      {"rcu_kind", vz::device_is_rcu_kind, 56, 31, true},
      {"rcu_kind", vz::device_is_rcu_kind, 48, 0x55, true},
      {"rcu_kind", vz::device_is_rcu_kind, 44, 26, false},
      {"rcu_kind", vz::device_is_rcu_kind, 42, 29, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.name << " " << c.code << "/" << c.second);
    EXPECT_EQ(c.fn(c.code, c.second), c.expected);
  }
  // 0x10 and 0xEF are complements, so together they show that this bit alone decides.
  EXPECT_TRUE(vz::hw_code_bootloader_bit(0x10));
  EXPECT_FALSE(vz::hw_code_bootloader_bit(0xEF));
}

TEST(device_type_helpers, ultrasound_transmitter_and_compatibility) {
  // The same code and byte that rx_only accepts above: with 0x40 set the device has no ultrasound
  // transmitter, and with the bit clear it has one.
  EXPECT_FALSE(vz::device_has_usound_tx(45, 0x40, 0));
  EXPECT_TRUE(vz::device_has_usound_tx(45, 0x00, 0));
  // No second byte gives code 41 a transmitter, not even with the last argument set to 1.
  for (uint32_t hw : {0u, 0x40u, 0xFFu}) EXPECT_FALSE(vz::device_has_usound_tx(41, hw, 1));
  EXPECT_TRUE(vz::device_has_usound_tx(36, 0, 0));   // older generation: by code
  EXPECT_TRUE(vz::device_has_usound_tx(36, 0x40, 1));  // lumetor family, not a gravik lumetor
  EXPECT_TRUE(vz::device_has_usound_tx(22, 0, 0));
  EXPECT_FALSE(vz::device_has_usound_tx(24, 0, 0));

  // Two devices, each as a type code and its variant; each row is checked in the order written,
  // not the other way round.
  struct compat_case {
    uint32_t c1, v1, c2, v2;
    bool expected;
  };
  const compat_case cases[] = {
      {24, 0, 48, 0, true},   // modem to modem
      {24, 0, 54, 0, false},  // a tarnex is no modem for the library
      {42, 0, 30, 0, false},  // newer generation to older
      {30, 0, 22, 0, true},   // both older
      {36, 1, 42, 0, true},   // a newer Tisk-TX counts as newer
      {36, 0, 42, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.c1 << "->" << c.c2);
    EXPECT_EQ(vz::device_types_compatible(c.c1, c.v1, c.c2, c.v2), c.expected);
  }
}

TEST(device_type_helpers, firmware_version_number_and_status) {
  // Major times 1000 plus minor times 10 plus build: 8000 + 420 + 7.
  EXPECT_EQ(vz::fw_version_number(8, 42, 7), 8427);
  // 23 is 0x17, whose low four bits are 7, so builds 7 and 23 give the same number.
  EXPECT_EQ(vz::fw_version_number(8, 42, 23), 8427);  // the low four bits of the build
  EXPECT_EQ(vz::fw_version_number(7, 90, 9), 7909);

  struct status_case {
    uint32_t code, variant;
    uint8_t major, minor;
    uint16_t build;
    int part, status;
  };
  // Many rows sit on either side of a bound. Code 58 accepts 8.40 build 7, which is 8407, and
  // refuses build 6, which is 8406. The variant can move a bound: 7.20 is supported for code 36
  // with variant 0 and too old with variant 1. The renumbering of 7.10 to 7.19 turns 7.19 build 9
  // into 7099 instead of 7199.
  const status_case cases[] = {
      {0, 0, 8, 40, 0, 0, vz::fw_supported},      // no device
      {255, 0, 1, 0, 0, 0, vz::fw_supported},     // not known yet
      {42, 0, 0, 0, 5, 0, vz::fw_supported},      // no version
      {200, 0, 8, 40, 0, 0, vz::fw_unknown_type},
      {24, 0, 7, 50, 0, 0, vz::fw_supported},
      {24, 0, 7, 49, 9, 0, vz::fw_too_old},       // 7499 < 7500
      {24, 0, 7, 49, 15, 0, vz::fw_supported},    // 7505: the build is added, not ordered
      {58, 0, 8, 40, 7, 0, vz::fw_supported},
      {58, 0, 8, 40, 6, 0, vz::fw_too_old},
      {58, 0, 8, 40, 23, 0, vz::fw_supported},    // build 23 counts as 7
      {59, 0, 8, 40, 6, 0, vz::fw_too_old},
      {12, 0, 4, 5, 0, 0, vz::fw_too_new},        // 4050 > 4040
      {12, 0, 4, 4, 0, 0, vz::fw_supported},      // bounds are inclusive
      {49, 0, 7, 20, 0, 0, vz::fw_supported},
      {49, 0, 7, 21, 0, 0, vz::fw_too_new},
      {36, 0, 7, 20, 0, 0, vz::fw_supported},     // the first Tisk-TX hardware
      {36, 1, 7, 20, 0, 0, vz::fw_too_old},
      {23, 0, 7, 20, 0, 0, vz::fw_supported},     // the second code of a row
      {23, 0, 7, 19, 9, 0, vz::fw_too_old},       // 7.19 compares as 7.09
      {30, 0, 7, 25, 0, 0, vz::fw_supported},     // only 7.10 to 7.19 are renumbered
      {48, 0x20, 8, 42, 9, 0, vz::fw_supported},  // an RHU modem: the same bounds
      {48, 0x20, 8, 42, 8, 0, vz::fw_too_old},
      {38, 0, 6, 5, 0, 0, vz::fw_too_new},
  };
  for (const auto& c : cases) {
    // The casts print major and minor as numbers; a uint8_t would be streamed as a character.
    SCOPED_TRACE(testing::Message() << c.code << "/" << c.variant << " " << int(c.major) << "." << int(c.minor)
                                    << "." << c.build);
    EXPECT_EQ(vz::fw_version_status(c.code, c.variant, c.major, c.minor, c.build, c.part), c.status);
  }
}

TEST(device_type_helpers, the_supported_versions_table_may_lift_a_version) {
  // -1 is not the part passed below, so reading 1 afterwards proves that the hook ran and was
  // given the caller's part.
  int seen_part = -1;
  // The hook gets the version by reference, so its changes reach the comparison: 8.10 build 0
  // counts as 8100, below 8420, and becomes 9.20 build 0, or 9200.
  vz::fw_version_lift_hook() = [&](uint8_t& major, uint8_t& minor, uint16_t& build, uint32_t code, int part,
                                   uint32_t) {
    seen_part = part;
    if (code == 46) {
      major = 9;
      minor = 20;
      build = 0;
    }
  };
  const int lifted = vz::fw_version_status(46, 0, 8, 10, 0, 1);  // 8.10 is below 8.42 ...
  // Cleared before the checks, because the lambda holds a reference to the local seen_part and
  // must not outlive this test. The last check also needs it gone, to see the same version judged
  // without a lift.
  vz::fw_version_lift_hook() = nullptr;
  EXPECT_EQ(seen_part, 1);
  EXPECT_EQ(lifted, vz::fw_supported);  // ... but the table lifted it to 9.20
  EXPECT_EQ(vz::fw_version_status(46, 0, 8, 10, 0, 1), vz::fw_too_old);
}

TEST(device_type_helpers, ultrasound_frequencies) {
  struct code_case {
    int32_t code, hz, list_index;
  };
  // The list runs by rising frequency with the 0 Hz entry last, while the codes do not: code 7
  // stands at place 2, before code 2 at place 3. Codes 0 and 1 are both 19000 Hz but keep separate
  // places, so going from code to place and back returns the same code.
  const code_case codes[] = {
      {0, 19000, 0}, {1, 19000, 1}, {7, 22000, 2}, {2, 25000, 3}, {8, 28000, 4},
      {3, 31000, 5}, {9, 34000, 6}, {4, 37000, 7}, {5, 45000, 8}, {6, 0, 9},
  };
  for (const auto& c : codes) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(vz::usound_freq_code_to_hz(c.code), c.hz);
    EXPECT_EQ(vz::usound_freq_code_to_index(c.code), c.list_index);
    EXPECT_EQ(vz::usound_freq_index_to_code(c.list_index), c.code);
  }
  // Codes outside the table fall back to 19000 Hz, while the two conversions between code and list
  // place hand back such input as it came.
  EXPECT_EQ(vz::usound_freq_code_to_hz(10), 19000);
  EXPECT_EQ(vz::usound_freq_code_to_hz(-1), 19000);
  EXPECT_EQ(vz::usound_freq_index_to_code(12), 12);  // outside: unchanged
  EXPECT_EQ(vz::usound_freq_code_to_index(-3), -3);
  // This index follows neither the codes nor the list: 6 gives 22000 here, while code 6 is 0 Hz
  // and list place 6 is 34000 Hz.
  EXPECT_EQ(vz::usound_freq_at(6), 22000);
  EXPECT_EQ(vz::usound_freq_at(9), 0);

  struct nearest_case {
    int32_t hz, nearest, index;
  };
  // 20500 is 1500 away from both 19000 and 22000, hence the tie. The index is again neither code
  // nor list place: 45000 has index 4, but code 5 and list place 8.
  const nearest_case nearest[] = {
      {20500, 19000, 0},    // a tie: the earlier table entry
      {1, 0, 5},            // nearest to the 0 Hz placeholder
      {44000, 45000, 4},    {33900, 34000, 8},
      {5000000, 19000, 0},  // a million Hz or more from everything
  };
  for (const auto& c : nearest) {
    SCOPED_TRACE(c.hz);
    EXPECT_EQ(vz::usound_freq_nearest(c.hz), c.nearest);
    EXPECT_EQ(vz::usound_freq_nearest_index(c.hz), c.index);
  }
  // 45100 and 22100 are each 100 Hz off a table frequency, so a colour does not need an exact
  // match.
  EXPECT_EQ(vz::usound_freq_color(45100), vz::rgb_color(255, 102, 153));
  EXPECT_EQ(vz::usound_freq_color(19000), vz::rgb_color(0, 0, 192));
  EXPECT_EQ(vz::usound_freq_color(22100), vz::rgb_color(0, 172, 172));
  EXPECT_EQ(vz::usound_freq_color(0), vz::rgb_color(255, 255, 255));
}

TEST(device_type_helpers, radio_crystal_and_unit_conversions) {
  // The reference case; each of the next three calls changes one argument, the code or the band,
  // and gets a round 26000000. The last three return to code 30 at 868 and vary only the final
  // argument, where 7 gives 26000000 too.
  EXPECT_EQ(vz::radio_xtal_hz(30, 0, 868.0f, 0), 25997595);
  EXPECT_EQ(vz::radio_xtal_hz(42, 0, 868.0f, 0), 26000000);  // newer generation
  EXPECT_EQ(vz::radio_xtal_hz(30, 0, 433.4f, 0), 26000000);  // lower band
  EXPECT_EQ(vz::radio_xtal_hz(24, 0, 868.0f, 0), 26000000);  // a modem
  EXPECT_EQ(vz::radio_xtal_hz(30, 0, 868.0f, 1), 40001996);
  EXPECT_EQ(vz::radio_xtal_hz(30, 0, 868.0f, 2), 32000000);
  EXPECT_EQ(vz::radio_xtal_hz(30, 0, 868.0f, 7), 26000000);

  // 31.9 times 8 is 255.2, which rounds to 255. 40 would give 320 and is limited to 255, and
  // negative input is limited to 0.
  EXPECT_EQ(vz::to_eighths_u8(31.9), 255);
  EXPECT_EQ(vz::to_eighths_u8(40), 255);
  EXPECT_EQ(vz::to_eighths_u8(0.0625), 0);   // 0.5 rounds to even
  EXPECT_EQ(vz::to_eighths_u8(0.1875), 2);   // 1.5 rounds to even
  EXPECT_EQ(vz::to_eighths_u8(-3), 0);
  EXPECT_EQ(vz::from_eighths(12), 1.5);
  // These fit the scale of the last check, where byte 69 is 9.81: 1.0 is about 7.03 steps and
  // rounds to 7, and 100.0 would be about 703 and is limited to 255.
  EXPECT_EQ(vz::accel_mps2_to_byte(1.0), 7);
  EXPECT_EQ(vz::accel_mps2_to_byte(100.0), 255);
  EXPECT_NEAR(vz::accel_byte_to_mps2(69), 9.81f, 1e-5);
}

TEST(device_type_helpers, identifier_texts) {
  const uint8_t id[12] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88, 0x99, 0xAA, 0xBB};
  // The text is made of bytes 4, 2 and 0, in that order: 0x44, 0x22, 0x00.
  EXPECT_EQ(vz::uid_short_hex(id), "442200");
  const uint8_t zero[12] = {};
  EXPECT_EQ(vz::uid_short_hex(zero), vz::empty_uid_short_hex());
  const uint8_t three[3] = {0x12, 0x34, 0xAB};
  // The bytes are written last to first, so 12 34 AB reads AB3412.
  EXPECT_EQ(vz::cpu_id_hex(three), "AB3412");

  // Other characters are dropped and letters made upper case; the result is cut at 255 digits.
  EXPECT_EQ(vz::hex_digits_only("0a-1B zg:F"), "0A1BF");
  EXPECT_EQ(vz::hex_digits_only(std::string(300, 'a')).size(), 255u);
  struct equal_case {
    const char *a, *b;
    bool equal;
  };
  // Both sides are reduced to their hexadecimal digits before comparing, so case, dashes and the
  // "no " in front do not count. A shared beginning is not enough, and two sides without digits
  // are not equal.
  const equal_case cases[] = {
      {"0a-1B", "0A1b", true}, {"no 44-22-00", "442200", true},
      {"xyz", "uvw", false},   // no hexadecimal digits on either side
      {"", "", false},         {"4422", "442200", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << " / " << c.b);
    EXPECT_EQ(vz::hex_digits_equal(c.a, c.b), c.equal);
  }
}

TEST(device_type_helpers, receiver_mode_names) {
  // The flag changes the name of mode 0; modes outside the known range give an empty name.
  EXPECT_EQ(vz::beacon_rx_mode_name(0, false), "Regular");
  EXPECT_EQ(vz::beacon_rx_mode_name(0, true), "Paired");
  EXPECT_EQ(vz::beacon_rx_mode_name(3, true), "Stereo cross");
  EXPECT_EQ(vz::beacon_rx_mode_name(7, false), "Splitted omni");
  EXPECT_EQ(vz::beacon_rx_mode_name(8, false), "");
  EXPECT_EQ(vz::beacon_rx_mode_name(8, true), "");
  EXPECT_EQ(vz::beacon_rx_mode_name(-1, false), "");
}
