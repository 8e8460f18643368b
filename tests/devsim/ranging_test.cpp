// The simulated modem's distances from a placed mobile beacon: the true distance to each
// placed beacon within reach, at most eight, in both register forms, announced as new in
// the position packs; without a mobile beacon the registers answer what was stored.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tessaro/transport/frame.h"
#include "tools/devsim/map_registers.h"
#include "tools/devsim/sim_network.h"
#include "wire/bytes.h"
#include "wire/registers.h"

using namespace devsim;

namespace {

namespace proto = tessaro::protocol;

std::vector<uint8_t> read_at_modem(sim_network& net, uint16_t reg, uint8_t length) {
  uint8_t data[256] = {};
  uint8_t frame[tessaro::kFrameBufferSize];
  const auto t = tessaro::request_template::read(reg, length, 1);
  const size_t n = tessaro::build_request_frame(255, t, data, false, frame);
  const auto out = net.handle(frame, n);
  if (out.size() != 1 || out[0].bytes.size() < 5 || out[0].bytes[1] != 0x03) return {};
  const auto& a = out[0].bytes;
  return {a.begin() + 3, a.begin() + 3 + a[2]};
}

struct entry {
  int rx, tx, mm;
  bool operator==(const entry&) const = default;
};

std::vector<entry> entries_of(const std::vector<uint8_t>& a, size_t size, size_t at) {
  std::vector<entry> out;
  for (size_t k = 0; k < 8 && size * k + size <= a.size(); ++k) {
    const uint8_t* e = a.data() + size * k;
    if (e[0] == 0 && e[1] == 0) continue;
    out.push_back({e[0], e[1], tessaro::load_le<uint16_t>(e + at)});
  }
  return out;
}

}  // namespace

TEST(ranging, a_placed_mobile_beacon_measures_the_beacons_within_reach) {
  sim_network net;
  map_registers& map = *net.behaviour<map_registers>();
  constexpr uint8_t kNewDistances = 0x08;
  EXPECT_EQ(read_at_modem(net, proto::kRegCoordinatesPack, 100).at(96) & kNewDistances, 0);

  // Ten beacons on a line 1 m apart, the mobile beacon 2 m above the first.
  for (uint8_t a = 10; a < 20; ++a) map.place_beacon(a, {double(a - 10), 0, 0});
  map.place_mobile(4, {0, 0, 2});
  std::vector<entry> expected;
  for (int a = 10; a < 18; ++a) expected.push_back({4, a, int(std::lround(std::hypot(a - 10, 2.0) * 1000))});
  EXPECT_EQ(entries_of(read_at_modem(net, proto::kRegLastRanges, 40), 4, 2), expected) << "the first eight";
  EXPECT_EQ(entries_of(read_at_modem(net, proto::kRegLastRangesChannels, 56), 6, 3), expected) << "with channels";
  EXPECT_NE(read_at_modem(net, proto::kRegCoordinatesPack, 100).at(96) & kNewDistances, 0);

  // Out of reach: farther than 4 m.
  map.set_ranging_reach(4.0);
  expected.resize(4);
  EXPECT_EQ(entries_of(read_at_modem(net, proto::kRegLastRanges, 40), 4, 2), expected);

  // Moved: the distances follow.
  map.place_mobile(4, {9, 0, 1});
  EXPECT_EQ(entries_of(read_at_modem(net, proto::kRegLastRanges, 40), 4, 2),
            (std::vector<entry>{{4, 16, 3162}, {4, 17, 2236}, {4, 18, 1414}, {4, 19, 1000}}));

  map.clear_ranging();
  EXPECT_EQ(read_at_modem(net, proto::kRegCoordinatesPack, 100).at(96) & kNewDistances, 0);
  EXPECT_TRUE(entries_of(read_at_modem(net, proto::kRegLastRanges, 40), 4, 2).empty());
}

// The modem's position packs carry its listed mobile beacons where they walk (the stream's
// circle), in every pack form, once the network is told to; a stationary beacon gets no
// record, and a pack asked of a device, or with the switch off, stays as stored.
TEST(ranging, the_position_packs_carry_the_mobile_beacons_where_they_walk) {
  sim_network net;
  map_registers& map = *net.behaviour<map_registers>();
  identity mobile;
  mobile.type_code = 23;
  identity beacon;
  beacon.type_code = 22;
  net.add_device(7, mobile);
  net.add_device(3, beacon);
  EXPECT_EQ(read_at_modem(net, proto::kRegCoordinatesPack, 100).at(0), 0) << "off: as stored";

  map.set_pack_positions(true);
  struct form {
    uint16_t reg;
    uint8_t length;
  };
  for (const form& f : {form{proto::kRegCoordinatesPack, 100}, form{proto::kRegCoordinatesPackChannels, 112},
                        form{proto::kRegCoordinatesPackWide, 136}}) {
    const std::vector<uint8_t> a = read_at_modem(net, f.reg, f.length);
    ASSERT_EQ(a.size(), f.length);
    EXPECT_EQ(a[0], 7) << f.reg;
    const double x = tessaro::load_le<int32_t>(a.data() + 1) / 1000.0, y = tessaro::load_le<int32_t>(a.data() + 5) / 1000.0;
    EXPECT_NEAR(std::hypot(x - 4, y - 3), 2.0, 0.002) << "on the walk's circle";
    EXPECT_EQ(tessaro::load_le<int32_t>(a.data() + 9), 1500);
    EXPECT_EQ(a[15] & 0x80, 0) << "a current position";
    const size_t entry = f.length == 100 ? 16 : f.length == 112 ? 18 : 22;
    EXPECT_EQ(a[entry], 0) << "one record only: the beacon stands";
  }
}
