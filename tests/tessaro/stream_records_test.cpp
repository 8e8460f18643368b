// The packed stream records and one byte fixture per packet type, decoded through the
// reader's parser into the expected fields.
#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <set>

#include "support/stream_capture.h"
#include "tessaro.h"
#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_parser.h"
#include "tools/devsim/stream_source.h"

using devsim::payload_writer;
using devsim::stream_packet;
using testsupport::collecting_sink;
using testsupport::v;

// The layouts are an interface of the library: sizes and the offsets that the
// program reads must not move.
static_assert(sizeof(stream_callback_pair) == 16);
// Each size in this list is a multiple of 8, so a record may end in padding behind its last field.
// A test that compares whole records by size would also compare those padding bytes.
static_assert(sizeof(rovik_coordinates) == 232);
// An odd offset for a 32-bit value is possible only while the struct is packed: 8 bytes of stamp
// and 1 of realtime_stamp put x_mm at 9. Three coordinates, flags, address and yaw then take 16
// bytes, which puts the shift at 25.
static_assert(offsetof(rovik_coordinates, x_mm) == 9);
static_assert(offsetof(rovik_coordinates, time_shift_ms) == 25);
static_assert(offsetof(rovik_coordinates, ext1_mm) == 28);
static_assert(offsetof(rovik_coordinates, ext3_data) == 37);
static_assert(sizeof(beacons_coordinates) == 232);
// One count byte and a 14-byte beacon (address, three 32-bit coordinates, reserved) put beacons[1]
// at 15, and its x_mm one byte later. This single offset therefore fixes the stride of the array
// too.
static_assert(offsetof(beacons_coordinates, beacons[1].x_mm) == 16);
static_assert(sizeof(raw_imu) == 40);
static_assert(offsetof(raw_imu, timestamp_ms) == 24);
static_assert(offsetof(raw_imu, aux_bytes) == 34);
static_assert(sizeof(raw_distances) == 112);
// The last array element is checked because an error in the stride grows with the index: 2 + 15 *
// 6 + 5 = 97. The stamp follows directly at 98.
static_assert(offsetof(raw_distances, distances[15].flags) == 97);
static_assert(offsetof(raw_distances, timestamp_ms) == 98);
static_assert(offsetof(raw_distances, time_shift_ms) == 107);
static_assert(sizeof(nt_raw_distances_candidates) == 80);
// A candidate takes 5 bytes and a beacon 1 + 3 * 5 + 1 = 17, so beacons[3] starts at 1 + 3 * 17 =
// 52, its candidates[2] at 63 and the distance at 64.
static_assert(offsetof(nt_raw_distances_candidates, beacons[3].candidates[2].distance_mm) == 64);
static_assert(offsetof(nt_raw_distances_candidates, timestamp_ms) == 69);
static_assert(sizeof(nt_imu_fusion_nia_debug) == 200);
// The number in such a field name is its byte offset in the record, so moving a field means
// renaming it as well.
static_assert(offsetof(nt_imu_fusion_nia_debug, i32_130) == 130);
static_assert(offsetof(nt_imu_fusion_nia_debug, u16_155) == 155);
static_assert(offsetof(nt_imu_fusion_nia_debug, u16_195) == 195);
static_assert(sizeof(nt_imu_fusion_ia_debug) == 32);
static_assert(offsetof(nt_imu_fusion_ia_debug, i16_21) == 21);
static_assert(sizeof(nt_imu_fusion_hf) == 40);
static_assert(offsetof(nt_imu_fusion_hf, i16_36) == 36);
static_assert(sizeof(processed_imu) == 48);
static_assert(offsetof(processed_imu, timestamp_ms) == 34);
static_assert(offsetof(processed_imu, heading_tenths_deg) == 45);
static_assert(sizeof(telemetry) == 16);
static_assert(sizeof(quality) == 16);
static_assert(sizeof(rhr_telemetry) == 24);
static_assert(offsetof(rhr_telemetry, pl_16) == 16);
static_assert(sizeof(timings_tr_ia) == 48);
static_assert(sizeof(timings_v2_ia_nia) == 72);
static_assert(offsetof(timings_v2_ia_nia, last) == 45);
static_assert(sizeof(kubrel_tele) == 64);
static_assert(sizeof(radio_4modem) == 264 && sizeof(rovik_log3) == 264);
static_assert(sizeof(rhu_telemetry) == 24);
static_assert(offsetof(rhu_telemetry, pl_13) == 13);
static_assert(sizeof(radio_sniffer) == 264);
static_assert(sizeof(oscill_1chan) == 304);
static_assert(offsetof(oscill_1chan, samples) == 37);
static_assert(sizeof(oscill_2chan) == 592);
static_assert(offsetof(oscill_2chan, value_62) == 62);
static_assert(offsetof(oscill_2chan, samples1) == 68);
static_assert(offsetof(oscill_2chan, samples2) == 328);

namespace {

// Views the bytes as a record without copying them and without checking their length. The caller
// has to pick the record type that belongs to the packet, and the reference is good only while the
// vector lives.
template <class Record>
const Record& as(const std::vector<uint8_t>& bytes) {
  return *reinterpret_cast<const Record*>(bytes.data());
}

// Payload byte i holds i + offset: copied records are checked against this pattern.
std::vector<uint8_t> counting(size_t length, uint8_t offset = 0) {
  std::vector<uint8_t> v(length);
  // The value wraps at 256, so in patterns longer than that an expected byte has to be reduced
  // too: byte 329 of counting(589) holds 73.
  for (size_t i = 0; i < length; ++i) v[i] = uint8_t(i + offset);
  return v;
}

// One row of the table: the complete framed packet and the check run on the record the sink
// collected for it. The name goes into the failure trace, which is what tells rows sharing a check
// apart.
struct fixture {
  const char* name;
  std::vector<uint8_t> packet;
  std::function<void(const std::vector<uint8_t>& record)> check;
};

// Builds the table in the order in which the packets are fed. The order matters: the second 0x0011
// row and the second 0x0004 row expect values left by the row before them, so neither can be
// moved, dropped or run alone.
std::vector<fixture> fixtures() {
  std::vector<fixture> t;

  // The coordinates travel as 16-bit centimetres and are stored as 32-bit millimetres: -5 becomes
  // -50 and 250 becomes 2500. The negative values show that the sign survives the widening.
  t.push_back({"0x0001 centimetres to millimetres",
               stream_packet(0x0001, payload_writer().u32(0x01020304).i16(-5).i16(250).i16(-1)
                                         .u8(0x81).u8(7).u16(0x2000 | 900).u16(42).bytes),
               [](const auto& b) {
                 const auto& r = as<rovik_coordinates>(b);
                 EXPECT_EQ(v(r.timestamp_ms), 0x01020304u);
                 // Types with a 32-bit stamp store 0 here and those with a 64-bit stamp store 1,
                 // which is how a reader of the shared record tells the two apart.
                 EXPECT_EQ(v(r.realtime_stamp), 0);
                 EXPECT_EQ(v(r.x_mm), -50);
                 EXPECT_EQ(v(r.y_mm), 2500);
                 EXPECT_EQ(v(r.z_mm), -10);
                 EXPECT_EQ(v(r.flags), 0x81);
                 EXPECT_EQ(v(r.address), 7);
                 // The yaw word is passed on whole. The bit 0x2000 is not masked off, so a user of
                 // the angle has to separate it from the 900.
                 EXPECT_EQ(v(r.yaw_and_flags), 0x2000 | 900);
                 EXPECT_EQ(v(r.time_shift_ms), 42);
                 // This type carries no extensions, so the three present marks have to be 0 for
                 // it. The sum is 0 only when all of them are.
                 EXPECT_EQ(r.ext1_present + r.ext2_present + r.ext3_present, 0);
               }});

  // The extensions follow the fixed 20 bytes as tagged items: tag 1 with three 16-bit values, tag
  // 2 with one byte, tag 3 with a further byte before its data. The 3 behind tag 3 is not stored
  // as data, since ext3_data[0] is 0xAA.
  t.push_back({"0x0011 with all three extensions",
               stream_packet(0x0011, payload_writer().u32(0xA0B0C0D0).i32(-50).i32(123456).i32(-7)
                                         .u8(1).u8(9).u16(1800).u16(7)
                                         .u8(1).i16(10).i16(-20).i16(30)
                                         .u8(2).u8(5)
                                         .u8(3).u8(3).u8(0xAA).u8(0xBB).u8(0xCC)
                                         .u8(0).bytes),
               [](const auto& b) {
                 const auto& r = as<rovik_coordinates>(b);
                 EXPECT_EQ(v(r.timestamp_ms), 0xA0B0C0D0u);
                 EXPECT_EQ(v(r.x_mm), -50);
                 EXPECT_EQ(v(r.y_mm), 123456);
                 EXPECT_EQ(v(r.z_mm), -7);
                 EXPECT_EQ(v(r.address), 9);
                 EXPECT_EQ(v(r.time_shift_ms), 7);
                 EXPECT_EQ(v(r.ext1_present), 1);
                 EXPECT_EQ(v(r.ext1_mm[0]), 10);
                 EXPECT_EQ(v(r.ext1_mm[1]), -20);
                 EXPECT_EQ(v(r.ext1_mm[2]), 30);
                 EXPECT_EQ(v(r.ext2_present), 1);
                 EXPECT_EQ(v(r.ext2_unavailable), 5);
                 EXPECT_EQ(v(r.ext3_present), 1);
                 EXPECT_EQ(v(r.ext3_data[0]), 0xAA);
                 EXPECT_EQ(v(r.ext3_data[2]), 0xCC);
               }});

  // An unknown tag ends the walk: the tag 1 behind it is not read, and the values of
  // the previous packet's tag 1 stay.
  t.push_back({"0x0011 walk stops at tag 5",
               stream_packet(0x0011, payload_writer().u32(1).i32(0).i32(0).i32(0).u8(0).u8(9).u16(0).u16(0)
                                         .u8(2).u8(1)
                                         .u8(5).u8(1).i16(99).i16(99).i16(99).bytes),
               [](const auto& b) {
                 const auto& r = as<rovik_coordinates>(b);
                 // The present marks are renewed for each packet but the values behind them are
                 // not. ext1_mm therefore means something only while ext1_present is 1; the -20
                 // below is left from the row above.
                 EXPECT_EQ(v(r.ext1_present), 0);
                 EXPECT_EQ(v(r.ext1_mm[1]), -20);
                 EXPECT_EQ(v(r.ext2_present), 1);
                 EXPECT_EQ(v(r.ext2_unavailable), 1);
                 EXPECT_EQ(v(r.ext3_present), 0);
               }});

  // The wider stamp moves all later payload fields by 4 bytes compared with 0x0011, yet they land
  // at the same record offsets. The stamp has bits set in its upper half, so a decoder that cut it
  // to 32 bits would fail here.
  t.push_back({"0x0081 64-bit stamp",
               stream_packet(0x0081, payload_writer().u64(0x1122334455667788ull).i32(1).i32(2).i32(3)
                                         .u8(0x80).u8(4).u16(3600).u16(9).bytes),
               [](const auto& b) {
                 const auto& r = as<rovik_coordinates>(b);
                 EXPECT_EQ(v(r.timestamp_ms), 0x1122334455667788ull);
                 EXPECT_EQ(v(r.realtime_stamp), 1);
                 EXPECT_EQ(v(r.x_mm), 1);
                 EXPECT_EQ(v(r.z_mm), 3);
                 EXPECT_EQ(v(r.flags), 0x80);
                 EXPECT_EQ(v(r.address), 4);
                 EXPECT_EQ(v(r.yaw_and_flags), 3600);
                 EXPECT_EQ(v(r.time_shift_ms), 9);
               }});

  // Each beacon takes 8 payload bytes here but 14 in the record, so the decoder has to convert
  // item by item and cannot copy the block.
  t.push_back({"0x0002 beacons in centimetres",
               stream_packet(0x0002, payload_writer().u8(2)
                                         .u8(3).i16(-5).i16(10).i16(250).u8(0x11)
                                         .u8(4).i16(100).i16(-100).i16(0).u8(0x22).bytes),
               [](const auto& b) {
                 const auto& r = as<beacons_coordinates>(b);
                 // A failed ASSERT inside a check returns from that lambda only. It keeps the
                 // lines below from reading beacons that were not decoded, while the loop in the
                 // test goes on with the next row.
                 ASSERT_EQ(v(r.count), 2);
                 EXPECT_EQ(v(r.beacons[0].address), 3);
                 EXPECT_EQ(v(r.beacons[0].x_mm), -50);
                 EXPECT_EQ(v(r.beacons[0].z_mm), 2500);
                 EXPECT_EQ(v(r.beacons[0].reserved), 0x11);
                 EXPECT_EQ(v(r.beacons[1].y_mm), -1000);
                 EXPECT_EQ(v(r.beacons[1].reserved), 0x22);
               }});

  // 1234567 does not fit in 16 bits and -1 must stay -1, so the row fails if the centimetre path
  // with its factor of ten is used for this type.
  t.push_back({"0x0012 beacons in millimetres",
               stream_packet(0x0012, payload_writer().u8(1).u8(5).i32(1234567).i32(-1).i32(2500).u8(0x33).bytes),
               [](const auto& b) {
                 const auto& r = as<beacons_coordinates>(b);
                 ASSERT_EQ(v(r.count), 1);
                 EXPECT_EQ(v(r.beacons[0].address), 5);
                 EXPECT_EQ(v(r.beacons[0].x_mm), 1234567);
                 EXPECT_EQ(v(r.beacons[0].y_mm), -1);
                 EXPECT_EQ(v(r.beacons[0].reserved), 0x33);
               }});

  // The 32-bit value 0xEFBEADDE is written low byte first, so the four auxiliary bytes read DE AD
  // BE EF in order. The stamp has its top bit set and would come out wrong if it were widened to
  // 64 bits as a signed number.
  t.push_back({"0x0003 raw IMU",
               stream_packet(0x0003, payload_writer().i16(1).i16(-2).i16(1000).i16(3).i16(4).i16(-5)
                                         .i16(6).i16(7).i16(8).u8(12).u32(0xEFBEADDE).u8(0x55)
                                         .u32(0x89ABCDEF).u8(0x05).u8(1).u8(2).u8(3).bytes),
               [](const auto& b) {
                 const auto& r = as<raw_imu>(b);
                 EXPECT_EQ(v(r.accel[1]), -2);
                 EXPECT_EQ(v(r.gyro[2]), -5);
                 EXPECT_EQ(v(r.compass[0]), 6);
                 EXPECT_EQ(v(r.address), 12);
                 EXPECT_EQ(v(r.aux_value[0]), 0xDE);
                 EXPECT_EQ(v(r.aux_value[3]), 0xEF);
                 EXPECT_EQ(v(r.aux_byte), 0x55);
                 EXPECT_EQ(v(r.timestamp_ms), 0x89ABCDEFu);
                 EXPECT_EQ(v(r.realtime_stamp), 0);
                 EXPECT_EQ(v(r.unavailable), 0x05);
                 EXPECT_EQ(v(r.aux_bytes[2]), 3);
               }});

  // The 18 zero bytes fill the place of the nine sensor values. Only the fields around the stamp
  // matter here, as the 8-byte stamp shifts the ones behind it.
  t.push_back({"0x0083 raw IMU, 64-bit stamp",
               stream_packet(0x0083, payload_writer().fill(18, 0).u8(13).u32(0).u8(0)
                                         .u64(0x0102030405060708ull).u8(0x02).u8(7).u8(8).u8(9).bytes),
               [](const auto& b) {
                 const auto& r = as<raw_imu>(b);
                 EXPECT_EQ(v(r.address), 13);
                 EXPECT_EQ(v(r.timestamp_ms), 0x0102030405060708ull);
                 EXPECT_EQ(v(r.realtime_stamp), 1);
                 EXPECT_EQ(v(r.unavailable), 0x02);
                 EXPECT_EQ(v(r.aux_bytes[0]), 7);
               }});

  {
    payload_writer w;  // L = 38: five distances, the stamp at 31, the shift at 35
    w.u8(10);
    // The third distance is negative to check the sign, and the flag alternates, so the fifth
    // entry carries 1.
    for (int k = 1; k <= 5; ++k) w.u8(k).i32(k == 3 ? -3000 : k * 1000).u8(k % 2);
    w.u32(77777).u16(12).u8(0);
    t.push_back({"0x0004 five distances", stream_packet(0x0004, w.bytes), [](const auto& b) {
                   const auto& r = as<raw_distances>(b);
                   EXPECT_EQ(v(r.address), 10);
                   // The payload holds no count, so it has to follow from the length: 38 less 1
                   // for the address and 7 for the stamp, shift and last byte leaves 30, which is
                   // five entries of 6 bytes.
                   ASSERT_EQ(v(r.count), 5);
                   EXPECT_EQ(v(r.distances[2].address), 3);
                   EXPECT_EQ(v(r.distances[2].distance_mm), -3000);
                   EXPECT_EQ(v(r.distances[4].distance_mm), 5000);
                   EXPECT_EQ(v(r.distances[4].flags), 1);
                   EXPECT_EQ(v(r.timestamp_ms), 77777u);
                   EXPECT_EQ(v(r.realtime_stamp), 0);
                   EXPECT_EQ(v(r.time_shift_ms), 12);
                 }});
  }
  {
    payload_writer w;  // L = 32: four distances; the fifth of the packet before stays
    w.u8(10);
    for (int k = 1; k <= 4; ++k) w.u8(k).i32(1).u8(0);
    w.u32(88888).u16(14).u8(0);
    t.push_back({"0x0004 four distances", stream_packet(0x0004, w.bytes), [](const auto& b) {
                   const auto& r = as<raw_distances>(b);
                   ASSERT_EQ(v(r.count), 4);
                   EXPECT_EQ(v(r.distances[3].distance_mm), 1);
                   // An entry at or beyond count is not cleared and still shows the 5000 of the
                   // five-distance row. Users of the record have to stop at count.
                   EXPECT_EQ(v(r.distances[4].distance_mm), 5000);
                   EXPECT_EQ(v(r.timestamp_ms), 88888u);
                   EXPECT_EQ(v(r.time_shift_ms), 14);
                 }});
  }
  {
    payload_writer w;  // L = 36: four distances, a 64-bit stamp
    w.u8(11);
    for (int k = 1; k <= 4; ++k) w.u8(20 + k).i32(k * 111).u8(0);
    // The stamp has one bit above the low 32, so a decoder that read only four bytes would give 2.
    // Those four extra bytes must not be taken for part of a fifth distance either: 36 - 12 leaves
    // exactly four entries.
    w.u64(0x0000010000000002ull).u16(13).u8(0);
    t.push_back({"0x0084 four distances, 64-bit stamp", stream_packet(0x0084, w.bytes), [](const auto& b) {
                   const auto& r = as<raw_distances>(b);
                   ASSERT_EQ(v(r.count), 4);
                   EXPECT_EQ(v(r.distances[3].address), 24);
                   EXPECT_EQ(v(r.distances[3].distance_mm), 444);
                   EXPECT_EQ(v(r.timestamp_ms), 0x0000010000000002ull);
                   EXPECT_EQ(v(r.realtime_stamp), 1);
                   EXPECT_EQ(v(r.time_shift_ms), 13);
                 }});
  }
  {
    payload_writer w;
    w.u8(10);
    for (int k = 0; k < 4; ++k) {
      w.u8(k + 1);
      // Each distance encodes its own position: beacon index 3 and candidate 2 give -32. A wrong
      // stride or a swapped index therefore yields another number, not a chance match.
      for (int c = 0; c < 3; ++c) w.u8(c).i32(-(k * 10 + c));
      w.u8(0x40 + k);
    }
    w.u64(0xABCDEF).u16(21).u8(0x99);
    t.push_back({"0x0094 distance candidates", stream_packet(0x0094, w.bytes), [](const auto& b) {
                   const auto& r = as<nt_raw_distances_candidates>(b);
                   EXPECT_EQ(v(r.address), 10);
                   EXPECT_EQ(v(r.beacons[3].address), 4);
                   EXPECT_EQ(v(r.beacons[3].candidates[2].id), 2);
                   EXPECT_EQ(v(r.beacons[3].candidates[2].distance_mm), -32);
                   EXPECT_EQ(v(r.beacons[3].extra), 0x43);
                   EXPECT_EQ(v(r.timestamp_ms), 0xABCDEFu);
                   EXPECT_EQ(v(r.time_shift_ms), 21);
                   EXPECT_EQ(v(r.tail), 0x99);
                 }});
  }
  {
    payload_writer w;
    // The fill lengths place each value at the offset in its field name: 1 + 8 + 121 = 130, then
    // 130 + 4 + 21 = 155, 155 + 2 + 12 = 169 and 169 + 4 + 22 = 195. Changing one fill moves all
    // values behind it.
    w.u8(1).u64(5000).fill(121, 0).i32(-123).fill(21, 0).u16(0xC0DE)  // i32 at 130, u16 at 155
        .fill(12, 0).i32(-123456).fill(22, 0).u16(0xBEEF);               // i32 at 169, u16 at 195
    t.push_back({"0x0099 fusion debug", stream_packet(0x0099, w.bytes), [](const auto& b) {
                   const auto& r = as<nt_imu_fusion_nia_debug>(b);
                   EXPECT_EQ(v(r.u8_0), 1);
                   EXPECT_EQ(v(r.timestamp_ms), 5000u);
                   EXPECT_EQ(v(r.i32_130[0]), -123);
                   EXPECT_EQ(v(r.u16_155[0]), 0xC0DE);
                   EXPECT_EQ(v(r.i32_169[0]), -123456);
                   EXPECT_EQ(v(r.u16_195), 0xBEEF);
                 }});
  }
  t.push_back({"0x009A fusion debug",
               stream_packet(0x009A, payload_writer().u8(2).u64(6000).fill(20, 0).i16(-2).bytes),
               [](const auto& b) {
                 const auto& r = as<nt_imu_fusion_ia_debug>(b);
                 EXPECT_EQ(v(r.timestamp_ms), 6000u);
                 // The element sits at 21 + 4 * 2 = 29, which is where the payload puts -2 after 1
                 // + 8 + 20 bytes.
                 EXPECT_EQ(v(r.i16_21[4]), -2);
               }});
  t.push_back({"0x009B fusion high rate",
               stream_packet(0x009B, payload_writer().u8(3).u64(7000).fill(24, 0).i16(-3).u8(0x35)
                                         .i16(0).i16(-4).bytes),
               [](const auto& b) {
                 const auto& r = as<nt_imu_fusion_hf>(b);
                 EXPECT_EQ(v(r.timestamp_ms), 7000u);
                 // Index 12 is the last 16-bit value before the single byte: 9 + 12 * 2 = 33, so
                 // it ends right where u8_35 begins.
                 EXPECT_EQ(v(r.i16_9[12]), -3);
                 EXPECT_EQ(v(r.u8_35), 0x35);
                 EXPECT_EQ(v(r.i16_36[1]), -4);
               }});

  // Both processed IMU types share this body and differ only in the stamp at byte 34. The fields
  // behind it start at 38 with the short stamp and at 42 with the long one, giving payloads of 42
  // and 46 bytes.
  auto processed = [](bool stamp64) {
    payload_writer w;
    w.i32(-1000).i32(2000).i32(300).i16(10000).i16(1).i16(2).i16(3).i16(4).i16(5).i16(6)
        .i16(7).i16(8).i16(-9).u8(13).u8(200);
    if (stamp64) w.u64(0x123456789Aull);
    else w.u32(0xFEDCBA98);
    return w.u8(0x21).u8(0xF8).u16(3599).bytes;
  };
  auto check_processed = [](uint64_t stamp, uint8_t flag) {
    // The expected values are captured by copy because the check runs after fixtures() has
    // returned, when the parameters no longer exist.
    return [stamp, flag](const std::vector<uint8_t>& b) {
      const auto& r = as<processed_imu>(b);
      EXPECT_EQ(v(r.x_mm), -1000);
      EXPECT_EQ(v(r.z_mm), 300);
      // The ten 16-bit values are split by position into four for the quaternion, three for
      // velocity and three for acceleration. That makes the 6 the last velocity value and the -9
      // the last acceleration value.
      EXPECT_EQ(v(r.quaternion[0]), 10000);
      EXPECT_EQ(v(r.velocity_mm_s[2]), 6);
      EXPECT_EQ(v(r.accel_mm_s2[2]), -9);
      EXPECT_EQ(v(r.address), 13);
      EXPECT_EQ(v(r.frame_counter), 200);
      EXPECT_EQ(v(r.timestamp_ms), stamp);
      EXPECT_EQ(v(r.realtime_stamp), flag);
      EXPECT_EQ(v(r.fusion_flags), 0x21);
      EXPECT_EQ(v(r.fix_monitor), 0xF8);
      EXPECT_EQ(v(r.heading_tenths_deg), 3599);
    };
  };
  // 0xFEDCBA98 has its top bit set and is expected unchanged in the 64-bit field, so the short
  // stamp has to be widened as an unsigned number.
  t.push_back({"0x0005 processed IMU", stream_packet(0x0005, processed(false)), check_processed(0xFEDCBA98, 0)});
  t.push_back({"0x0085 processed IMU, 64-bit stamp", stream_packet(0x0085, processed(true)),
               check_processed(0x123456789Aull, 1)});

  t.push_back({"0x0006 telemetry",
               stream_packet(0x0006, payload_writer().u16(3700).u8(uint8_t(-70)).u8(21).u16(0x1234)
                                         .fill(9, 0).u8(0x5A).bytes),
               [](const auto& b) {
                 const auto& r = as<telemetry>(b);
                 EXPECT_EQ(v(r.supply_mv), 3700);
                 // The byte was written as uint8_t(-70), which is 186, and has to be read back as
                 // a signed value.
                 EXPECT_EQ(v(r.rssi_dbm), -70);
                 EXPECT_EQ(v(r.address), 21);
                 EXPECT_EQ(v(r.value_4), 0x1234);
                 EXPECT_EQ(v(r.data[9]), 0x5A);
               }});
  t.push_back({"0x0007 quality",
               stream_packet(0x0007, payload_writer().u8(22).u8(95).u8(3).u8(4).u8(5).fill(10, 0).u8(0xA5).bytes),
               [](const auto& b) {
                 const auto& r = as<quality>(b);
                 EXPECT_EQ(v(r.address), 22);
                 EXPECT_EQ(v(r.quality_percent), 95);
                 EXPECT_EQ(v(r.zone), 3);
                 EXPECT_EQ(v(r.value_4), 5);
                 // Index 10 is the last of the 16 bytes, 5 + 10 = 15, so this proves the copy
                 // reaches the end of the record.
                 EXPECT_EQ(v(r.data[10]), 0xA5);
               }});
  // The record stores the fields in another order than the payload, and the number in a name is
  // the payload offset. With a start of 0x10, a field has to show 0x10 plus that number: pl_12
  // gives 0x1C, and pl_16[4] is payload byte 20, 0x24.
  t.push_back({"0x0020 reordered", stream_packet(0x0020, counting(21, 0x10)), [](const auto& b) {
                 const auto& r = as<rhr_telemetry>(b);
                 EXPECT_EQ(v(r.pl_12), 0x1C);
                 EXPECT_EQ(v(r.pl_0), 0x1716151413121110ull);
                 EXPECT_EQ(v(r.pl_10), 0x1B1A);
                 EXPECT_EQ(v(r.pl_8), 0x18);
                 EXPECT_EQ(v(r.pl_9), 0x19);
                 EXPECT_EQ(v(r.pl_13[2]), 0x1F);
                 EXPECT_EQ(v(r.pl_16[4]), 0x24);
               }});
  {
    // 255 bytes is the most a one-byte length can state, so this row covers the upper limit of
    // packets whose length byte is valid.
    auto body = counting(255, 1);
    body[0] = 0xBE, body[1] = 0xBA, body[2] = 0xFE, body[3] = 0xCA;
    t.push_back({"0x3001 radio sniffer", stream_packet(0x3001, body), [](const auto& b) {
                   const auto& r = as<radio_sniffer>(b);
                   EXPECT_EQ(v(r.pl_0), 0xCAFEBABEu);
                   EXPECT_EQ(v(r.packet[0]), 5);      // payload byte 4
                   EXPECT_EQ(v(r.packet[250]), 255);  // payload byte 254, the last
                 }});
  }
  {
    // The length byte cannot hold 298 or 589: the fixed length decides.
    auto one = stream_packet(0x4001, counting(298), 'G', 0);
    // A frame has 5 bytes before its payload, so this index is the first byte behind the 298
    // payload bytes. It is saved by value because the packet is out of scope when the check runs.
    const uint8_t crc_low = one[5 + 298];
    t.push_back({"0x4001 one channel", one, [crc_low](const auto& b) {
                   const auto& r = as<oscill_1chan>(b);
                   // Record byte i is payload byte i + 1, and the pattern makes the shift visible:
                   // offset 0 holds 1, offset 36 holds 37 and offset 37 holds 38. The last of the
                   // 298 record bytes thus falls one byte past the payload.
                   EXPECT_EQ(v(r.header[0]), 1);  // payload byte 0 is not copied
                   EXPECT_EQ(v(r.value_31), 0x23222120u);
                   EXPECT_EQ(v(r.byte_36), 37);
                   EXPECT_EQ(v(r.samples[0]), 38);
                   EXPECT_EQ(v(r.tail[4]), crc_low);  // the last record byte is the first CRC byte
                 }});
    auto two = stream_packet(0x4002, counting(589), 'G', 77);
    const uint8_t crc_low2 = two[5 + 589];
    t.push_back({"0x4002 two channels", two, [crc_low2](const auto& b) {
                   const auto& r = as<oscill_2chan>(b);
                   EXPECT_EQ(v(r.header[1][0]), 32);
                   // The same shift by one applies here: record bytes 62 to 65 hold 63 to 66,
                   // which read low byte first as 0x4241403F.
                   EXPECT_EQ(v(r.value_62), 0x4241403Fu);
                   EXPECT_EQ(v(r.byte_67), 68);
                   EXPECT_EQ(v(r.samples1[0]), 69);
                   // samples2 starts at record byte 328, so it holds payload byte 329, which the
                   // pattern has wrapped to 73.
                   EXPECT_EQ(v(r.samples2[0]), uint8_t(329));
                   EXPECT_EQ(v(r.tail[4]), crc_low2);
                 }});
  }
  t.push_back({"0x1002 timings", stream_packet(0x1002, payload_writer().u16(1).u16(2).fill(36, 0).u32(0xDEADBEEF).bytes, 'J'),
               [](const auto& b) {
                 const auto& r = as<timings_tr_ia>(b);
                 EXPECT_EQ(v(r.head[1]), 2);
                 EXPECT_EQ(v(r.phases[9]), 0xDEADBEEFu);
               }});
  // The three marked values equal their own payload offsets: 40 is the eleventh 32-bit value, 44
  // the single byte behind it and 61 the fifth value of the last group, 45 + 4 * 4.
  t.push_back({"0x1102 timings v2",
               stream_packet(0x1102, payload_writer().fill(40, 0).u32(40).u8(44).fill(16, 0).u32(61).bytes, 'J'),
               [](const auto& b) {
                 const auto& r = as<timings_v2_ia_nia>(b);
                 EXPECT_EQ(v(r.first[10]), 40u);
                 EXPECT_EQ(v(r.middle), 44);
                 EXPECT_EQ(v(r.last[4]), 61u);
               }});
  t.push_back({"0x1114 robot telemetry", stream_packet(0x1114, counting(61, 100)), [](const auto& b) {
                 EXPECT_EQ(as<kubrel_tele>(b).data[60], 160);
               }});
  t.push_back({"0x1115 length-prefixed", stream_packet(0x1115, counting(5, 50)), [](const auto& b) {
                 const auto& r = as<radio_4modem>(b);
                 // The record begins with a length that is not part of the payload, whose first
                 // byte is 50. The decoder has to take the 5 from the packet.
                 EXPECT_EQ(v(r.length), 5);
                 EXPECT_EQ(v(r.data[0]), 50);
                 EXPECT_EQ(v(r.data[4]), 54);
               }});
  // The pattern starts at 1, so a single byte shows its payload offset plus one: offset 7 gives 8
  // and offset 19 gives 20. The 16-bit voltage at offsets 1 and 2 reads 0x0302.
  t.push_back({"0x1116 full block", stream_packet(0x1116, counting(20, 1)), [](const auto& b) {
                 const auto& r = as<rhu_telemetry>(b);
                 EXPECT_EQ(v(r.address), 1);
                 EXPECT_EQ(v(r.supply_mv), 0x0302);
                 EXPECT_EQ(v(r.work_time_s), 0x07060504u);
                 EXPECT_EQ(v(r.rssi_register), 8);
                 EXPECT_EQ(v(r.usb_busy_per_s), 12);
                 EXPECT_EQ(v(r.pl_12), 13);
                 EXPECT_EQ(v(r.pl_13[6]), 20);
               }});
  t.push_back({"0x1116 short block clears the optional bytes", stream_packet(0x1116, counting(12, 1)),
               [](const auto& b) {
                 const auto& r = as<rhu_telemetry>(b);
                 EXPECT_EQ(v(r.usb_busy_per_s), 12);
                 // The row before left 13 and 20 in these fields, so zeros prove that the decoder
                 // clears them. This differs from the 0x0011 and 0x0004 records, where old values
                 // stay.
                 EXPECT_EQ(v(r.pl_12), 0);
                 EXPECT_EQ(v(r.pl_13[6]), 0);
               }});
  for (uint16_t code : {0x1200, 0x1201, 0x1202}) {
    // The subtraction turns the type code into its payload length: 0x1200 - 0x11FE = 2, up to 4
    // for 0x1202. All three types are read through the same record.
    const uint8_t n = uint8_t(code - 0x11FE);  // 2, 3, 4 bytes
    t.push_back({"0x120x rovik logs", stream_packet(code, counting(n, 0x70)), [n](const auto& b) {
                   const auto& r = as<rovik_log1>(b);
                   EXPECT_EQ(v(r.length), n);
                   EXPECT_EQ(r.data[n - 1], 0x70 + n - 1);
                 }});
  }
  return t;
}

}  // namespace

// Feeds each packet whole through the parser, compares the record the sink receives with the row's
// expectations, and finally checks that the rows cover the library's list of type codes.
TEST(stream_records, every_type_decodes_its_fixture_into_the_expected_fields) {
  // One decoder list for the whole table, as on a reader thread: a row may rely on what
  // an earlier packet of the same type left in the record.
  tessaro::tparse_stream_packets decoders;
  tessaro::stream_packet_parser parser(decoders);
  std::set<uint16_t> covered;
  for (const auto& f : fixtures()) {
    SCOPED_TRACE(f.name);
    // A new sink for each row lets the count below mean exactly one record per packet. The parser
    // and decoders are kept across rows.
    collecting_sink sink;
    parser.feed(f.packet.data(), f.packet.size(), sink);
    // The message is built only when the expectation fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(sink.errors.empty()) << "first error " << sink.errors.front();
    // Without this stop the lines below would index an empty list. It ends the whole test, so the
    // later rows and the coverage checks do not run after such a failure.
    ASSERT_EQ(sink.packets.size(), 1u);
    // The type code is read from the packet itself, low byte at index 2 and high byte at index 3,
    // so the expected type cannot drift from the row's data.
    const uint16_t code = uint16_t(f.packet[2] | (f.packet[3] << 8));
    EXPECT_EQ(sink.packets[0].type, code);
    covered.insert(code);
    f.check(sink.packets[0].record);
  }
  // There are more rows than codes, because 0x0011, 0x0004 and 0x1116 have two each. A new stream
  // type needs a row here as well as a change of this number.
  EXPECT_EQ(covered.size(), 29u);
  // Comparing the sets catches what the count alone would miss, such as one code absent from the
  // table while another is absent from the library's list.
  EXPECT_EQ(covered, std::set<uint16_t>(std::begin(tessaro::kStreamTypeCodes), std::end(tessaro::kStreamTypeCodes)));
}

// Checks that the simulator and the library agree on framing and length for each listed type.
// Field values are not compared here, so a sample with wrong contents would still pass.
TEST(stream_records, devsim_samples_of_every_type_pass_the_parser) {
  tessaro::tparse_stream_packets decoders;
  tessaro::stream_packet_parser parser(decoders);
  for (uint16_t code : tessaro::kStreamTypeCodes) {
    SCOPED_TRACE(code);
    auto packet = devsim::fixture_packet(code);
    // A listed code for which the simulator has no sample ends the test here, before an empty
    // packet is fed to the parser.
    ASSERT_FALSE(packet.empty());
    collecting_sink sink;
    parser.feed(packet.data(), packet.size(), sink);
    EXPECT_TRUE(sink.errors.empty());
    ASSERT_EQ(sink.packets.size(), 1u);
    EXPECT_EQ(sink.packets[0].type, code);
  }
}

TEST(stream_records, offline_parse_keeps_one_record_and_reads_only_up_to_the_bound) {
  auto packet = stream_packet(0x0001, payload_writer().u32(1).i16(-5).i16(7).i16(9).u8(0).u8(3).u16(0).u16(0).bytes);
  // The bound passed here is the index of the packet's last byte, hence the size less one.
  const void* first = parse_streaming_packet(0x0001, packet.data(), int32_t(packet.size() - 1));
  const void* second = parse_streaming_packet(0x0001, packet.data(), int32_t(packet.size() - 1));
  ASSERT_NE(first, nullptr);
  // Both calls return the same address, so a later parse of this type overwrites the earlier
  // result. A caller that wants to keep the values has to copy them first.
  EXPECT_EQ(first, second);
  EXPECT_EQ(v(static_cast<const rovik_coordinates*>(first)->x_mm), -50);
  // The type argument selects the decoder, not the code inside the packet: this packet is a valid
  // 0x0001, yet an unknown argument gives null. Callers have to test for that before they read the
  // record.
  EXPECT_EQ(parse_streaming_packet(0x7777, packet.data(), 100), nullptr);

  // Bytes past the bound count as zero: X (payload bytes 4, 5) is cut off.
  auto* cut = static_cast<const rovik_coordinates*>(parse_streaming_packet(0x0001, packet.data(), 8));
  // The payload starts at packet byte 5, so the stamp takes bytes 5 to 8 and survives the bound of
  // 8. X would start at byte 9.
  EXPECT_EQ(v(cut->timestamp_ms), 1u);
  EXPECT_EQ(v(cut->x_mm), 0);
  EXPECT_EQ(v(cut->y_mm), 0);
  // No length check offline: the optional receiver bytes stay zero.
  auto rhu = stream_packet(0x1116, counting(20, 1));
  auto* r = static_cast<const rhu_telemetry*>(parse_streaming_packet(0x1116, rhu.data(), int32_t(rhu.size() - 1)));
  EXPECT_EQ(v(r->usb_busy_per_s), 12);
  // The packet does hold 13 at this place, and the same block decoded through the stream parser
  // shows it. Offline results for this type can therefore differ from live ones.
  EXPECT_EQ(v(r->pl_12), 0);
}
