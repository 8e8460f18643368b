// The block codecs between packed records and rows: one table of the conversions that
// round, scale, invert or pack bits, and round trips that catch a field read from one
// offset and written to another.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <random>
#include <vector>

#include "devices/blocks/control_block.h"
#include "devices/blocks/debug_block.h"
#include "devices/blocks/ekf_block.h"
#include "devices/blocks/imu_block.h"
#include "devices/blocks/ultrasound_block.h"
#include "devices/records/robots_list.h"
#include "tests/devices/params/row_fixture.h"

using namespace vz;

namespace {

using bytes = std::vector<uint8_t>;

// Copies the record's memory as it lies, so index i of the result is byte offset i of the record,
// which the offsets in the tests rely on. R has to be trivially copyable.
template <class R>
bytes bytes_of(const R& r) {
  bytes b(sizeof(R));
  std::memcpy(b.data(), &r, sizeof(R));
  return b;
}
// The inverse of bytes_of. The record starts zeroed and the copy stops at the shorter of the two
// sizes, so a short buffer leaves the remaining fields zero and a long one is cut off instead of
// running past the record.
template <class R>
R record_of(const bytes& b) {
  R r{};
  std::memcpy(&r, b.data(), std::min(b.size(), sizeof(R)));
  return r;
}

// The codecs of one block for one device.
struct codec {
  const char* name;
  std::function<bytes(trobot_vodudoduz_parameters&)> encode;
  // Takes raw bytes rather than a record type, so blocks with different records can share one
  // table and one loop.
  std::function<void(trobot_vodudoduz_parameters&, const bytes&)> decode;
};

// Only the family varies. Encode and decode of one codec have to use the same layout, or they
// could disagree on what a byte holds.
ultrasound_layout layout(bool new_family) { return {.new_family = new_family, .tdma = true, .tx_only = false}; }

// The sensor switches, their mode and the channel mask are kept on the device and not in its rows,
// so both directions carry them through an ultrasound_sensors. Left out of either one, they would
// be lost between the two devices of a round trip.
codec ultrasound_codec(bool new_family) {
  return {new_family ? "ultrasound (newer family)" : "ultrasound (older family)",
          [=](trobot_vodudoduz_parameters& d) {
            ultrasound_sensors s;
            // The sensors are numbered from 1 to 14; the loop in decode has to cover the same
            // range.
            for (int i = 1; i <= 14; ++i) s.on[i] = d.us_sensor[i];
            s.mode = d.us_sensor_mode;
            s.channel_mask = d.channel_mask;
            return bytes_of(ultrasound_rows_to_record(d.rows, layout(new_family), s));
          },
          [=](trobot_vodudoduz_parameters& d, const bytes& b) {
            ultrasound_sensors s;
            ultrasound_record_to_rows(record_of<ultrasound_parameters>(b), layout(new_family), d.rows, s);
            for (int i = 1; i <= 14; ++i) d.us_sensor[i] = s.on[i];
            d.us_sensor_mode = s.mode;
            d.channel_mask = s.channel_mask;
          }};
}

codec ekf_codec() {
  return {"ekf", [](trobot_vodudoduz_parameters& d) { return bytes_of(ekf_rows_to_record(d.rows)); },
          [](trobot_vodudoduz_parameters& d, const bytes& b) { ekf_record_to_rows(record_of<ekf_block>(b), d.rows); }};
}

// One flag picks between two opposite layouts: modem and plain_modem are set together, or else
// lumetor_4 and second_radio. Both lambdas hold a copy of the same layout.
codec control_codec(bool modem) {
  const control_layout l{.modem = modem, .plain_modem = modem, .lumetor_4 = !modem, .second_radio = !modem};
  return {modem ? "control (modem)" : "control (beacon)",
          [=](trobot_vodudoduz_parameters& d) {
            // The radio channel is a field of the device beside its rows, so it is passed
            // separately here and in decode.
            return bytes_of(control_rows_to_record(d.rows, l, d.control_radio_channel));
          },
          [=](trobot_vodudoduz_parameters& d, const bytes& b) {
            control_record_to_rows(record_of<control_parameters>(b), l, d.rows, d.control_radio_channel);
          }};
}

codec imu_codec() {
  return {"imu",
          [](trobot_vodudoduz_parameters& d) {
            // Zeroed first because the call below fills a record it is given: a byte it does not
            // set then goes out as zero and not as a leftover that differs from run to run.
            imu_parameters r{};
            imu_rows_to_record(d.rows, r, 0, true, d.imu_word84);
            return bytes_of(r);
          },
          [](trobot_vodudoduz_parameters& d, const bytes& b) {
            auto r = record_of<imu_parameters>(b);
            // Set by hand because random input can hold anything in this byte, and with zero there
            // the fusion rows keep their old values, so two devices could end up with different
            // rows from the same bytes.
            r.second_done = 1;  // byte 39: the fusion part is valid
            imu_record_to_rows(r, d.rows, d.imu_word84);
          }};
}

codec debug_codec() {
  // The write registers go out, the read registers come in: a device that echoes them.
  return {"debug registers", [](trobot_vodudoduz_parameters& d) { return bytes_of(debug_rows_to_record(d.rows)); },
          [](trobot_vodudoduz_parameters& d, const bytes& b) {
            const auto r = record_of<debug_regs>(b);
            debug_record_to_rows(r, d.rows);
            // Encode takes the write registers, so decode has to copy the values there as well;
            // otherwise the decoded record would have no effect on the next encode.
            for (int i = 0; i < 8; ++i) {
              d.rows.write_float_regs[i]->set_value(r.floats[i]);
              d.rows.write_int_regs[i]->set_value(r.words[i]);
            }
          }};
}

// Little-endian: the bytes 0xDC, 0x05 give 0x05DC, which is 1500. Both o and o + 1 have to be
// inside the buffer, as the indexing is unchecked.
uint16_t u16_at(const bytes& b, size_t o) { return uint16_t(b[o] | b[o + 1] << 8); }

class block_codecs : public ::testing::Test {
 protected:
  block_codecs() { testsupport::ensure_string_table(); }
  // Declared before a and b, which refer to devices inside it: members are built in the order of
  // declaration.
  trobots_list list;
  trobot_vodudoduz_parameters& a = *list.device(7);
  // The receiving device. A value found in its rows after a decode has come through the bytes, not
  // from the rows of a that it was set in.
  trobot_vodudoduz_parameters& b = *list.device(8);
};

}  // namespace

// The conversions that scale, round, invert or pack: what a row's value is sent as, and
// what the device's byte reads back as.
TEST_F(block_codecs, edge_cases_of_the_conversions) {
  struct edge_case {
    const char* name;
    codec c;
    std::function<void(tdevice_rows&)> set;
    size_t offset;
    // Compared after masking, so a bit outside the mask must be zero here. Several bytes are
    // listed in the order of their offsets.
    std::vector<uint8_t> sent;
    std::function<double(tdevice_rows&)> read_back;
    // What the row holds after the trip, which may differ from what was set. 40 m/s would need 320
    // steps of 0.125, is sent as 255 and reads back as 31.875; 0x1ABC loses its top bit and reads
    // back as 0xABC.
    double expected;
    uint8_t mask = 0xFF;  // the bits of the sent bytes that the case is about
  };
  // The cases run in order on the same two devices, so rows set by one case stay set for the next.
  // A case therefore sets each row that shares its compared bits, or masks the others out. Signed
  // values go as two's complement: -10 degrees is -100 tenths, 0xFF9C, sent as 0x9C, 0xFF. Angles
  // may lose precision: 6 degrees is 10.47 hundredths of a radian, sent as 10, which is 5.73
  // degrees and is expected to show as 6.
  const edge_case cases[] = {
      {"filter selection index 0 goes as 0x80", ultrasound_codec(true),
       [](tdevice_rows& r) { r.filter_selection->set_value(0); }, 55, {0x80},
       [](tdevice_rows& r) { return r.filter_selection->value(); }, 0},
      {"filter selection index 3 goes as 2", ultrasound_codec(true),
       [](tdevice_rows& r) { r.filter_selection->set_value(3); }, 55, {2},
       [](tdevice_rows& r) { return r.filter_selection->value(); }, 3},
      {"hard handover T1 keeps 12 bits", ultrasound_codec(true),
       [](tdevice_rows& r) { r.special_hard_handover_t1->set_value(0x1ABC); }, 56, {0xBC, 0x0A},
       [](tdevice_rows& r) { return r.special_hard_handover_t1->value(); }, 0xABC},
      {"hard handover T2 keeps 12 bits", ultrasound_codec(false),
       [](tdevice_rows& r) { r.special_hard_handover_t2->set_value(4095); }, 78, {0xFF, 0x0F},
       [](tdevice_rows& r) { return r.special_hard_handover_t2->value(); }, 4095},
      {"min. speed of raise 0.2 rounds to 0 and goes as 1", ultrasound_codec(false),
       [](tdevice_rows& r) { r.min_speed_of_raise->set_value(0.2); }, 46, {1},
       [](tdevice_rows& r) { return r.min_speed_of_raise->value(); }, 0.5},
      {"max. speed 40 m/s is sent as 255 twice", ultrasound_codec(true),
       [](tdevice_rows& r) { r.imu_max_speed->set_value(40); }, 49, {255, 255},
       [](tdevice_rows& r) { return r.imu_max_speed->value(); }, 255 * 0.125},
      {"amplifier mode row 0 is byte 1", ultrasound_codec(true),
       [](tdevice_rows& r) { r.amplification->set_value(0); }, 23, {1},
       [](tdevice_rows& r) { return r.amplification->value(); }, 0},
      {"distance correction on is bit 2 clear", ultrasound_codec(true),
       [](tdevice_rows& r) {
         // The mask 0x07 compares the low three bits together, so the two rows that share them
         // with the distance correction are given fixed values too.
         r.use_distance_correction->set_value(1);
         r.second_candidate_needed->set_value(1);
         r.high_transition_of_close_frequencies->set_value(0);
       },
       38, {0x01}, [](tdevice_rows& r) { return r.use_distance_correction->value(); }, 1, 0x07},
      {"TDMA slots and slot pack into one byte", ultrasound_codec(true),
       [](tdevice_rows& r) {
         // Both rows feed the one byte that is compared whole, so both are set, though only the
         // slot is read back.
         r.number_of_tdma_slots->set_value(4);
         r.tdma_slot->set_value(2);
       },
       43, {0x0B}, [](tdevice_rows& r) { return r.tdma_slot->value(); }, 2},
      {"EKF ultrasound sigma 0.025 goes as 25", ekf_codec(),
       [](tdevice_rows& r) { r.ultrasound_sigma->set_value(0.025); }, 6, {25},
       [](tdevice_rows& r) { return r.ultrasound_sigma->value(); }, 0.025},
      {"EKF static accel scale 0.15 goes as 15", ekf_codec(),
       [](tdevice_rows& r) { r.static_accel_scale->set_value(0.15); }, 42, {15},
       [](tdevice_rows& r) { return r.static_accel_scale->value(); }, 0.15},
      {"EKF predict sigma 1.5 m goes as 1500, little-endian", ekf_codec(),
       [](tdevice_rows& r) { r.predict_sigma_max->set_value(1.5); }, 12, {0xDC, 0x05},
       [](tdevice_rows& r) { return r.predict_sigma_max->value(); }, 1.5},
      {"sleep by timeout index 0 goes as 1", control_codec(false),
       [](tdevice_rows& r) { r.sleep_by_timeout->set_value(0); }, 5, {1},
       [](tdevice_rows& r) { return r.sleep_by_timeout->value(); }, 0},
      {"sleep by timeout index 1 goes as 0", control_codec(false),
       [](tdevice_rows& r) { r.sleep_by_timeout->set_value(1); }, 5, {0},
       [](tdevice_rows& r) { return r.sleep_by_timeout->value(); }, 1},
      {"stream location data on is bit 5 clear", control_codec(false),
       [](tdevice_rows& r) { r.stream_location_data->set_value(1); }, 19, {0x00},
       [](tdevice_rows& r) { return r.stream_location_data->value(); }, 1, 0x20},
      {"IMU mount offset -10 deg goes as -100", imu_codec(),
       [](tdevice_rows& r) { r.rovik_mount_offset->set_value(-10); }, 74, {0x9C, 0xFF},
       [](tdevice_rows& r) { return r.rovik_mount_offset->value(); }, -10},
      {"IMU maximum yaw correction 6 deg is 10 hundredths of a radian", imu_codec(),
       [](tdevice_rows& r) { r.maximum_yaw_correction->set_value(6); }, 49, {10},
       [](tdevice_rows& r) { return r.maximum_yaw_correction->value(); }, 6},
      {"IMU trust time 1.5 s is 150", imu_codec(),
       [](tdevice_rows& r) { r.trust_time_imu_ultrasound->set_value(1.5); }, 84, {150},
       [](tdevice_rows& r) { return r.trust_time_imu_ultrasound->value(); }, 1.5},
      {"IMU KI 0.0025 is 25", imu_codec(), [](tdevice_rows& r) { r.ki_gyro_bias_removal->set_value(0.0025); }, 41,
       {25}, [](tdevice_rows& r) { return r.ki_gyro_bias_removal->value(); }, 0.0025},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.set(a.rows);
    const bytes sent = c.c.encode(a);
    for (size_t i = 0; i < c.sent.size(); ++i)
      EXPECT_EQ(sent[c.offset + i] & c.mask, c.sent[i]) << "byte " << c.offset + i;
    // Decodes the complete record, unmasked; the mask limits only the comparison of the sent
    // bytes.
    c.c.decode(b, sent);
    // The tolerance absorbs the floating-point error of scaling, as in 25 thousandths against
    // 0.025.
    EXPECT_NEAR(c.read_back(b.rows), c.expected, 1e-9);
  }
}

// Decoding functions of single bytes that the device reports.
TEST_F(block_codecs, read_only_conversions) {
  EXPECT_EQ(imu_output_mode(0x00), 0);
  EXPECT_EQ(imu_output_mode(0x05), 1);
  EXPECT_EQ(imu_output_mode(0x81), 2);
  // Zero does not mean no time: it reads as 0.5 s, while other values count hundredths, so 150 is
  // 1.5 s.
  EXPECT_DOUBLE_EQ(trust_time_of(0), 0.5);
  EXPECT_DOUBLE_EQ(trust_time_of(150), 1.5);
  EXPECT_EQ(fusion_loop_entry(11), 2);
  EXPECT_EQ(fusion_loop_entry(7), 5);
  // Passing for all eight modes also shows that no two of them share a code. The loop would accept
  // any reversible mapping, so the next line pins one actual code.
  for (int mode = 0; mode < 8; ++mode) EXPECT_EQ(sensor_mode_of_code(sensor_code_of_mode(mode)), mode);
  EXPECT_EQ(sensor_code_of_mode(5), 2);
  // The orientation of a gyroscope answer: angles when the fourth value is 12345.
  gyroscope_data g{};
  // With the 12345 mark the values are tenths of a degree, so -200 becomes -20.0.
  g.value12 = 100, g.values14[0] = -200, g.values14[1] = 300, g.values14[2] = 12345;
  auto o = gyro_orientation_of(g);
  EXPECT_TRUE(o.angles);
  EXPECT_DOUBLE_EQ(o.v[1], -20.0);
  // Only the fourth value changes. It is now data itself and all four are scaled by 10000: 100
  // becomes 0.01 and 5000 becomes 0.5.
  g.values14[2] = 5000;
  o = gyro_orientation_of(g);
  EXPECT_FALSE(o.angles);
  EXPECT_DOUBLE_EQ(o.v[0], 0.01);
  EXPECT_DOUBLE_EQ(o.v[3], 0.5);
}

// An IMU record without its fusion part leaves the fusion rows alone but still sets the
// static rows the block carries no value for; the EKF write leaves its tail zero.
TEST_F(block_codecs, what_a_block_does_not_carry) {
  a.rows.kp_tilt_correction->set_value(2.5);
  // Zeroed, so second_done is 0 and the fusion part counts as missing. The 2.5 set above would be
  // overwritten if that part were decoded anyway.
  imu_parameters r{};
  r.second0_16[2] = 99;  // offset 42: would be the drift decay
  imu_record_to_rows(r, a.rows, a.imu_word84);
  EXPECT_DOUBLE_EQ(a.rows.kp_tilt_correction->value(), 2.5);
  EXPECT_EQ(a.rows.static_enter_accel_threshold->value(), 12);
  EXPECT_EQ(a.rows.static_exit_accel_threshold->value(), 25);
  EXPECT_EQ(a.rows.yaw_pll_filter_time->value(), 30);

  a.rows.consensus_move->set_value(70);  // above what 16 bits hold
  const ekf_block e = ekf_rows_to_record(a.rows);
  // The value stops at the 16-bit maximum instead of wrapping round to a small number.
  EXPECT_EQ(u16_at(bytes(e.bytes, e.bytes + 83), 71), 65535);
  for (int i = 74; i < 83; ++i) EXPECT_EQ(e.bytes[i], 0) << i;
}

// Record -> rows -> record: once a record has been through the rows, it comes back the
// same; a field read from one offset and written to another breaks this.
TEST_F(block_codecs, records_round_trip_through_the_rows) {
  const codec codecs[] = {ultrasound_codec(true), ultrasound_codec(false), ekf_codec(), control_codec(false),
                          control_codec(true),    imu_codec(),             debug_codec()};
  // A fixed seed gives the same bytes on each run, so a failing round can be repeated.
  std::mt19937 rng(23);
  for (const auto& c : codecs) {
    SCOPED_TRACE(c.name);
    for (int round = 0; round < 20; ++round) {
      // Encoded only to get a buffer of the record's size; the next line replaces its contents.
      bytes seed = c.encode(a);
      for (auto& byte : seed) byte = uint8_t(rng());
      c.decode(a, seed);
      // The random bytes are not compared with this record, since they can hold unused bits or
      // values that the rows round or limit. The first pass through the rows settles them, and
      // only from here on must nothing change.
      const bytes first = c.encode(a);
      c.decode(b, first);
      // If a field were read from offset 10 but written to 12, first[12] would hold seed[10] while
      // second[12] would hold first[10]. Random contents over 20 rounds make a chance match
      // unlikely.
      const bytes second = c.encode(b);
      ASSERT_EQ(first, second) << "round " << round;
    }
  }
}

// The block size of the ultrasound record follows the device's and the modem's firmware.
TEST_F(block_codecs, ultrasound_block_variant_by_firmware) {
  struct variant_case {
    uint8_t type;
    // 841 stands for version 8.41, and with build 5 it is the 8415 of the notes below.
    int device_fw;  // major*100 + minor, build low nibble
    int build;
    uint8_t modem_type;
    int modem_fw;
    int modem_build;
    uint8_t expected;
  };
  // Neighbouring rows differ in one condition where possible, so a failure points at it: the
  // second and third rows change only the device's build, the third and fourth only the modem's.
  const variant_case cases[] = {
      {30, 841, 5, 48, 841, 6, 0},  // older family
      {57, 841, 5, 48, 841, 6, 1},  // lumetor-4 at 8415
      {57, 841, 6, 48, 841, 6, 2},  // at 8416 with the modem at 8416
      {57, 841, 6, 48, 841, 5, 1},  // the modem below 8416
      {57, 841, 6, 24, 841, 6, 0},  // a modem HW v2.7
      {43, 790, 0, 48, 790, 0, 1},  // newer family but no lumetor-4
      {43, 730, 0, 48, 790, 0, 0},  // device firmware below 7.31
  };
  for (const auto& c : cases) {
    // Fresh records for each case, so no type or version is left over from the one before.
    trobot_vodudoduz_parameters d(9), m(0);
    // 841 / 100 gives major 8 and 841 % 100 gives minor 41, so a minor version has to stay below
    // 100 in this table.
    d.type_code = c.type, d.firmware_major = uint8_t(c.device_fw / 100), d.firmware_minor = uint8_t(c.device_fw % 100);
    d.firmware_build = c.build;
    m.type_code = c.modem_type, m.firmware_major = uint8_t(c.modem_fw / 100), m.firmware_minor = uint8_t(c.modem_fw % 100);
    m.firmware_build = c.modem_build;
    EXPECT_EQ(ultrasound_block_variant(d, &m), c.expected) << int(c.type) << " " << c.device_fw << c.build;
  }
}
