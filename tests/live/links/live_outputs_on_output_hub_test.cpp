// What the live data and the map items hand to the data outputs: what the UDP position
// server's book keeps, and what reaches the hub's UDP stream (received on loopback).
#include "live/links/live_outputs_on_output_hub.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstring>
#include <vector>

#include "base/settings/global_params.h"
#include "base/util/udp_socket.h"
#include "live/live_fixture.h"
#include "live/outputs/http_output.h"
#include "live/outputs/mqtt_output.h"
#include "live/outputs/udp_packets.h"
#include "live/outputs/udp_stream_output.h"
#include "wire/bytes.h"

namespace {

using namespace vz;
using namespace std::chrono_literals;

// The hub of slot 0 sending to a loopback socket; HTTP and MQTT are off by default.
struct outputs_feed_test : ::testing::Test {
  global_params settings;
  udp_stream_output udp;
  rest_output rest{settings};
  mqtt_output mqtt{settings};
  // Built from references to the members above it, so those have to be declared first; they also
  // outlive the hub, since members are destroyed in reverse order.
  output_hub hub{settings, udp, rest, mqtt};
  udp_socket rx;
  udp_server_book book;
  bool outputs_made = true;
  // The feed gets a way to look the hub up instead of the hub itself. The flag is read each time
  // the lambda runs, so a test can take the outputs away from a feed that is already built.
  live_outputs_on_output_hub feed{book, [this] { return outputs_made ? &hub : nullptr; }};

  void SetUp() override {
    // Port 0 lets the system pick a free port, so the stream can start only after the bind, when
    // the port number is known.
    ASSERT_TRUE(rx.bind("127.0.0.1", 0));
    udp.udp_stream_start(0, "127.0.0.1", rx.local_port(), true);
  }
  // Returns as soon as `count` packets are in, or with fewer once the limit has passed, so callers
  // check the size before they index. The deadline is looked at between receives, and packets
  // beyond `count` stay unread in the socket.
  std::vector<std::vector<uint8_t>> received(size_t count, std::chrono::milliseconds limit = 500ms) {
    std::vector<std::vector<uint8_t>> got;
    const auto until = std::chrono::steady_clock::now() + limit;
    std::array<uint8_t, 2048> buf{};
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      const long n = rx.receive(buf.data(), buf.size(), 50, nullptr);
      if (n > 0) got.emplace_back(buf.begin(), buf.begin() + n);
    }
    return got;
  }
};

rovik_output live_fix(int32_t address, double x, int32_t flags) {
  rovik_output p;
  p.address = address;
  p.x = x;
  p.y = 2;
  p.flags = flags;
  return p;
}

TEST_F(outputs_feed_test, the_book_keeps_the_last_position_with_coordinates) {
  outputs_made = false;  // the book answers before the outputs exist too
  feed.output_rovik_position(live_fix(7, 1.5, 1));
  // Bit 0 of the flags marks the fix as having no coordinates. Its x of 9.0 must not reach the
  // book, which still answers 1.5 from the fix before.
  feed.output_rovik_position(live_fix(7, 9.0, 1 | kPosFlagsBit0));  // no coordinates
  ASSERT_TRUE(book.position_of(7));
  EXPECT_FLOAT_EQ(book.position_of(7)->x, 1.5f) << "a fix without coordinates leaves the last one standing";

  struct map_case {
    uint32_t status;
    bool booked;
    position_flags flags;
  };
  // Status 4 only adds bit 7 to the flags and the position is booked. Statuses 2 and 6 share the
  // bit of value 2, which means no coordinates, so a mobile beacon's position is left out of the
  // book.
  const map_case cases[] = {
      {0, true, kPosMillimetres},
      {4, true, kPosMillimetres | kPosFlagsBit7},
      {2, false, 0},
      {6, false, 0},
  };
  // Every case gets an address of its own (20 to 23, and 120 to 123 for the stationary beacons),
  // so a position booked by an earlier case cannot answer for a later one.
  int address = 20;
  for (const map_case& c : cases) {
    SCOPED_TRACE(c.status);
    const float angle = 45.0f;
    uint32_t angle_bits = 0;
    // The angle travels as the bit pattern of a float inside a 32-bit integer. A plain conversion
    // would pass the number 45 instead of those bits, and the book would not give 45.0 back.
    std::memcpy(&angle_bits, &angle, sizeof angle);
    feed.map_rovik_position(address, 3, 4, 5, c.status, angle_bits);
    ASSERT_EQ(book.position_of(address).has_value(), c.booked);
    if (c.booked) {
      EXPECT_EQ(book.position_of(address)->flags, c.flags);
      EXPECT_FLOAT_EQ(book.position_of(address)->angle, 45.0f);
    }
    // A stationary beacon's position is kept whatever its status.
    feed.map_beacon_position(address + 100, 1, 1, 1, c.status);
    ASSERT_TRUE(book.position_of(address + 100));
    EXPECT_EQ(book.position_of(address + 100)->flags, map_position_flags(c.status));
    ++address;
  }
  EXPECT_EQ(map_position_flags(6), kPosMillimetres | kPosFlagsBit0 | kPosFlagsBit7);
}

TEST_F(outputs_feed_test, raw_distances_leave_with_the_first_four_named_beacons_in_order) {
  raw_distances r{};
  r.address = 9;
  r.count = 7;
  const uint8_t beacons[7] = {0, 11, 12, 0, 13, 14, 15};
  // The distance follows the index, so a wrong pairing shows. Indexes 0 and 3 name no beacon and
  // are skipped; 1, 2, 4 and 5 leave with 2000, 3000, 5000 and 6000, and the last two beacons no
  // longer fit in the four places.
  for (int i = 0; i < 7; ++i) r.distances[i] = {beacons[i], 1000 * (i + 1), 0};
  feed.output_raw_distances(r);
  const auto got = received(1);
  ASSERT_EQ(got.size(), 1u);
  ASSERT_EQ(tessaro::load_le<uint16_t>(&got[0][2]), kCodeRawDistances);
  const uint8_t* b = got[0].data();
  EXPECT_EQ(b[5], 9);
  const uint8_t expected[4] = {11, 12, 13, 14};
  const int32_t distances[4] = {2000, 3000, 5000, 6000};
  for (int i = 0; i < 4; ++i) {
    // An entry takes six bytes, with the beacon's address first and its distance in the next four.
    // For i = 2 the address is at byte 18 and the distance starts at byte 19.
    EXPECT_EQ(b[6 + 6 * i], expected[i]) << i;
    EXPECT_EQ(int32_t(tessaro::load_le<uint32_t>(b + 7 + 6 * i)), distances[i]) << i;
  }
}

TEST_F(outputs_feed_test, a_user_payload_leaves_only_from_inside_its_area) {
  std::array<uint8_t, 32> area{};
  struct payload_case {
    int start, length;
    bool sent;
  };
  // The area holds 32 bytes: 24+8 ends exactly at its end and is sent, 25+8 would need a 33rd byte
  // and is not. A start before the area or a length of zero sends nothing either.
  const payload_case cases[] = {
      {0, 8, true}, {24, 8, true}, {25, 8, false}, {-1, 8, false}, {4, 0, false},
  };
  for (const payload_case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << "+" << c.length);
    feed.user_payload(3, area.data(), int(area.size()), c.start, c.length);
    // A case that expects silence has to sit out the whole limit, so it gets a shorter one; an
    // expected packet ends the wait on arrival.
    const auto got = received(1, c.sent ? 500ms : 150ms);
    ASSERT_EQ(got.size(), c.sent ? 1u : 0u);
    if (c.sent) {
      EXPECT_EQ(got[0][1], kPacketUserPayload);
    }
  }
  outputs_made = false;
  // The same range was sent in the first case, so only the absent hub can hold it back here.
  feed.user_payload(3, area.data(), int(area.size()), 0, 8);
  feed.output_stream_packet(area.data(), 8);
  EXPECT_TRUE(received(1, 150ms).empty()) << "nothing reaches a hub before the outputs exist";
}

TEST(outputs_notice, a_failure_and_its_recovery_share_the_slot_of_their_output) {
  livetest::fake_map map;
  live_links().messages = &map;
  post_output_notice("MQTT: no connection", true);
  post_output_notice("MQTT: delivering again", false);
  post_output_notice("HTTP: no answer", true);
  // Unplugged before the first check, because a failed ASSERT returns at once and would leave the
  // links pointing at the local map.
  reset_live_links();
  ASSERT_EQ(map.messages.size(), 3u);
  struct expect {
    int32_t slot, seconds;
    uint32_t colour;
  };
  // An outage stays on the map until its recovery replaces it.
  const expect e[] = {{311, 86400, 0x1158B8}, {311, 10, 0xFF0000}, {310, 86400, 0x1158B8}};
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(map.messages[i].text);
    EXPECT_EQ(map.messages[i].list, message_list::left);
    EXPECT_EQ(map.messages[i].slot, e[i].slot);
    EXPECT_EQ(map.messages[i].seconds, e[i].seconds);
    EXPECT_EQ(map.messages[i].colour, e[i].colour);
  }
}

}  // namespace
