// The simulator streams the devices it lists: the mobile beacons move, the beacons stand;
// a network without listed devices keeps the built-in cast that the library's tests use.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tools/devsim/sim_network.h"
#include "tools/devsim/stream_source.h"
#include "wire/crc16.h"

using namespace devsim;

namespace {

constexpr size_t kPayload = 5;  // 0xFF, kind, type code (2), length byte

identity of_type(uint8_t type) {
  identity id;
  id.type_code = type;
  return id;
}

// The addresses a beacons packet lists, in order.
std::vector<uint8_t> listed_beacons(const std::vector<uint8_t>& packet) {
  std::vector<uint8_t> out;
  for (size_t k = 0; k < packet[kPayload]; ++k) out.push_back(packet[kPayload + 1 + 8 * k]);
  return out;
}

}  // namespace

TEST(stream_cast, the_listed_devices_are_the_ones_streamed) {
  struct cast_case {
    const char* name;
    std::vector<std::pair<uint8_t, uint8_t>> devices;  // address, type
    uint8_t moving;                                    // in the positions and telemetry
    uint8_t pair;                                      // in the extended positions
    std::vector<uint8_t> standing;                     // in the beacons packet
  };
  const cast_case cases[] = {
      {"a mobile beacon and a beacon", {{3, 23}, {7, 22}}, 3, 3, {7}},
      {"two mobiles and beacons", {{2, 30}, {5, 47}, {6, 23}, {9, 30}}, 5, 6, {2, 9}},
      {"beacons only: the first device", {{4, 30}, {8, 22}}, 4, 4, {4, 8}},
      {"nothing listed: the built-in cast", {}, 10, 11, {1, 2, 3, 4}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    sim_network net;
    for (const auto& [address, type] : c.devices) net.add_device(address, of_type(type));
    stream_source source(all_stream_kinds(), cast_of(net));

    const auto positions = source.next(stream_kind::positions);
    EXPECT_EQ(positions[kPayload + 11], c.moving);
    const auto telemetry = source.next(stream_kind::telemetry);
    EXPECT_EQ(telemetry[kPayload + 3], c.moving);
    // The system period, in 10 µs units, is that of the positions: 8 a second.
    EXPECT_EQ(telemetry[kPayload + 4] | telemetry[kPayload + 5] << 8, 12500);
    const auto extended = source.next(stream_kind::positions_ext);
    EXPECT_EQ(extended[kPayload + 17], c.pair);
    EXPECT_EQ(listed_beacons(source.next(stream_kind::beacons)), c.standing);
    // The distances name the mobile and each standing beacon.
    const auto distances = source.next(stream_kind::distances);
    EXPECT_EQ(distances[kPayload], c.moving);
    EXPECT_EQ(distances[4], 1 + 6 * c.standing.size() + 7);
  }
}

// A full network's beacon list does not fit one packet: it goes as packets of 16 beacons at
// most in turn, spread over the list's period, each whole (its length byte its payload's, its
// CRC right), naming every beacon once, in order, each at a place of its own; the distances
// keep to a length a byte can give.
TEST(stream_cast, a_large_networks_beacon_list_goes_as_whole_packets_of_sixteen) {
  struct size_case {
    int beacons;
    size_t packets;
  };
  const size_case cases[] = {{8, 1}, {16, 1}, {17, 2}, {40, 3}, {249, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beacons);
    sim_network net;
    net.add_device(254, of_type(23));  // the mobile beacon
    for (int a = 1; a <= c.beacons; ++a) net.add_device(uint8_t(a), of_type(22));
    stream_source source(all_stream_kinds(), cast_of(net));

    ASSERT_EQ(source.beacon_packets(), c.packets);
    const uint32_t gap = source.gap_ms(stream_kind::beacons);
    EXPECT_LE(gap * c.packets, stream_source::period_ms(stream_kind::beacons));
    EXPECT_GT(gap * c.packets, stream_source::period_ms(stream_kind::beacons) - c.packets);
    std::vector<uint8_t> round;
    for (size_t k = 0; k < c.packets; ++k) {
      const std::vector<uint8_t> packet = source.next(stream_kind::beacons);
      round.insert(round.end(), packet.begin(), packet.end());
    }
    std::vector<uint8_t> named;
    std::vector<std::vector<uint8_t>> places;
    size_t packets = 0;
    for (size_t at = 0; at < round.size(); ++packets) {
      ASSERT_GE(round.size() - at, kPayload + 2);
      ASSERT_EQ(round[at], 0xFF);
      ASSERT_EQ(round[at + 2] | round[at + 3] << 8, 0x0002);
      const size_t count = round[at + kPayload];
      ASSERT_LE(count, 16u);
      const size_t length = round[at + 4];
      ASSERT_EQ(length, 1 + 8 * count);
      ASSERT_LE(at + kPayload + length + 2, round.size());
      const uint16_t crc = tessaro::crc16(round.data() + at, kPayload + length);
      EXPECT_EQ(round[at + kPayload + length], crc & 0xFF);
      EXPECT_EQ(round[at + kPayload + length + 1], crc >> 8);
      for (size_t k = 0; k < count; ++k) {
        const uint8_t* b = round.data() + at + kPayload + 1 + 8 * k;
        named.push_back(b[0]);
        places.emplace_back(b + 1, b + 7);
      }
      at += kPayload + length + 2;
    }
    EXPECT_EQ(packets, c.packets);
    ASSERT_EQ(named.size(), size_t(c.beacons));
    for (int a = 1; a <= c.beacons; ++a) EXPECT_EQ(named[size_t(a - 1)], a);
    std::sort(places.begin(), places.end());
    EXPECT_EQ(std::adjacent_find(places.begin(), places.end()), places.end()) << "two beacons share a place";

    const auto distances = source.next(stream_kind::distances);
    EXPECT_EQ(distances[4], 1 + 6 * std::min(c.beacons, 8) + 7);
  }
}

// The map a site's modem holds: submaps 1, 2, ... of four beacons each, in the order listed,
// their existence bits set in the masks block and no others, each beacon a member once, and
// its location block in its submap where the stream's beacon list places it.
TEST(stream_cast, a_mapped_networks_beacons_are_members_of_submaps_of_four_where_the_stream_places_them) {
  constexpr uint16_t kMasks = 0x5001, kSubmapBase = 0x6000, kLocation = 0x5003;
  const int cases[] = {1, 4, 5, 40, 249};
  for (const int beacons : cases) {
    SCOPED_TRACE(beacons);
    sim_network net;
    net.add_device(254, of_type(23));  // the mobile beacon: no member
    for (int a = 1; a <= beacons; ++a) net.add_device(uint8_t(a), of_type(22));
    const stream_cast cast = cast_of(net);
    lay_beacon_submaps(net, cast);

    const int submaps = (beacons + 3) / 4;
    const std::vector<uint8_t> masks = net.modem().read(kMasks, 0, 1, 128);
    for (int n = 0; n < 256; ++n)
      EXPECT_EQ((masks[32 + n / 8] >> (n % 8)) & 1, n >= 1 && n <= submaps ? 1 : 0) << "submap " << n;

    // Where the stream's beacon list puts each beacon, in centimetres.
    stream_source source(all_stream_kinds(), cast);
    std::vector<std::vector<int16_t>> placed(256);
    for (size_t k = 0; k < source.beacon_packets(); ++k) {
      const std::vector<uint8_t> packet = source.next(stream_kind::beacons);
      for (size_t i = 0; i < packet[kPayload]; ++i) {
        const uint8_t* b = packet.data() + kPayload + 1 + 8 * i;
        for (int axis = 0; axis < 3; ++axis) placed[b[0]].push_back(int16_t(b[1 + 2 * axis] | b[2 + 2 * axis] << 8));
      }
    }
    std::vector<int> member_of(256, 0);
    for (int n = 1; n <= submaps; ++n) {
      const std::vector<uint8_t> block = net.modem().read(uint16_t(kSubmapBase + n), 0, 1, 100);
      EXPECT_EQ(block[68] | block[69] << 8, 10000) << "submap " << n << " is level";
      for (int k = 0; k < 4; ++k) {
        const uint8_t address = block[3 + k];
        if (address == 0) {
          EXPECT_GT(4 * (n - 1) + k, beacons - 1) << "an empty member slot before the last submap";
          continue;
        }
        EXPECT_EQ(address, 4 * (n - 1) + k + 1);
        EXPECT_EQ(member_of[address]++, 0) << "beacon " << int(address) << " twice";
        const std::vector<uint8_t> at = net.device(address)->read(kLocation, 0, uint8_t(n), 32);
        EXPECT_EQ(at[12], n);
        ASSERT_EQ(placed[address].size(), 3u) << "beacon " << int(address) << " not streamed";
        for (int axis = 0; axis < 3; ++axis) {
          const int32_t device_mm = int32_t(at[4 * axis] | at[4 * axis + 1] << 8 | at[4 * axis + 2] << 16 |
                                            uint32_t(at[4 * axis + 3]) << 24);
          const int32_t member_mm = int32_t(at[13 + 4 * axis] | at[14 + 4 * axis] << 8 | at[15 + 4 * axis] << 16 |
                                            uint32_t(at[16 + 4 * axis]) << 24);
          EXPECT_EQ(device_mm / 10, placed[address][size_t(axis)]) << "beacon " << int(address) << " axis " << axis;
          EXPECT_EQ(member_mm, device_mm);
        }
      }
    }
    for (int a = 1; a <= beacons; ++a) EXPECT_EQ(member_of[size_t(a)], 1) << "beacon " << a;
    EXPECT_EQ(member_of[254], 0);
  }
}
