// The super-map's two record streams: the byte layout a tarnex modem keeps, a full
// super-map written and read back to the same bytes, the size limits of a submap record,
// and streams spoiled on the way from the device, each refused with its reason.
#include "map/files/supermap_records.h"

#include <gtest/gtest.h>

#include "wire/crc16.h"

using namespace vz;

namespace {

// The CRC covers everything passed in, header included, and goes on the end low byte first.
std::vector<uint8_t> with_crc(std::vector<uint8_t> b) {
  const uint16_t crc = tessaro::crc16(b.data(), b.size());
  b.push_back(uint8_t(crc));
  b.push_back(uint8_t(crc >> 8));
  return b;
}

// A record of any type and payload, its length and CRC made right.
std::vector<uint8_t> record(uint16_t type, const std::vector<uint8_t>& payload) {
  // The length field counts the four header bytes and the payload but not the CRC. A two-byte
  // payload gives length 6 and 8 bytes in the stream.
  std::vector<uint8_t> b{uint8_t(type), uint8_t(type >> 8), uint8_t(payload.size() + 4),
                         uint8_t((payload.size() + 4) >> 8)};
  b.insert(b.end(), payload.begin(), payload.end());
  return with_crc(b);
}

std::vector<uint8_t> operator+(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Gives every field a value of its own, so swapped or dropped fields show up in a comparison.
// Heights and coordinates include negative and multi-byte numbers: member heights start at -1500
// and rise by 1000. Counts are not limited here, which lets the limit tests build submaps that
// must be refused.
tsupermap_submap full_submap(uint8_t number, uint8_t map, size_t members, size_t points) {
  tsupermap_submap s;
  s.number = number;
  s.map_number = map;
  s.byte2 = 0xA5;
  for (size_t i = 0; i < members; ++i) s.members.push_back({uint8_t(10 + i), int32_t(-1500 + 1000 * int(i))});
  s.starting_beacons = {10, 11, 0, 7};
  s.flags = 0x83;
  s.heights = {250, -3, 4, 5, 6, 32000};
  for (size_t i = 0; i < points; ++i) s.points.push_back({uint8_t(i), int32_t(i * 1000), -int32_t(i * 70000)});
  s.bytes_after_points = {0xEE, 0x11};
  s.max_distance = 35;
  s.height_2d_mm = 1850;
  s.temperature_flags = 0x30;
  s.temperature_interval = 12;
  s.temperature_source_submap = 4;
  return s;
}

}  // namespace

TEST(supermap_records, empty_streams_are_one_record_each) {
  tsupermap_filebytearray maps, modems;
  append_empty_maps_record(maps);
  append_empty_modems_record(modems);
  std::vector<uint8_t> zero22(22, 0), modem_payload(10, 0);
  // Offset 6 is the second byte of the four-byte field that carries aux, so the empty record holds
  // 100 * 256 = 25600 there.
  modem_payload[6] = 100;
  EXPECT_EQ(maps, record(0, zero22));
  EXPECT_EQ(maps.size(), 28u);
  EXPECT_EQ(modems, record(0, modem_payload));
  EXPECT_EQ(modems.size(), 16u);
  // Both read as streams that hold nothing.
  std::vector<maps_stream_record> m{tsupermap_map_record{}};
  // Both vectors start with one entry, so ending empty proves that a successful parse replaces the
  // old contents instead of adding to them.
  std::vector<tsupermap_modem_record> d{tsupermap_modem_record{}};
  std::string error;
  EXPECT_TRUE(parse_maps_stream(maps.data(), maps.size(), m, error)) << error;
  EXPECT_TRUE(parse_modems_stream(modems.data(), modems.size(), d, error)) << error;
  EXPECT_TRUE(m.empty());
  EXPECT_TRUE(d.empty());
}

// The layouts pinned byte by byte: a reader or writer that shifts a field fails here.
TEST(supermap_records, record_layouts) {
  tsupermap_filebytearray s;
  append_modem_record(s, {3, 0x0A1B2C, 10000, true});
  // Numbers go low byte first: 0x0A1B2C becomes 2C 1B 0A 00 and 10000, which is 0x2710, becomes 10
  // 27 00 00.
  EXPECT_EQ(s, record(17, {3, 0x2C, 0x1B, 0x0A, 0, 0x10, 0x27, 0, 0, 1}));
  s.clear();
  append_map_record(s, {7, 0x42});
  EXPECT_EQ(s, record(5, {7, 0x42}));
  s.clear();
  append_beacon_record(s, {9, 1000, -2, 3, 4, 1, 74, {1, 2, 3, 4}});
  // Coordinates are signed 32-bit values in two's complement, so -2 is FE FF FF FF.
  EXPECT_EQ(s, record(3, {9, 0xE8, 3, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 3, 0, 0, 0, 4, 0, 0, 0, 1, 74, 1, 2, 3, 4}));
  s.clear();
  tsupermap_submap sm;
  sm.number = 2;
  sm.map_number = 1;
  sm.members = {{5, 2000}};
  sm.starting_beacons = {5, 0, 0, 0};
  sm.flags = 2;
  sm.heights = {300, 0, 0, 0, 0, 0};
  sm.points = {{0, 1, -1}};
  sm.max_distance = 30;
  sm.height_2d_mm = 1500;
  sm.temperature_flags = 0x10;
  sm.temperature_interval = 5;
  sm.temperature_source_submap = 9;
  std::string error;
  ASSERT_TRUE(append_submap_record(s, sm, error)) << error;
  // Members take five bytes each, a number and a 32-bit height: 2000 is D0 07 00 00. The six
  // heights take two bytes each, and a one-byte point count stands before the nine-byte points.
  EXPECT_EQ(s, record(4, {2, 1, 0, 1, 5, 0xD0, 7, 0, 0, 5, 0, 0, 0, 2, 0x2C, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                          1, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 30, 0xDC, 5, 0, 0, 0x10, 5, 9}));
  // The fixed part is 36 bytes, made of the 4-byte header and 32 bytes of payload. One member adds
  // 5, one point 9 and the CRC 2, which gives 52.
  EXPECT_EQ(s.size(), 36u + 5 + 9 + 2);
}

TEST(supermap_records, a_full_stream_reads_back_to_the_same_records_and_bytes) {
  // Submaps with some, none and the largest tested number of points stand between other records,
  // so a wrong length in one would throw off the reading of those after it.
  const std::vector<maps_stream_record> written{
      tsupermap_map_record{0, 1}, tsupermap_map_record{3, 0}, full_submap(1, 0, 4, 3), full_submap(7, 3, 0, 0),
      full_submap(2, 0, 2, 104), tsupermap_beacon{10, 1, 2, 3, 4, 0, 74, {9, 8, 7, 6}},
      tsupermap_beacon{11, -1, -2, -3, -4, 1, 0, {}}};
  tsupermap_filebytearray stream;
  std::string error;
  for (const auto& r : written) {
    if (const auto* m = std::get_if<tsupermap_map_record>(&r)) append_map_record(stream, *m);
    if (const auto* sm = std::get_if<tsupermap_submap>(&r)) {
      ASSERT_TRUE(append_submap_record(stream, *sm, error));
    }
    if (const auto* b = std::get_if<tsupermap_beacon>(&r)) append_beacon_record(stream, *b);
  }
  std::vector<maps_stream_record> read;
  ASSERT_TRUE(parse_maps_stream(stream.data(), stream.size(), read, error)) << error;
  ASSERT_EQ(read.size(), written.size());
  for (size_t i = 0; i < read.size(); ++i) {
    // The kinds must agree before the fields are compared, because std::get throws when the
    // variant holds another type.
    ASSERT_EQ(read[i].index(), written[i].index()) << i;
    if (const auto* m = std::get_if<tsupermap_map_record>(&read[i])) {
      EXPECT_EQ(m->number, std::get<tsupermap_map_record>(written[i]).number);
      EXPECT_EQ(m->tag, std::get<tsupermap_map_record>(written[i]).tag);
    }
    if (const auto* sm = std::get_if<tsupermap_submap>(&read[i])) {
      EXPECT_EQ(*sm, std::get<tsupermap_submap>(written[i]));
    }
    if (const auto* b = std::get_if<tsupermap_beacon>(&read[i])) {
      EXPECT_EQ(*b, std::get<tsupermap_beacon>(written[i]));
    }
  }
  // Modems: every field, the hidden flag from bit 0 only.
  tsupermap_filebytearray modems;
  // The largest three-byte CPU ID and an aux with its top bit set catch a reader that cuts off
  // bytes or treats the value as signed.
  append_modem_record(modems, {255, 0xFFFFFF, 0xDEADBEEF, false});
  append_modem_record(modems, {4, 0x000001, 0, true});
  std::vector<tsupermap_modem_record> m;
  ASSERT_TRUE(parse_modems_stream(modems.data(), modems.size(), m, error)) << error;
  ASSERT_EQ(m.size(), 2u);
  EXPECT_EQ(m[0].map, 255);
  EXPECT_EQ(m[0].cpu_id, 0xFFFFFFu);
  EXPECT_EQ(m[0].aux, 0xDEADBEEFu);
  EXPECT_FALSE(m[0].hidden);
  EXPECT_TRUE(m[1].hidden);
  EXPECT_EQ(m[1].map, 4);
}

// A record holds at most 999 bytes: with four members that is 104 service points.
TEST(supermap_records, a_submap_that_does_not_fit_a_record_is_not_written) {
  // Four members leave 999 - 36 - 20 = 943 bytes, and 943 / 9 rounds down to 104.
  EXPECT_EQ(max_submap_points(4), 104u);
  struct limit_case {
    size_t members, points;
    bool fits;
  } cases[] = {{4, 104, true}, {4, 105, false}, {0, 107, true}, {0, 108, false}, {5, 0, false}};
  // Without members 107 points fill the record exactly, 36 + 963 = 999, and one more is over. Five
  // members would need only 61 bytes, so that case is refused for the member count and not for
  // size.
  for (const limit_case& c : cases) {
    // The three bytes already in the stream show that a refused append leaves earlier data alone
    // and adds no partial record.
    tsupermap_filebytearray s{1, 2, 3};
    std::string error;
    EXPECT_EQ(append_submap_record(s, full_submap(9, 0, c.members, c.points), error), c.fits)
        << c.members << " members, " << c.points << " points";
    if (c.fits) {
      // The 999-byte limit applies to the length field, so the two CRC bytes come on top of it.
      EXPECT_LE(s.size() - 3, kSupermapMaxRecord + 2);
    } else {
      EXPECT_EQ(s, (tsupermap_filebytearray{1, 2, 3}));  // nothing appended
      EXPECT_NE(error.find("submap 9"), std::string::npos) << error;
    }
  }
}

TEST(supermap_records, spoiled_streams_are_refused_with_their_reason) {
  const std::vector<uint8_t> good_map = record(5, {1, 0});
  std::vector<uint8_t> bad_crc = good_map;
  // Byte 4 is the first payload byte. Changing it while the stored CRC stays the same leaves the
  // header valid, so only the CRC check can refuse the record.
  bad_crc[4] ^= 0x40;
  // A submap whose counts say more than its length holds: one member, 2 points, 36 + 5 bytes.
  std::vector<uint8_t> submap_payload(32 + 5, 0);
  submap_payload[3] = 1;
  // The index steps over the first four bytes, one member, the starting beacons, the flags and the
  // heights to reach the point count. Two points would need 36 + 5 + 18 = 59 bytes, but the length
  // says 41.
  submap_payload[4 + 5 + 4 + 1 + 12] = 2;
  // The payload has room for all five members, so the size agrees with the count and only the
  // limit of four can refuse it.
  std::vector<uint8_t> five_members(32 + 25, 0);
  five_members[3] = 5;
  std::vector<uint8_t> members_past_end(36, 0);  // L 40: four members need 56
  members_past_end[3] = 4;
  // Each stream is built to break one rule, with a correct CRC where the check under test comes
  // after it. The over-long record has 1002 bytes behind its header, more than its length of 1000
  // asks for, so it cannot be refused as cut short.
  struct bad_case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* reason;
  } cases[] = {
      {"three bytes", {5, 0, 6}, "ends inside a record header"},
      {"cut record", std::vector<uint8_t>(good_map.begin(), good_map.end() - 1), "ends inside a record of 6 bytes"},
      {"good then cut", good_map + std::vector<uint8_t>(good_map.begin(), good_map.end() - 2), "record at byte 8"},
      {"wrong CRC", bad_crc, "CRC does not match"},
      {"length below header", with_crc({5, 0, 3, 0, 1}), "length 3 is impossible"},
      {"length over 999", std::vector<uint8_t>{5, 0, 0xE8, 0x03} + std::vector<uint8_t>(1002, 0), "length 1000"},
      {"map record too long", record(5, {1, 0, 0}), "has length 7, not 6"},
      {"beacon record short", record(3, std::vector<uint8_t>(22, 0)), "has length 26, not 27"},
      {"submap counts past length", record(4, submap_payload), "needs 59 bytes, the record has 41"},
      {"five members", record(4, five_members), "claims 5 members"},
      {"members past the record", record(4, members_past_end), "members run past the record"},
      {"submap shorter than its fixed part", record(4, std::vector<uint8_t>(8, 0)), "12 bytes is too short"},
  };
  for (const bad_case& c : cases) {
    // The entry put in beforehand must survive, which means a parser may hand over its results
    // only after the whole stream has passed.
    std::vector<maps_stream_record> out{tsupermap_map_record{42, 0}};
    std::string error;
    EXPECT_FALSE(parse_maps_stream(c.bytes.data(), c.bytes.size(), out, error)) << c.name;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    ASSERT_EQ(out.size(), 1u) << c.name;  // what the caller had stays
  }
  // The modems stream: a modem record of the wrong length, and a cut stream.
  std::vector<tsupermap_modem_record> m{{1, 2, 3, false}};
  std::string error;
  const auto short_modem = record(17, std::vector<uint8_t>(9, 0));
  EXPECT_FALSE(parse_modems_stream(short_modem.data(), short_modem.size(), m, error));
  EXPECT_NE(error.find("has length 13, not 14"), std::string::npos) << error;
  const auto cut = record(17, std::vector<uint8_t>(10, 0));
  // Leaving out the last byte cuts the CRC in half, so the header is whole but the record is not.
  EXPECT_FALSE(parse_modems_stream(cut.data(), cut.size() - 1, m, error));
  EXPECT_EQ(m.size(), 1u);
}

// Records of a type a stream does not know are passed over, CRC-checked all the same.
TEST(supermap_records, records_of_other_types_are_passed_over) {
  // The same stream goes to both parsers. Type 9 is skipped by both, type 5 counts only for the
  // maps and type 17 only for the modems, so each ends with one record.
  const auto stream = record(9, {1, 2, 3}) + record(5, {2, 7}) + record(17, std::vector<uint8_t>(10, 0));
  std::vector<maps_stream_record> out;
  std::string error;
  ASSERT_TRUE(parse_maps_stream(stream.data(), stream.size(), out, error)) << error;
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<tsupermap_map_record>(out[0]).number, 2);
  std::vector<tsupermap_modem_record> m;
  ASSERT_TRUE(parse_modems_stream(stream.data(), stream.size(), m, error)) << error;
  EXPECT_EQ(m.size(), 1u);
}

// The modem returns its files in whole blocks: zero bytes after the last record end the
// walk, while zero bytes followed by more data are still a spoiled stream.
TEST(supermap_records, a_zero_padded_tail_ends_the_records) {
  const auto maps = record(5, {2, 7}) + std::vector<uint8_t>(37, 0);
  std::vector<maps_stream_record> out;
  std::string error;
  ASSERT_TRUE(parse_maps_stream(maps.data(), maps.size(), out, error)) << error;
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(std::get<tsupermap_map_record>(out[0]).number, 2);
  // Two zeros are fewer than a header needs. The parser has to recognise padding before it
  // complains of a cut header, as it does for the three nonzero-led bytes in the refusal cases.
  const auto modems = record(17, std::vector<uint8_t>(10, 0)) + std::vector<uint8_t>(2, 0);
  std::vector<tsupermap_modem_record> m;
  ASSERT_TRUE(parse_modems_stream(modems.data(), modems.size(), m, error)) << error;
  EXPECT_EQ(m.size(), 1u);
  // Four zeros look like a header of type 0 and length 0. As a real record follows they are not
  // padding, and a length below 4 is refused.
  const auto gap = record(5, {2, 7}) + std::vector<uint8_t>(4, 0) + record(5, {3, 0});
  out.clear();
  EXPECT_FALSE(parse_maps_stream(gap.data(), gap.size(), out, error));
  EXPECT_NE(error.find("length 0 is impossible"), std::string::npos) << error;
}
