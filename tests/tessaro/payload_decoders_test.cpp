// Decoders of the kubrel robot's payloads and of captured radio packets.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "tessaro.h"
#include "tessaro/requests/payload_decoders.h"

using namespace tessaro;

namespace {

// A ring entry of the given payload type, with the bytes set as given.
std::vector<uint8_t> entry(uint16_t type, std::initializer_list<std::pair<size_t, uint8_t>> set = {}) {
  // Bytes not named in set stay zero. The pairs go in last, through at(), so an offset past byte
  // 128 throws instead of writing outside the entry.
  std::vector<uint8_t> e(129, 0);
  e[0] = 12;
  // The type is stored low byte first: 0x3102 becomes 0x02 at byte 2 and 0x31 at byte 3.
  e[2] = uint8_t(type), e[3] = uint8_t(type >> 8);
  for (const auto& [at, v] : set) e.at(at) = v;
  return e;
}

// Gives a record in which each byte holds b, so a byte the decoder leaves alone can be told from
// one it sets to zero. memset requires T to be a plain record without constructors or pointers to
// keep.
template <typename T>
T filled(uint8_t b) {
  T r;
  std::memset(&r, b, sizeof(r));
  return r;
}

// Compares raw bytes rather than fields, so a stray write to a reserved byte counts as a
// difference too.
template <typename T>
bool same(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof(T)) == 0;
}

// A packet in a heap block of exactly its length, so that a read behind it is caught.
std::unique_ptr<uint8_t[]> packet(std::initializer_list<std::pair<size_t, uint8_t>> set, size_t length) {
  auto p = std::make_unique<uint8_t[]>(length);
  // The background counts up from 0x40, so a copy taken from the wrong offset shows. It wraps at
  // 256: p[192] is 0, while p[254] is 0x3E and still differs from the zero expected behind a full
  // packet.
  for (size_t i = 0; i < length; ++i) p[i] = uint8_t(0x40 + i);
  // Unlike entry(), this index is unchecked: each offset must be below length.
  for (const auto& [at, v] : set) p[at] = v;
  return p;
}

}  // namespace

TEST(kubrel_decoders, the_main_payload_gives_telemetry_lidars_and_location) {
  // Lidar entries are two bytes each from byte 4, so entry 11 sits at 4 + 2 * 11 = 26. Bytes 0x23,
  // 0x51 form the word 0x5123: the low 12 bits give distance 0x123, the top 4 give status 5. Bytes
  // 44 and 45 form 0xFF9C = -100, which times 10 is x = -1000.
  const auto e = entry(kKubrelMain, {{4, 0x23}, {5, 0x51}, {26, 0xFF}, {27, 0xFF}, {30, 37}, {31, 0x0C}, {32, 0xFE},
                                     {34, 0xF6}, {35, 0x05}, {36, 0x34}, {37, 0x12}, {38, 0x78}, {39, 0x56},
                                     {44, 0x9C}, {45, 0xFF}, {47, 0x2C}, {48, 0x01}});
  EXPECT_EQ(payload_type_code(e.data()), kKubrelMain);

  // Starting from 0xCC makes the zero checks on the reserved bytes meaningful: they pass only if
  // the decoder clears them.
  auto t = filled<kubrel_telemetry>(0xCC);
  ASSERT_TRUE(kubrel_telemetry_decode(e.data(), &t));
  EXPECT_EQ(+t.value30, 3700);
  EXPECT_EQ(+t.value31, -5000);  // word 0xFE0C = -500, times 10
  EXPECT_EQ(+t.value34, -10);
  EXPECT_EQ(+t.value35, 5);
  EXPECT_EQ(+t.word36, 0x1234);
  EXPECT_EQ(+t.word38, 0x5678);
  for (uint8_t b : t.reserved) EXPECT_EQ(b, 0);

  auto l = filled<kubrel_lidars>(0xCC);
  ASSERT_TRUE(kubrel_lidars_decode(e.data(), &l));
  EXPECT_EQ(+l.entries[0].distance, 0x123);
  EXPECT_EQ(+l.entries[0].status, 5);
  EXPECT_EQ(+l.entries[0].zero, 0);
  EXPECT_EQ(+l.entries[11].distance, 0xFFF);
  EXPECT_EQ(+l.entries[11].status, 15);
  for (uint8_t b : l.reserved) EXPECT_EQ(b, 0);

  auto loc = filled<kubrel_location>(0xCC);
  EXPECT_EQ(kubrel_location_decode(e.data(), &loc), 1);
  EXPECT_EQ(+loc.x, -1000);
  EXPECT_EQ(+loc.y, 3000);
  EXPECT_EQ(+loc.z, 0);
  EXPECT_EQ(+loc.extra, 0xCCCC);  // only the second payload carries it
  EXPECT_EQ(kubrel_location_extra_decode(e.data(), &loc), 0);
  EXPECT_EQ(+loc.extra, 0xCCCC);

  // Here the coordinates sit at other offsets than in the main payload: bytes 27 and 28 hold 10,
  // giving x = 100, and bytes 29 and 30 hold 0xFFF6 = -10, giving y = -100. The result code tells
  // the sources apart: 1 for the main payload, 3 for this one.
  const auto extra = entry(kKubrelExtra, {{24, 0x0D}, {25, 0xF0}, {27, 0x0A}, {29, 0xF6}, {30, 0xFF}});
  EXPECT_EQ(kubrel_location_extra_decode(extra.data(), &loc), 2);
  EXPECT_EQ(+loc.extra, 0xF00D);
  EXPECT_EQ(+loc.x, -1000);  // the extra decoder writes its word alone
  EXPECT_EQ(kubrel_location_decode(extra.data(), &loc), 3);
  EXPECT_EQ(+loc.x, 100);
  EXPECT_EQ(+loc.y, -100);
  EXPECT_FALSE(kubrel_telemetry_decode(extra.data(), &t));
}

TEST(kubrel_decoders, another_payload_type_leaves_every_record_unchanged) {
  // Bytes 30 and 44 are nonzero at places the main payload uses, so a decoder that skipped the
  // type check would leave visible values.
  const auto e = entry(0x3102, {{30, 99}, {44, 1}});
  auto t = filled<kubrel_telemetry>(0xAB);
  auto l = filled<kubrel_lidars>(0xAB);
  auto loc = filled<kubrel_location>(0xAB);
  EXPECT_FALSE(kubrel_telemetry_decode(e.data(), &t));
  EXPECT_FALSE(kubrel_lidars_decode(e.data(), &l));
  EXPECT_EQ(kubrel_location_decode(e.data(), &loc), 0);
  EXPECT_EQ(kubrel_location_extra_decode(e.data(), &loc), 0);
  EXPECT_TRUE(same(t, filled<kubrel_telemetry>(0xAB)));
  EXPECT_TRUE(same(l, filled<kubrel_lidars>(0xAB)));
  EXPECT_TRUE(same(loc, filled<kubrel_location>(0xAB)));
}

TEST(radio_packet_decoder, classifies_by_the_kind_letter_and_fills_that_kind_s_record) {
  // Decoding writes into this one shared instance, so what an earlier packet left stays there
  // until something overwrites it.
  auto& records = radio_packet_records_instance();
  struct packet_case {
    const char* what;
    std::initializer_list<std::pair<size_t, uint8_t>> set;
    size_t length;
    uint8_t kind;
  };
  // The kind letter is byte 4, so a 4-byte packet ends just before it. For 'q' byte 5 decides as
  // well: 3 is decoded, 4 is not.
  const packet_case cases[] = {
      {"location", {{3, 17}, {4, 'q'}, {5, 0x03}}, 60, 1},
      {"location relayed on: not decoded", {{3, 17}, {4, 'q'}, {5, 0x04}}, 60, 0},
      {"telemetry", {{3, 18}, {4, 't'}, {6, 4}}, 40, 2},
      {"user payload", {{4, '['}}, 20, 3},
      {"anything else", {{4, 'x'}}, 20, 0},
      {"too short for a kind letter", {}, 4, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto p = packet(c.set, c.length);
    EXPECT_EQ(radio_packet_decode(p.get(), uint8_t(c.length)), c.kind);
  }
  auto p = packet({{3, 17}, {4, 'q'}, {5, 0x03}}, 60);
  radio_packet_decode(p.get(), 60);
  EXPECT_EQ(+records.location.address, 17);
  EXPECT_EQ(0, std::memcmp(records.location.data, p.get() + 5, 47));

  std::memset(&records.telemetry, 0xCC, sizeof(records.telemetry));
  p = packet({{3, 18}, {4, 't'}, {6, 0}}, 40);
  EXPECT_EQ(radio_packet_decode(p.get(), 40), 2);
  EXPECT_EQ(+records.telemetry.address, 18);
  EXPECT_EQ(+records.telemetry.length, 0);
  EXPECT_EQ(+records.telemetry.data[0], 0xCC);  // nothing else written

  // The count in byte 6 limits the copy: 4 bytes from offset 7 land in data[0] to data[3], and
  // data[4] keeps its 0xCC.
  p = packet({{3, 18}, {4, 't'}, {6, 4}}, 40);
  radio_packet_decode(p.get(), 40);
  EXPECT_EQ(+records.telemetry.length, 4);
  EXPECT_EQ(0, std::memcmp(records.telemetry.data, p.get() + 7, 4));
  EXPECT_EQ(+records.telemetry.data[4], 0xCC);
}

TEST(radio_packet_decoder, never_reads_behind_the_packet) {
  // Lengths and counts that point past the packet: the bytes they would take from behind
  // it come out as 0 (and under the sanitizers any read behind the block is caught).
  auto& records = radio_packet_records_instance();
  // The recorded length is that of the whole packet, 10, though only 5 bytes follow the letter;
  // data[5] to data[9] are therefore zeros.
  auto payload = packet({{4, '['}}, 10);
  EXPECT_EQ(radio_packet_decode(payload.get(), 10), 3);
  EXPECT_EQ(+records.user_payload.length, 10);
  EXPECT_EQ(0, std::memcmp(records.user_payload.data, payload.get() + 5, 5));
  for (size_t i = 5; i < 10; ++i) EXPECT_EQ(+records.user_payload.data[i], 0);

  // The claimed count of 250 is kept as the length, but only bytes 7 to 11 exist, so 5 are copied
  // and 245 come out as 0.
  auto telemetry = packet({{4, 't'}, {6, 250}}, 12);
  EXPECT_EQ(radio_packet_decode(telemetry.get(), 12), 2);
  EXPECT_EQ(+records.telemetry.length, 250);
  EXPECT_EQ(0, std::memcmp(records.telemetry.data, telemetry.get() + 7, 5));
  for (size_t i = 5; i < 250; ++i) EXPECT_EQ(+records.telemetry.data[i], 0);

  auto location = packet({{4, 'q'}, {5, 0}}, 8);
  EXPECT_EQ(radio_packet_decode(location.get(), 8), 1);
  EXPECT_EQ(+records.location.data[2], location.get()[7]);
  EXPECT_EQ(+records.location.data[3], 0);

  // 255 is the longest length the uint8_t parameter can carry. Data starts at byte 5, so the last
  // real byte, 254, lands in data[249].
  auto full = packet({{4, '['}}, 255);
  EXPECT_EQ(radio_packet_decode(full.get(), 255), 3);
  EXPECT_EQ(+records.user_payload.data[249], full.get()[254]);
  EXPECT_EQ(+records.user_payload.data[250], 0);
}
