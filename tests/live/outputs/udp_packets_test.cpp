// The stream packets of the UDP outputs: code, length and fields of each kind, and the CRC
// that closes every packet.
#include "live/outputs/udp_packets.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "wire/bytes.h"
#include "wire/crc16.h"

namespace {

using namespace vz;
using tessaro::byte_view;

// Encodes one item into a zeroed 2048-byte buffer and keeps only the bytes encode_item reports, so
// the vector's size is the packet length and a returned 0 gives an empty vector.
std::vector<uint8_t> encode(const udp_stream_item& item) {
  std::array<uint8_t, 2048> buf{};
  const size_t n = encode_item(buf, item);
  return {buf.begin(), buf.begin() + long(n)};
}

// A packet is five header bytes (address, type, 16-bit code, data length), n data bytes and a
// 2-byte CRC, hence n + 7. The size is asserted first because the reads below need those bytes to
// exist. Since the CRC is stored at the end, running it over data and CRC together leaves 0.
void expect_frame(const std::vector<uint8_t>& p, uint8_t type, uint16_t code, size_t n) {
  ASSERT_EQ(p.size(), n + 7);
  const byte_view v(p.data(), p.size());
  EXPECT_EQ(v.u8(1), type);
  EXPECT_EQ(v.u16(2), code);
  EXPECT_EQ(v.u8(4), n);
  EXPECT_EQ(tessaro::crc16(p.data(), p.size()), 0) << "the CRC over the whole datagram is 0";
}

// One row of the position table. n is the data length in byte 4, without header and CRC, and mm
// tells which coordinate width to read back. Velocity adds 7 bytes in either form: 16 becomes 23
// and 26 becomes 33.
struct rovik_case {
  const char* name;
  uint8_t realtime;
  position_flags flags;
  uint8_t velocity;
  uint16_t code;
  size_t n;
  bool mm;
};

TEST(UdpPackets, RovikPositionCodeLengthAndCoordinateWidth) {
  // Real-time packets keep millimetres whatever bit 0 says: the modem's own 0x0081 does.
  const rovik_case cases[] = {
      {"centimetres", 0, 0, 0, 0x0001, 16, false},
      {"millimetres", 0, kPosMillimetres, 0, 0x0011, 22, true},
      {"real-time, bit 0 clear", 1, 0, 0, 0x0081, 26, true},
      {"real-time, bit 0 set", 1, kPosMillimetres, 0, 0x0081, 26, true},
      {"centimetres with velocity", 0, 0, 1, 0x0001, 23, false},
      {"real-time with velocity", 1, kPosMillimetres, 1, 0x0081, 33, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    rovik_position_item p;
    p.x_mm = metres_to_mm(-0.125f);
    p.y_mm = 1234;
    p.z_mm = -7;
    p.realtime = c.realtime;
    p.flags = c.flags;
    p.stamp = 0x1122334455667788ull;
    p.has_velocity = c.velocity;
    p.vx = -5, p.vy = 6, p.vz = 300;
    const auto b = encode(udp_stream_item{9, p});
    expect_frame(b, 0x47, c.code, c.n);
    const byte_view v(b.data(), b.size());
    EXPECT_EQ(v.u8(0), 9);
    // The stamp starts at byte 5 and takes 8 bytes in a real-time packet but 4 otherwise, so the
    // coordinates start at 13 or at 9. The short form carries the low 32 bits: 0x1122334455667788
    // goes out as 0x55667788.
    const size_t t = c.realtime ? 13 : 9;
    if (c.realtime)
      EXPECT_EQ(v.u64(5), 0x1122334455667788ull);
    else
      EXPECT_EQ(v.u32(5), 0x55667788u);
    size_t pos;
    if (c.mm) {
      EXPECT_EQ(v.i32(t), -125);
      EXPECT_EQ(v.i32(t + 4), 1234);
      EXPECT_EQ(v.i32(t + 8), -7);
      pos = t + 12;
    } else {
      // -125 mm divided by 10 gives -12, not -13, and -7 mm becomes 0. In this form the three
      // coordinates take 2 bytes each instead of 4, so the flags byte follows 6 bytes after the
      // first coordinate and not 12.
      EXPECT_EQ(v.i16(t), -12) << "centimetres truncate toward zero";
      EXPECT_EQ(v.i16(t + 2), 123);
      EXPECT_EQ(v.i16(t + 4), 0);
      pos = t + 6;
    }
    // The flags byte reads 0x02 even for flags 0, and kPosMillimetres does not show in it: the
    // width is told by the packet code.
    EXPECT_EQ(v.u8(pos), 0x02);
    // The velocity block opens with a byte of 1, followed by three signed 16-bit components, after
    // the fields every position packet has.
    if (c.velocity) {
      EXPECT_EQ(v.u8(pos + 6), 1);
      EXPECT_EQ(v.i16(pos + 7), -5);
      EXPECT_EQ(v.i16(pos + 9), 6);
      EXPECT_EQ(v.i16(pos + 11), 300);
    }
  }
}

// The angle goes out in tenths of a degree in the low 12 bits, and kPosAngleBit12 sets 0x1000
// above them. So 410.0 degrees is 4100, which wraps to 4 past 4095, and 12.34 degrees is cut to
// 123.
TEST(UdpPackets, RovikFlagsByteAndAngleWord) {
  struct {
    position_flags flags;
    float angle;
    uint8_t flags_byte;
    uint16_t angle_word;
  } cases[] = {
      {0, 410.0f, 0x02, 4},  // 4100 & 0x0FFF
      {kPosFlagsBit0, 12.34f, 0x03, 123},
      {kPosFlagsBit7, 0.0f, 0x82, 0},
      {kPosFlagsBit0 | kPosFlagsBit7 | kPosAngleBit12, 90.0f, 0x83, 0x1000 | 900},
  };
  for (const auto& c : cases) {
    rovik_position_item p;
    p.flags = c.flags;
    p.angle = c.angle;
    const auto b = encode(udp_stream_item{1, p});
    const byte_view v(b.data(), b.size());
    // The item is neither real-time nor in millimetres, so the coordinates fill bytes 9 to 14, the
    // flags stand at 15 and the angle word at 17.
    EXPECT_EQ(v.u8(15), c.flags_byte);
    EXPECT_EQ(v.u16(17), c.angle_word);
  }
}

// The tie cases are sixteenths, which a float holds exactly, so they are true halves: 62.5 goes
// down to 62 and -187.5 goes to -188, both even. 12.3456 is no tie and simply rounds to the
// nearest millimetre.
TEST(UdpPackets, MetresRoundHalvesToEven) {
  EXPECT_EQ(metres_to_mm(-0.125f), -125);
  EXPECT_EQ(metres_to_mm(0.0625f), 62);    // exactly 62.5
  EXPECT_EQ(metres_to_mm(-0.1875f), -188);  // exactly -187.5
  EXPECT_EQ(metres_to_mm(12.3456f), 12346);
}

TEST(UdpPackets, OtherKinds) {
  {
    // A beacon packet has 0xFF where other kinds put the address; the beacon's own address, 7,
    // stands at byte 6 after a byte of 1.
    const auto b = encode(udp_stream_item{7, beacon_position_item{1500, -2500, 300, kPosMillimetres}});
    expect_frame(b, 0x47, 0x0012, 15);
    const byte_view v(b.data(), b.size());
    EXPECT_EQ(v.u8(0), 0xFF);
    EXPECT_EQ(v.u8(5), 1);
    EXPECT_EQ(v.u8(6), 7);
    EXPECT_EQ(v.i32(7), 1500);
    EXPECT_EQ(v.i32(11), -2500);
    EXPECT_EQ(v.i32(15), 300);
  }
  {
    // Without kPosMillimetres the three coordinates shrink to 16 bits, which takes 6 bytes off the
    // data, from 15 to 9. Here too the division truncates toward zero: -2509 mm gives -250.
    const auto b = encode(udp_stream_item{7, beacon_position_item{1509, -2509, 300, 0}});
    expect_frame(b, 0x47, 0x0002, 9);
    const byte_view v(b.data(), b.size());
    EXPECT_EQ(v.i16(7), 150);
    EXPECT_EQ(v.i16(9), -250);
  }
  {
    // A sample with raw set selects codes 0x0003 and 0x0083. The real-time form is 4 bytes longer,
    // 36 against 32, because its stamp has 8 bytes instead of 4.
    imu_sample s;
    s.address = 4;
    s.raw = 1;
    s.accel_x = 0x12345;  // the low 16 bits travel
    s.compass_z = -3;
    const auto rt = encode(udp_stream_item{4, imu_item{0xAABBCCDDEEull, 1, s}});
    expect_frame(rt, 0x47, 0x0083, 36);
    const byte_view v(rt.data(), rt.size());
    EXPECT_EQ(v.i16(5), 0x2345);
    EXPECT_EQ(v.i16(21), -3);
    EXPECT_EQ(v.u8(23), 4);
    EXPECT_EQ(v.u64(29), 0xAABBCCDDEEull);
    expect_frame(encode(udp_stream_item{4, imu_item{1, 0, s}}), 0x47, 0x0003, 32);
  }
  {
    // raw keeps its default here, which selects codes 0x0005 and 0x0085. The position travels in
    // 32 bits, so -100000 survives, while the quaternion and acceleration are read back as 16-bit
    // words.
    imu_sample s;
    s.address = 4;
    s.pos_x = -100000;
    s.quat_w = 16384;
    s.acc_z = -2;
    const auto b = encode(udp_stream_item{4, imu_item{77, 0, s}});
    expect_frame(b, 0x47, 0x0005, 42);
    const byte_view v(b.data(), b.size());
    EXPECT_EQ(v.i32(5), -100000);
    EXPECT_EQ(v.i16(17), 16384);
    EXPECT_EQ(v.i16(35), -2);
    EXPECT_EQ(v.u8(37), 4);
    EXPECT_EQ(v.u32(39), 77u);
    expect_frame(encode(udp_stream_item{4, imu_item{77, 1, s}}), 0x47, 0x0085, 46);
  }
  {
    // Each slot takes 6 bytes from byte 6 on, whether filled or not, so slot 2 starts at 6 + 2 * 6
    // = 18. A reader can therefore find a slot by its index.
    raw_distances_sample d;
    d.rovik = 12;
    d.beacons[0] = {3, 4500};
    d.beacons[2] = {5, 70000};  // an empty slot stands between
    const auto b = encode(udp_stream_item{12, d});
    expect_frame(b, 0x47, 0x0004, 32);
    const byte_view v(b.data(), b.size());
    EXPECT_EQ(v.u8(5), 12);
    EXPECT_EQ(v.u8(6), 3);
    EXPECT_EQ(v.u32(7), 4500u);
    EXPECT_EQ(v.u8(12), 0);
    EXPECT_EQ(v.u8(18), 5);
    EXPECT_EQ(v.u32(19), 70000u);
  }
  {
    const auto b = encode(udp_stream_item{3, telemetry_sample{3, 3712, -71}});
    expect_frame(b, 0x47, 0x0006, 16);
    const byte_view v(b.data(), b.size());
    EXPECT_EQ(v.u16(5), 3712);
    EXPECT_EQ(v.i8(7), -71);
  }
  {
    const auto b = encode(udp_stream_item{6, uint16_t(quality_word(6, 0x85))});
    expect_frame(b, 0x47, 0x0007, 16);
    EXPECT_EQ(b[5], 6);
    EXPECT_EQ(b[6], 0x05) << "the quality travels in 7 bits";
  }
}

// The data length counts the 8 stamp bytes as well: 3 bytes of data give 11, and an item without
// data still gives a valid packet of length 8.
TEST(UdpPackets, UserPayloadCarriesStampThenData) {
  user_payload_item u;
  u.stamp = {1, 2, 3, 4, 5, 6, 7, 8};
  u.length = 3;
  u.data[0] = 0xA1, u.data[1] = 0xA2, u.data[2] = 0xA3;
  const auto b = encode(udp_stream_item{21, u});
  expect_frame(b, 0x4A, 0x0280, 11);
  EXPECT_EQ(b[0], 21);
  EXPECT_EQ(std::vector<uint8_t>(b.begin() + 5, b.begin() + 16),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6, 7, 8, 0xA1, 0xA2, 0xA3}));

  user_payload_item empty;
  expect_frame(encode(udp_stream_item{21, empty}), 0x4A, 0x0280, 8);
}

// A millimetre position needs 22 + 7 = 29 bytes. With only 20 the encoder must return 0 rather
// than a cut packet.
TEST(UdpPackets, TooSmallBufferGivesNothing) {
  std::array<uint8_t, 20> small{};
  rovik_position_item p;
  p.flags = kPosMillimetres;
  EXPECT_EQ(encode_rovik_position(small, 1, p), 0u);
}

}  // namespace
