// User payloads: the ring of the newest 128, the fetch and its decoding (bounded by the
// payload), the send, and the payloads that position packs bring along.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "network_requests_fixture.h"
#include "tessaro.h"
#include "tessaro/requests/user_payload.h"
#include "tools/devsim/map_registers.h"

using namespace testsupport;
using tessaro::tuser_payload_buffer;

namespace {

// Checks user payloads from the ring buffer up to the requests that use it. The ring tests push
// into a buffer of their own and read slots back by age, 0 being the newest. The request tests
// queue raw answers in the simulated device, then fetch them directly or through a position pack,
// which also pushes the payload into the ring shared by the whole program. That ring outlives a
// single test, so its count may only be compared with an earlier reading.
std::vector<uint8_t> payload_of(uint8_t tag, size_t length) { return std::vector<uint8_t>(length, tag); }

// Returns a copy of the nth newest slot, or an empty vector when the ring refuses n. Payload bytes
// come first and the stored length is at index 128, so callers must check for an empty result
// before indexing.
std::vector<uint8_t> slot_of(const tuser_payload_buffer& ring, int32_t n) {
  std::vector<uint8_t> slot(tuser_payload_buffer::kSlotBytes, 0xEE);
  return ring.latest(slot.data(), n) ? slot : std::vector<uint8_t>{};
}

}  // namespace

TEST(user_payload_ring, keeps_the_newest_128_payloads) {
  tuser_payload_buffer ring;
  EXPECT_TRUE(slot_of(ring, 0).empty());
  ring.push(payload_of(1, 3).data(), 3);
  EXPECT_EQ(slot_of(ring, 0)[0], 1);
  EXPECT_EQ(slot_of(ring, 0)[128], 3);
  EXPECT_TRUE(slot_of(ring, 1).empty());

  // With the first push this makes 130 payloads, so 1 and 2 are overwritten. The newest is 130 and
  // the oldest, at index 127, is 130 - 127 = 3.
  for (int i = 2; i <= 130; ++i) ring.push(payload_of(uint8_t(i), 10).data(), 10);
  EXPECT_EQ(ring.count(), 128);
  EXPECT_EQ(slot_of(ring, 0)[0], 130);
  EXPECT_EQ(slot_of(ring, 127)[0], 3);
  EXPECT_TRUE(slot_of(ring, 128).empty());
  EXPECT_TRUE(slot_of(ring, -1).empty());
}

TEST(user_payload_ring, a_shorter_payload_leaves_the_rest_of_its_slot_and_a_longer_one_is_cut) {
  tuser_payload_buffer ring;
  // All 128 slots are filled so that the next push has to reuse one that still holds older bytes.
  for (int i = 0; i < 128; ++i) ring.push(payload_of(0x20, 20).data(), 20);
  ring.push(payload_of(0x05, 5).data(), 5);  // over the oldest slot
  auto slot = slot_of(ring, 0);
  EXPECT_EQ(std::vector<uint8_t>(slot.begin(), slot.begin() + 5), payload_of(0x05, 5));
  // A push does not clear the slot, so bytes 5 to 19 still belong to the old payload. Only the
  // length at index 128 tells a reader where the new one ends.
  EXPECT_EQ(std::vector<uint8_t>(slot.begin() + 5, slot.begin() + 20), payload_of(0x20, 15));
  EXPECT_EQ(slot[128], 5);

  const auto big = payload_of(0x77, 255);
  ring.push(big.data(), 255);  // a slot holds 128 payload bytes
  slot = slot_of(ring, 0);
  EXPECT_EQ(slot[127], 0x77);
  // The stored length is cut along with the data, and it sits intact right behind the last payload
  // byte.
  EXPECT_EQ(slot[128], 128);
}

class user_payload_requests : public network_requests {
 protected:
  devsim::map_registers& payloads() { return *sim.net.behaviour<devsim::map_registers>(); }
};

TEST_F(user_payload_requests, a_fetched_payload_is_decoded_within_its_own_bytes) {
  struct fetch_case {
    const char* what;
    std::vector<uint8_t> answer;
    uint8_t length;
    int64_t stamp;
    size_t data_from;
  };
  // Builds a raw answer: byte 0 is the payload length, byte 3 selects the 8-byte stamp, and the
  // payload starts at byte 4 with source and count. From byte 6 on, each zero byte is replaced by
  // its own index, so stamps and data show where they were read.
  auto answer = [](std::initializer_list<std::pair<size_t, uint8_t>> set) {
    auto a = bytes_at(132, set);
    for (size_t i = 6; i < 132; ++i)
      if (a[i] == 0) a[i] = uint8_t(i);
    return a;
  };
  // The stamp is the tail of the payload, and count covers data plus stamp. In the first case the
  // payload is bytes 4 to 15: the stamp is bytes 12 to 15 and 10 - 4 = 6 data bytes remain. With
  // count 200 the payload limits the data instead, 12 - 2 - 4 = 6. With length 200 it is held to
  // 128, so the stamp comes from bytes 128 to 131 and is sign-extended.
  const fetch_case cases[] = {
      {"4-byte stamp", answer({{0, 12}, {3, 0}, {4, 7}, {5, 10}}), 6, 0x0F0E0D0C, 6},
      {"8-byte stamp too short for it", answer({{0, 6}, {3, 1}, {4, 7}, {5, 4}}), 0, 0, 6},
      {"8-byte stamp", answer({{0, 20}, {3, 1}, {4, 7}, {5, 18}}), 10, int64_t(0x1716151413121110), 6},
      {"count below the stamp's width gives no data, not a wrapped length", answer({{0, 12}, {4, 7}, {5, 2}}), 0,
       0x0F0E0D0C, 6},
      {"count beyond the payload takes nothing from outside it", answer({{0, 12}, {4, 7}, {5, 200}}), 6, 0x0F0E0D0C, 6},
      {"a length above 128 counts as 128", answer({{0, 200}, {4, 7}, {5, 126}}), 122, int32_t(0x83828180), 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    payloads().queue_user_payload(255, c.answer);
    user_payload_fetch r;
    // The marker reveals any byte written past the decoded data.
    std::memset(&r, 0xCC, sizeof(r));
    uint8_t ok = 0;
    tessaro::user_payload_fetch_request(255, &r, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(+r.source, 7);
    EXPECT_EQ(+r.length, c.length);
    EXPECT_EQ(+r.stamp, c.stamp);
    EXPECT_EQ(std::vector<uint8_t>(r.data, r.data + c.length),
              std::vector<uint8_t>(c.answer.begin() + 6, c.answer.begin() + 6 + c.length));
    EXPECT_EQ(r.data[c.length], 0xCC);  // the rest of the record is not written
  }

  user_payload_fetch r;
  std::memset(&r, 0xCC, sizeof(r));
  uint8_t ok = 1;
  sim.net.inject(devsim::fault::silence, 4);
  tessaro::user_payload_fetch_request(255, &r, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(+r.source, 0xCC);  // untouched after a failure
}

TEST_F(user_payload_requests, a_sent_payload_reaches_the_device_and_a_longer_one_than_a_frame_holds_is_refused) {
  user_payload_send send{};
  // 246 is the largest payload accepted; 247 below must be refused before anything goes on the
  // wire, hence the check for no frames at all.
  send.length = 246;
  for (int i = 0; i < 246; ++i) send.data[i] = uint8_t(i);
  uint8_t ok = 0;
  tessaro::user_payload_send_request(kRelayed, &send, &ok);
  EXPECT_EQ(ok, 1);
  ASSERT_EQ(payloads().sent_user_payloads(kRelayed).size(), 1u);
  EXPECT_EQ(payloads().sent_user_payloads(kRelayed)[0], std::vector<uint8_t>(send.data, send.data + 246));

  send.length = 247;
  EXPECT_TRUE(frames_of([&] { tessaro::user_payload_send_request(kRelayed, &send, &ok); }).empty());
  EXPECT_EQ(ok, 0);
}

TEST_F(user_payload_requests, a_position_pack_fetches_an_announced_payload_when_asked_and_keeps_it_in_the_ring) {
  auto& ring = tessaro::user_payload_ring();
  // Earlier fetches may already have filled the ring, in which case its count stays at 128; this
  // is why the later check takes the minimum.
  const int32_t before = ring.count();
  payloads().queue_user_payload(255, devsim::map_registers::payload_answer(9, {0x01, 0x31, 0xAA}, -2, true));
  devices_coordinates_pack pack{};
  uint8_t ok = 0;
  // Without option bit 2 the payload stays queued.
  EXPECT_EQ(frames_of([&] { mb_read_devices_coordinates_pack_ext(255, 0, &pack, &ok); }).size(), 1u);
  EXPECT_EQ(+pack.payload_length, 0);
  EXPECT_EQ(payloads().queued_user_payloads(255), 1u);

  // Option value 4 is bit 2. The second frame is the fetch that follows the pack's own request.
  EXPECT_EQ(frames_of([&] { mb_read_devices_coordinates_pack_ext(255, 4, &pack, &ok); }).size(), 2u);
  EXPECT_EQ(ok, 1);
  ASSERT_EQ(+pack.payload_length, 13);  // source, count, 3 data bytes, 8-byte stamp
  EXPECT_EQ(+pack.payload[0], 9);
  // Data starts at index 2, behind source and count, so index 3 is the second data byte.
  EXPECT_EQ(+pack.payload[3], 0x31);
  EXPECT_EQ(+pack.payload_stamp, -2);
  EXPECT_EQ(ring.count(), std::min(before + 1, 128));
  uint8_t slot[129];
  ASSERT_TRUE(ring.latest(slot, 0));
  EXPECT_EQ(slot[128], 13);
  // The ring keeps the whole payload, with source, count and stamp, not just the data bytes.
  EXPECT_EQ(0, std::memcmp(slot, pack.payload, 13));

  // With nothing queued the modem announces nothing and nothing is fetched.
  EXPECT_EQ(frames_of([&] { mb_read_devices_coordinates_pack_ext(255, 4, &pack, &ok); }).size(), 1u);
  // The pack still held length 13 from the previous call, so the read has to reset it.
  EXPECT_EQ(+pack.payload_length, 0);
}
