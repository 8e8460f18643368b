// The UDP stream output and the hub's routing to it, received on a loopback socket.
#include "live/outputs/udp_stream_output.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <thread>
#include <vector>

#include "base/settings/global_params.h"
#include "live/outputs/http_output.h"
#include "live/outputs/mqtt_output.h"
#include "live/outputs/output_hub.h"
#include "base/util/udp_socket.h"
#include "wire/bytes.h"
#include "wire/crc16.h"

namespace {

using namespace vz;
using namespace std::chrono_literals;

// A loopback socket that collects the datagrams sent to it.
struct receiver {
  udp_socket socket;
  uint16_t port = 0;
  // Binds to a port the system picks, so tests do not clash over a fixed number, and reads it back
  // for the sender's destination.
  receiver() {
    EXPECT_TRUE(socket.bind("127.0.0.1", 0));
    port = socket.local_port();
  }
  // Collects datagrams until count have come or the limit is over, so the result may be shorter.
  // Each receive waits 50 at most, which lets the loop look at the clock. Tests ask for more than
  // they expect when an extra datagram must be noticed.
  std::vector<std::vector<uint8_t>> take(size_t count, std::chrono::milliseconds limit = 2000ms) {
    std::vector<std::vector<uint8_t>> got;
    const auto until = std::chrono::steady_clock::now() + limit;
    std::array<uint8_t, 2048> buf{};
    while (got.size() < count && std::chrono::steady_clock::now() < until) {
      const long n = socket.receive(buf.data(), buf.size(), 50, nullptr);
      if (n > 0) got.emplace_back(buf.begin(), buf.begin() + n);
    }
    return got;
  }
};

// The address becomes the first byte of the packet, so a test can tell the items apart and check
// their order on arrival.
udp_stream_item quality_item(uint8_t address) { return udp_stream_item{address, uint16_t(quality_word(address, 1))}; }

// The full queue refuses the newest item and leaves the older ones alone: 0 to 62 are taken and
// item 63 gets false. Asking the receiver for 64 makes it wait the whole second, so a dropped item
// that was sent after all would show.
TEST(UdpStreamOutput, StalledSenderKeeps63ItemsInOrderAndDropsThe64th) {
  receiver rx;
  tudp_stream_thread sender("127.0.0.1", rx.port, true);  // not started yet: nothing drains
  for (int i = 0; i < 63; ++i) EXPECT_TRUE(sender.queue(quality_item(uint8_t(i)))) << i;
  EXPECT_FALSE(sender.queue(quality_item(63)));
  sender.start();
  const auto got = rx.take(64, 1000ms);
  ASSERT_EQ(got.size(), 63u);
  for (int i = 0; i < 63; ++i) {
    EXPECT_EQ(got[size_t(i)][0], i) << "in order";
    EXPECT_EQ(tessaro::crc16(got[size_t(i)].data(), got[size_t(i)].size()), 0);
  }
}

// A disabled start still creates the sender, and queuing to it does no harm; the packet just never
// arrives.
TEST(UdpStreamOutput, DisabledOrUnresolvableSenderSendsNothing) {
  receiver rx;
  udp_stream_output out;
  out.udp_stream_start(0, "127.0.0.1", rx.port, false);
  ASSERT_NE(out.sender(0), nullptr);
  out.sender(0)->queue(quality_item(1));
  EXPECT_TRUE(rx.take(1, 200ms).empty());

  // Names under .invalid are reserved and do not resolve. The failure is reported some time after
  // the start returns, so the test polls for up to a second.
  out.udp_stream_start(0, "no-such-host.invalid", rx.port, true);
  for (int i = 0; i < 100 && !out.sender(0)->failed(); ++i) std::this_thread::sleep_for(10ms);
  EXPECT_TRUE(out.sender(0)->failed());

  out.udp_stream_start(2, "127.0.0.1", rx.port, true);  // no such slot
  EXPECT_EQ(out.sender(2), nullptr);
}

// The hub with outputs that HTTP and MQTT never reach (both off by default).
struct hub_fixture : ::testing::Test {
  // Members are built in the order of declaration, so settings must stand before the outputs and
  // the hub that take it. Tests change it after the hub is built, and the hub acts on the new
  // value.
  global_params settings;
  udp_stream_output udp;
  rest_output rest{settings};
  mqtt_output mqtt{settings};
  output_hub hub{settings, udp, rest, mqtt};
  receiver rx;
  void SetUp() override { udp.udp_stream_start(0, "127.0.0.1", rx.port, true); }
  // Returns the 16-bit code at bytes 2 and 3 of each packet, in order of arrival. If fewer than
  // expect come, it waits out the 500 ms and returns what it has.
  std::vector<uint16_t> codes(size_t expect) {
    std::vector<uint16_t> c;
    for (const auto& p : rx.take(expect, 500ms)) c.push_back(tessaro::load_le<uint16_t>(&p[2]));
    return c;
  }
};

using UdpStreamHub = hub_fixture;

// Five calls give three packets. The first quality goes out and its repeat is held back; the
// position clears the mark, so one more quality passes and the last is held back again. Asking for
// 5 leaves room for a wrong repeat to show.
TEST_F(UdpStreamHub, QualityGoesOutOncePerPosition) {
  hub.output_quality(0, quality_word(5, 3));  // never had a position: marks start cleared
  hub.output_quality(0, quality_word(5, 3));
  hub.output_rovik_position(0, 5, 100, 0, 1, 2, 0, kPosMillimetres, 0, 0, 0, 0, 0);
  hub.output_quality(0, quality_word(5, 4));
  hub.output_quality(0, quality_word(5, 4));
  EXPECT_EQ(codes(5), (std::vector<uint16_t>{kCodeQuality, kCodeRovikMm, kCodeQuality}));
}

// With this setting the hub's own position and quality packets are not sent. The modem packet
// comes in two pieces, 5 and 2 bytes, and must leave as one datagram with its bytes unchanged.
TEST_F(UdpStreamHub, SameAsModemRepeatsModemPacketsAndOwnPayloadsOnly) {
  settings.udp_stream_same_as_modem = true;
  const uint8_t modem_packet[] = {3, 0x47, 0x07, 0x00, 0x00, 0x11, 0x22};
  const uint8_t payload[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  hub.output_rovik_position(0, 5, 100, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0);
  hub.output_quality(0, quality_word(5, 3));
  hub.output_stream_packet(0, modem_packet, 5, modem_packet + 5, 2);
  hub.output_user_payload(0, 9, payload, 0, 8, 1);  // forwarded: the modem packet carried it
  hub.output_user_payload(0, 9, payload, 0, 8, 0);
  const auto got = rx.take(3, 500ms);
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0], std::vector<uint8_t>(std::begin(modem_packet), std::end(modem_packet)));
  EXPECT_EQ(got[1][1], kPacketUserPayload);
  EXPECT_EQ(got[1][4], 8) << "an 8-byte payload is a stamp with an empty data part";
}

// Four calls that must each send nothing: 7 bytes are fewer than the 8 of a stamp, a modem packet
// is repeated only in same-as-modem mode, and slots 2 and 1 have no sender to take the telemetry.
TEST_F(UdpStreamHub, ShortPayloadAndOtherSlotsGiveNothing) {
  const uint8_t payload[7] = {};
  hub.output_user_payload(0, 9, payload, 0, 7, 0);
  hub.output_stream_packet(0, payload, 7, nullptr, 0);  // own packets mode: not repeated
  hub.output_telemetry(2, telemetry_sample{1, 3000, -60});
  hub.output_telemetry(1, telemetry_sample{1, 3000, -60});  // slot 1 has no sender
  EXPECT_TRUE(rx.take(1, 200ms).empty());
}

}  // namespace
