// Ultrasound signal dumps against devsim's captures: which page registers each dump
// reads, how pages land in the sample array and the record, what a missing page or a
// disagreeing sequence byte does, and the transmit waveform.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <memory>
#include <vector>

#include "device_requests_fixture.h"
#include "tessaro.h"
#include "tessaro/ports/serial_port_item.h"
#include "tessaro/requests/signal_dump_requests.h"
#include "tessaro/transport/transport_state.h"

using namespace tessaro;

// These layouts are checked when the test is compiled, so a field that moves or changes width
// stops the build before an expectation can read the wrong bytes.
static_assert(sizeof(ultrasound_rcv_request) == 12 && offsetof(ultrasound_rcv_request, options) == 8);
// An odd offset for the last byte and a total of 146, no multiple of four although the record
// holds a float, mean the record is packed. Expectations therefore write +d.field: gtest takes its
// arguments by reference, a packed field cannot be bound to one, and the unary plus makes a copy.
// It also turns a byte into an int, so a failure prints a number and not a character.
static_assert(sizeof(ultrasound_rcv_data) == 146);
static_assert(offsetof(ultrasound_rcv_data, value) == 4 && offsetof(ultrasound_rcv_data, info0) == 8 &&
              offsetof(ultrasound_rcv_data, info18) == 36 && offsetof(ultrasound_rcv_data, pair_a) == 48 &&
              offsetof(ultrasound_rcv_data, pair_b) == 56 && offsetof(ultrasound_rcv_data, page3_extra) == 64 &&
              offsetof(ultrasound_rcv_data, info30) == 66 && offsetof(ultrasound_rcv_data, extra_word) == 68 &&
              offsetof(ultrasound_rcv_data, g1_b0) == 70 && offsetof(ultrasound_rcv_data, g1_w3) == 74 &&
              offsetof(ultrasound_rcv_data, g1_p2_w0) == 78 && offsetof(ultrasound_rcv_data, g1_p2_b5) == 84 &&
              offsetof(ultrasound_rcv_data, g2_b7) == 86 && offsetof(ultrasound_rcv_data, g2_p2_b11) == 100 &&
              offsetof(ultrasound_rcv_data, g3_b14) == 102 && offsetof(ultrasound_rcv_data, g3_w17_25) == 106 &&
              offsetof(ultrasound_rcv_data, g3_p2_b17) == 116 && offsetof(ultrasound_rcv_data, ext_long) == 120 &&
              offsetof(ultrasound_rcv_data, ext_words) == 128 && offsetof(ultrasound_rcv_data, info31) == 140 &&
              offsetof(ultrasound_rcv_data, page5_flag) == 144 && offsetof(ultrasound_rcv_data, two_info_pages) == 145);
// The numbers in these names are positions in the device's answer, not offsets in the record:
// byte220 sits at 256, and byte228 comes after byte231.
static_assert(sizeof(rovik_usb_oscill) == 277 && offsetof(rovik_usb_oscill, byte220) == 256 &&
              offsetof(rovik_usb_oscill, word224) == 260 && offsetof(rovik_usb_oscill, byte231) == 272 &&
              offsetof(rovik_usb_oscill, byte228) == 276);

namespace {

using bytes = std::vector<uint8_t>;

// One page answer: the samples (or information bytes), the extra byte, the sequence byte.
bytes page(bytes samples, uint8_t extra, uint8_t sequence) {
  samples.push_back(extra);
  samples.push_back(sequence);
  return samples;
}

// The page number goes into bits 4 to 7, so the base must leave them clear: page 9 of 0x0304 is
// 0x0394. Page number 15 is not a page here: the tests see that register, 0x03F4 for this base,
// used for the start request.
uint16_t page_reg(uint16_t base, unsigned p) { return uint16_t(base | p << 4); }

// A capture of `count` sample pages of `size` samples: sample i of page p is p * size + i.
void capture(devsim::sim_device& d, uint16_t base, unsigned count, size_t size, uint8_t sequence,
             const bytes& extras = {}) {
  // The start value wraps at 256, so sample i of the whole capture equals uint8_t(i) for 32-byte
  // and 128-byte pages alike, and one loop can check either. Pages beyond the end of extras carry
  // 0.
  for (unsigned p = 0; p < count; ++p)
    d.registers().set_dump_page(page_reg(base, p), page(counting(size, uint8_t(p * size)), p < extras.size() ? extras[p] : 0,
                                                        sequence));
}

// The fill makes an untouched field recognizable: one the call never writes still reads 0xCC in
// each byte, while one set to zero does not.
ultrasound_rcv_data fresh_data() {
  ultrasound_rcv_data d;
  std::memset(&d, 0xCC, sizeof(d));
  return d;
}

}  // namespace

TEST_F(device_requests, receive_dump_with_two_information_pages_decodes_every_page) {
  auto& beacon = dev(kBeacon);
  // The extra bytes of pages 0 and 1 form a signed word, low byte first: 0x18 and 0xFC give
  // 0xFC18, which is -1000 and is reported in thousandths as -1.0. Those of pages 2, 3 and 5 go to
  // fields of their own.
  capture(beacon, 0x0304, 8, 32, 0x15, {0x18, 0xFC, 0x22, 0x33, 0, 0x01});  // value -1000
  bytes info = counting(32, 0x40);
  beacon.registers().set_dump_page(page_reg(0x0304, 8), page(info, 0, 0x15));
  beacon.registers().set_dump_page(page_reg(0x0304, 9), page(counting(32, 0xA0), 0, 0x15));

  ultrasound_rcv_request rq{};
  rq.mode = 1, rq.channel = 6, rq.options = 3;  // two information pages, extended information
  bytes samples(256, 0xCC);
  ultrasound_rcv_data d = fresh_data();
  uint8_t ok = 0;
  const size_t before = sim.net.request_count();
  // The length argument is the highest index of the sample array, not its size: 255 for 256
  // samples.
  mb_read_ultrasound_rcv_data(kBeacon, &rq, samples.data(), 255, &d, &ok);
  ASSERT_EQ(ok, 1);
  const auto seen = since(before);
  // One start request, eight sample pages and two information pages.
  ASSERT_EQ(seen.size(), 11u);
  EXPECT_EQ(seen[0].reg, 0x03F4);
  EXPECT_EQ(seen[0].sub, 4);  // extended information asked at the start
  for (unsigned p = 0; p < 10; ++p) {
    EXPECT_EQ(seen[1 + p].reg, page_reg(0x0304, p));
    // The page requests carry the channel in this field, while the start request uses it for its
    // options.
    EXPECT_EQ(seen[1 + p].sub, 6);
  }
  for (size_t i = 0; i < 256; ++i) ASSERT_EQ(samples[i], uint8_t(i)) << i;
  EXPECT_EQ(+d.sequence, 0x05);  // 0x15 with bit 4 cleared
  EXPECT_FLOAT_EQ(d.value, -1.0f);
  EXPECT_EQ(+d.page2_extra, 0x22);
  EXPECT_EQ(+d.page3_extra, 0x33);
  EXPECT_EQ(+d.page5_flag, 1);
  EXPECT_EQ(+d.two_info_pages, 1);
  // Information byte i is 0x40 + i.
  EXPECT_EQ(+d.info0, 0x4140u);
  EXPECT_EQ(+d.info2, 0x4342);
  EXPECT_EQ(+d.info4, 0x4544u);
  EXPECT_EQ(+d.info6, 0x4746);
  EXPECT_EQ(+d.info8, 0x4948u);
  EXPECT_EQ(+d.info12, 0x4D4Cu);
  EXPECT_EQ(+d.info14, 0x4F4E);
  EXPECT_EQ(+d.info18, 0x5352);
  EXPECT_EQ(+d.info20, 0x54u);
  EXPECT_EQ(+d.info21, 0x5655u);
  EXPECT_EQ(+d.info31, 0x5Fu);
  EXPECT_EQ(+d.g1_b0, 0x40);
  EXPECT_EQ(+d.g1_w3, 0x4443);
  EXPECT_EQ(+d.g2_b7, 0x47);
  EXPECT_EQ(+d.g2_w10, 0x4B4A);
  EXPECT_EQ(+d.g3_b16, 0x50);
  // This word is put together from two bytes that are not neighbours: byte 17 (0x51) is the low
  // half and byte 25 (0x59) the high half.
  EXPECT_EQ(+d.g3_w17_25, 0x5951);
  EXPECT_EQ(+d.g3_b29, 0x5D);
  // The extended fields are a second view of bytes already decoded above: ext_long[1] covers bytes
  // 4 to 7, as info4 and info6 do, and ext_words starts at byte 8, so its element 5 is bytes 18
  // and 19, the same as info18.
  EXPECT_EQ(+d.ext_long[1], 0x47464544u);
  EXPECT_EQ(+d.ext_words[5], 0x5352);
  EXPECT_EQ(+d.info30, 0xCCCC);      // the auto-gain test's field
  EXPECT_EQ(+d.extra_word, 0xCCCC);  // the self-receive test's field
  // The second information page: byte i is 0xA0 + i.
  EXPECT_EQ(+d.g1_p2_w0, 0xA1A0);
  EXPECT_EQ(+d.g1_p2_w3, 0xA4A3);
  EXPECT_EQ(+d.g2_p2_b11, 0xAB);
  EXPECT_EQ(+d.g3_p2_w15, 0xB0AF);
  EXPECT_EQ(+d.g3_p2_b17, 0xB1);

  // The pair whose second value is larger comes first.
  struct pair_case {
    uint8_t byte27, byte28;
    uint32_t a0, a1, b0, b1;
  };
  // Bytes 23 to 26 hold one pair and bytes 27 to 30 the other, each with its second value stored
  // first. In the first case 0x5C5B is larger than 0x5857, so the later pair leads. In the second,
  // bytes 0x00 and 0x10 make 0x1000, which is smaller, and the order turns round.
  for (const auto& c : {pair_case{0x5B, 0x5C, 0x5E5D, 0x5C5B, 0x5A59, 0x5857},
                        pair_case{0x00, 0x10, 0x5A59, 0x5857, 0x5E5D, 0x1000}}) {
    SCOPED_TRACE(int(c.byte28));
    info[27] = c.byte27;
    info[28] = c.byte28;
    // The page set earlier was built from a copy of info, so the edited bytes reach the device
    // only when the page is set again.
    beacon.registers().set_dump_page(page_reg(0x0304, 8), page(info, 0, 0x15));
    rq.options = 0;
    mb_read_ultrasound_rcv_data(kBeacon, &rq, samples.data(), 255, &d, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(d.pair_a[0], c.a0);
    EXPECT_EQ(d.pair_a[1], c.a1);
    EXPECT_EQ(d.pair_b[0], c.b0);
    EXPECT_EQ(d.pair_b[1], c.b1);
    // The record still held 1 from the first dump, so a 0 shows that the field is written on each
    // read, not just when a second page is asked for.
    EXPECT_EQ(+d.two_info_pages, 0);
  }
}

TEST_F(device_requests, each_dump_mode_reads_its_own_page_registers) {
  struct mode_case {
    const char* what;
    uint8_t mode, receiver, channel;
    uint16_t base;
    unsigned pages;
    uint8_t page_sub;
    uint8_t sequence_byte, sequence;
  };
  // Mode 3 adds the receiver's slot to 0x0305: slot 8 gives 0x030D and slot 5 gives 0x030A. Its
  // sequence byte holds a slot too and is reported as the receiver code, so 8 comes back as 4 and
  // 5 as 6. The other modes only lose bit 4, as in 0x7F to 0x6F.
  const mode_case cases[] = {
      {"receive: channel forced to 0", 0, 0, 5, 0x0303, 8, 0, 0x7F, 0x6F},
      {"information", 2, 0, 5, 0x0304, 9, 5, 0x01, 0x01},
      {"receiver code 4 is slot 8", 3, 4, 5, 0x030D, 9, 5, 0x08, 4},
      {"receiver code 6 is slot 5", 3, 6, 5, 0x030A, 9, 5, 0x05, 6},
      {"register 7: one page", 4, 7, 5, 0x0407, 1, 5, 0x02, 0x02},
      {"any other mode reads like mode 0 with its channel", 9, 0, 5, 0x0303, 8, 5, 0x03, 0x03},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Pages left from the case before could answer a request to the wrong register and hide the
    // mistake.
    dev(kBeacon).registers().clear_dump();
    capture(dev(kBeacon), c.base, c.pages, 32, c.sequence_byte);
    ultrasound_rcv_request rq{};
    rq.mode = c.mode, rq.receiver = c.receiver, rq.channel = c.channel;
    bytes samples(256, 0);
    ultrasound_rcv_data d = fresh_data();
    uint8_t ok = 0;
    const size_t before = sim.net.request_count();
    mb_read_ultrasound_rcv_data(kBeacon, &rq, samples.data(), 255, &d, &ok);
    ASSERT_EQ(ok, 1);
    const auto seen = since(before);
    ASSERT_EQ(seen.size(), c.pages + 1);
    EXPECT_EQ(seen[0].reg, c.base | 0xF0);
    for (unsigned p = 0; p < c.pages; ++p) {
      EXPECT_EQ(seen[1 + p].reg, page_reg(c.base, p));
      EXPECT_EQ(seen[1 + p].sub, c.page_sub);
    }
    EXPECT_EQ(+d.sequence, c.sequence);
    // Page 8 starts at 8 * 32 = 256, which wraps to 0, so its bytes 18 and 19 are 0x12 and 0x13.
    EXPECT_EQ(+d.info18, c.pages > 8 ? 0x1312 : 100500);  // 100500: no information page came
  }
}

TEST_F(device_requests, a_missing_page_fails_the_dump_and_disagreeing_pages_mark_the_sequence) {
  // Page 5 was never captured: every round stops there.
  capture(dev(kBeacon), 0x0303, 5, 32, 0x05);
  ultrasound_rcv_request rq{};
  auto samples = std::make_unique<uint8_t[]>(256);
  std::memset(samples.get(), 0xCC, 256);
  ultrasound_rcv_data d = fresh_data();
  uint8_t ok = 1;
  const size_t before = sim.net.request_count();
  mb_read_ultrasound_rcv_data(kBeacon, &rq, samples.get(), 255, &d, &ok);
  EXPECT_EQ(ok, 0);
  const auto regs = registers_since(before);
  EXPECT_EQ(std::count(regs.begin(), regs.end(), 0x03F3), 6);  // six rounds, each re-armed
  // Five pages of 32 samples arrived before the gap, and they stay in the array although the dump
  // failed.
  for (size_t i = 0; i < 160; ++i) ASSERT_EQ(samples[i], uint8_t(i)) << i;
  for (size_t i = 160; i < 256; ++i) ASSERT_EQ(samples[i], 0xCC) << i;  // nothing made up
  EXPECT_EQ(+d.info18, 100500);
  // Both bytes of the value came with pages 0 and 1, yet the field keeps its fill until the
  // capture is complete.
  EXPECT_FLOAT_EQ(d.value, fresh_data().value);  // not taken from an incomplete capture

  // Every page there, but page 2 onward from a later capture.
  for (unsigned p = 0; p < 8; ++p)
    dev(kBeacon).registers().set_dump_page(page_reg(0x0303, p), page(bytes(32, 1), 0, p < 2 ? 5 : 6));
  mb_read_ultrasound_rcv_data(kBeacon, &rq, samples.get(), 255, &d, &ok);
  EXPECT_EQ(ok, 1);
  // A mixed capture still counts as read; 255 in the sequence is the caller's only sign of it
  // here.
  EXPECT_EQ(+d.sequence, 255);

  // A short sample array is filled up to its end and no further.
  capture(dev(kBeacon), 0x0303, 8, 32, 0x05);
  // Page 0 fills 32 places and page 1 the remaining 8. The array is allocated at exactly that
  // size, so a memory checker can see a write past its end.
  auto shorter = std::make_unique<uint8_t[]>(40);
  mb_read_ultrasound_rcv_data(kBeacon, &rq, shorter.get(), 39, &d, &ok);
  EXPECT_EQ(ok, 1);
  EXPECT_EQ(shorter[39], 39);
  EXPECT_EQ(+d.sequence, 5);
}

TEST_F(device_requests, self_receive_dump_rereads_only_the_pages_that_failed) {
  const uint16_t base = 0x2300 + receiver_code_to_slot(2) + 5;
  capture(dev(kBeacon), base, 8, 128, 0x02, {0x34, 0x12, 0x22, 0x33});
  bytes samples(1024, 0xCC);
  ultrasound_rcv_data d = fresh_data();
  uint8_t ok = 0;
  const size_t before = sim.net.request_count();
  // Faults are used up one per request, in the order injected: three requests pass untouched and
  // the fourth, page 3, is answered with an exception.
  sim.net.inject(devsim::fault::none, 3);
  sim.net.inject(devsim::fault::exception, 1);  // page 3 of the first round
  mb_read_ultrasound_selfrcv_data(kBeacon, samples.data(), 1023, &d, &ok, 2, 1, 0x85, 0);
  ASSERT_EQ(ok, 1);
  std::vector<uint16_t> expected;
  // No separate start request comes first, and the pages after the failed one are still read
  // before it is asked for again.
  for (unsigned p = 0; p < 8; ++p) expected.push_back(page_reg(base, p));
  expected.push_back(page_reg(base, 3));
  EXPECT_EQ(registers_since(before), expected);
  EXPECT_EQ(last().sub, 0x85);  // mode bits and the start flag
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(samples[i], uint8_t(i)) << i;
  // Here the first two extra bytes form this word, low byte first, and the value is set to 0
  // instead.
  EXPECT_EQ(+d.extra_word, 0x1234);
  EXPECT_EQ(+d.page2_extra, 0x22);
  EXPECT_EQ(+d.page3_extra, 0x33);
  EXPECT_EQ(+d.sequence, 2);
  EXPECT_FLOAT_EQ(d.value, 0.0f);
  EXPECT_EQ(+d.info18, 100500);
  EXPECT_EQ(port_registry().current_port.load()->timeout_profile, kProfileStandard);

  // A bad CRC counts only when the caller accepts it; without page 0 there is no capture.
  struct crc_case {
    uint8_t accept;
    uint8_t ok;
    size_t requests;
  };
  // With the bad CRC refused, page 0 is lost and the dump gives up after that single request.
  // Accepted, the same answer counts and all eight pages are read.
  for (const auto& c : {crc_case{0, 0, 1}, crc_case{1, 1, 8}}) {
    SCOPED_TRACE(int(c.accept));
    const size_t from = sim.net.request_count();
    sim.net.inject(devsim::fault::bad_crc, 1);
    mb_read_ultrasound_selfrcv_data(kBeacon, samples.data(), 1023, &d, &ok, 2, 0, 0, c.accept);
    EXPECT_EQ(ok, c.ok);
    EXPECT_EQ(since(from).size(), c.requests);
    // This switch is shared by the whole transport, so it has to be off again after the call, or
    // later requests would take damaged answers as well.
    EXPECT_FALSE(transport_state::instance().accept_bad_crc.load());
  }
}

TEST_F(device_requests, listener_dump_reads_eight_long_pages_in_rounds) {
  capture(dev(kBeacon), 0x2505, 8, 128, 0x07, {0x01, 0x80});
  bytes samples(1024, 0xCC);
  ultrasound_rcv_data d = fresh_data();
  uint8_t ok = 0;
  sim.net.inject(devsim::fault::none, 4);
  sim.net.inject(devsim::fault::exception, 1);  // the first round ends at page 4
  const size_t before = sim.net.request_count();
  mb_read_ultrasound_listener_data(kBeacon, samples.data(), 1023, &d, &ok, 0x42);
  ASSERT_EQ(ok, 1);
  // Five requests up to the failing page 4, then all eight again: a round starts over from page 0,
  // unlike the self-receive dump, which repeats just the failed page.
  EXPECT_EQ(since(before).size(), 5u + 8u);
  EXPECT_EQ(last().sub, 0x42);
  for (size_t i = 0; i < 1024; ++i) ASSERT_EQ(samples[i], uint8_t(i)) << i;
  EXPECT_EQ(+d.extra_word, 0x8001);
  EXPECT_EQ(+d.sequence, 8);  // slot 7 is receiver code 8
  EXPECT_EQ(port_registry().current_port.load()->timeout_profile, kProfileStandard);
}

TEST_F(device_requests, auto_gain_test_starts_at_the_unit_then_reads_the_device) {
  capture(dev(kBeacon), 0x2400, 8, 32, 0x03, {0, 0, 0x22});
  dev(kBeacon).registers().set_dump_page(page_reg(0x2400, 8), page(counting(32, 0x40), 0, 0x03));
  bytes samples(256, 0);
  ultrasound_rcv_data d = fresh_data();
  uint8_t ok = 0;
  mb_read_ultrasound_autogain_rcv_data(kBeacon, kRovik, 0x0102, samples.data(), 255, &d, &ok);
  ASSERT_EQ(ok, 1);
  // The start goes to address 255 and names both devices, with the 16-bit argument between them,
  // low byte first: 0x0102 is sent as 0x02, 0x01. The pages are then read from the beacon.
  EXPECT_EQ(dev(255).registers().last_command(0x2400), (bytes{kRovik, 0x02, 0x01, kBeacon, 0, 0, 0, 0}));
  EXPECT_EQ(+d.page2_extra, 0x22);
  EXPECT_EQ(+d.info0, 0x4140u);
  EXPECT_EQ(+d.info30, 0x5F5E);
  EXPECT_EQ(+d.g1_b0, int8_t(0xCC));  // not part of this test's information
  EXPECT_EQ(+d.sequence, 3);
  EXPECT_EQ(samples[255], 255);

  // A device paired with itself: nothing is sent.
  size_t before = sim.net.request_count();
  mb_read_ultrasound_autogain_rcv_data(kBeacon, kBeacon, 1, samples.data(), 255, &d, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(sim.net.request_count(), before);

  // The unit refuses the start: no page is read and a single-exchange selection ends
  // with this request.
  ASSERT_EQ(kv_select_port_by_name_single_exchange("ttySIM0"), 1);
  // Three exceptions use up the tries for the start request, so the call ends without asking the
  // beacon for a page.
  sim.net.inject(devsim::fault::exception, 3);
  before = sim.net.request_count();
  mb_read_ultrasound_autogain_rcv_data(kBeacon, kRovik, 1, samples.data(), 255, &d, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(since(before).size(), 3u);
  // The selection is given up on failure too; left pending, it would apply to whatever request
  // came next.
  EXPECT_EQ(kv_single_exchange_pending(), 0);
}

TEST_F(device_requests, transmit_waveform_goes_in_blocks_of_sixteen) {
  std::vector<int16_t> wave(40);
  // The samples fall from 1000 to -2003 and change sign at index 13, so both bytes of a sample and
  // its sign are tested.
  for (size_t i = 0; i < wave.size(); ++i) wave[i] = int16_t(1000 - 77 * int(i));
  struct wave_case {
    uint16_t count;
    int32_t highest;  // of the caller's array
    size_t blocks;
    size_t given;     // samples taken from the array; the rest go out as 0
  };
  // Seventeen samples need a second block for the last one, and 32 fill two exactly. With 40 asked
  // for and an array ending at index 9, ten samples are sent, followed by 30 zeros.
  for (const auto& c : {wave_case{17, 39, 2, 17}, wave_case{32, 39, 2, 32}, wave_case{40, 9, 3, 10}}) {
    SCOPED_TRACE(c.count);
    auto array = std::make_unique<int16_t[]>(size_t(c.highest) + 1);  // exactly the caller's size
    std::copy(wave.begin(), wave.begin() + c.highest + 1, array.get());
    uint8_t ok = 0;
    const size_t before = sim.net.request_count();
    mb_write_ultrasound_tx_dump(kBeacon, c.count, array.get(), c.highest, &ok);
    ASSERT_EQ(ok, 1);
    EXPECT_EQ(since(before).size(), c.blocks);
    std::vector<int16_t> expected(wave.begin(), wave.begin() + std::ptrdiff_t(c.given));
    expected.resize(c.count, 0);
    EXPECT_EQ(dev(kBeacon).registers().tx_waveform(), expected);
  }

  // A count the block index cannot number is not sent; a failed block ends the load.
  for (uint16_t count : {uint16_t(0), uint16_t(4081)}) {
    uint8_t ok = 1;
    const size_t before = sim.net.request_count();
    mb_write_ultrasound_tx_dump(kBeacon, count, wave.data(), 39, &ok);
    EXPECT_EQ(ok, 0);
    EXPECT_EQ(sim.net.request_count(), before);
  }
  uint8_t ok = 1;
  const size_t before = sim.net.request_count();
  // The first block passes and the second fails. Of the three blocks 40 samples need, the last is
  // never sent, and the failed one is not repeated.
  sim.net.inject(devsim::fault::none, 1);
  sim.net.inject(devsim::fault::exception, 1);
  mb_write_ultrasound_tx_dump(kBeacon, 40, wave.data(), 39, &ok);
  EXPECT_EQ(ok, 0);
  EXPECT_EQ(since(before).size(), 2u);
}

TEST_F(device_requests, usb_oscilloscope_decodes_samples_and_values) {
  bytes a = counting(240, 0);
  // Low byte first, 0x30 and 0xF8 make 0xF830, or -2000, which is returned through the separate
  // value argument in thousandths, as -2.0. The word at 224 is also -2, but is stored unscaled.
  a[221] = 0x30, a[222] = 0xF8;  // -2000
  a[224] = 0xFE, a[225] = 0xFF;  // -2
  dev(kRovik).set_register(0x4310, a);
  rovik_usb_oscill r;
  std::memset(&r, 0xCC, sizeof(r));
  float value = 0;
  uint8_t ok = 0;
  mb_read_rovik_usb_oscill(kRovik, &r, &value, &ok);
  ASSERT_EQ(ok, 1);
  EXPECT_EQ(bytes(r.samples, r.samples + 220), counting(220, 0));
  // The gap after the 220 samples is not filled from the answer and keeps what the caller had
  // there.
  EXPECT_EQ(r.reserved220[0], 0xCC);
  EXPECT_EQ(+r.byte220, 220);
  EXPECT_EQ(+r.byte223, 223);
  EXPECT_EQ(+r.word224, -2);
  EXPECT_EQ(+r.word226, int16_t(0xE3E2));
  EXPECT_EQ(+r.word229, int16_t(0xE6E5));
  EXPECT_EQ(+r.byte231, 231u);
  EXPECT_EQ(+r.byte228, 228);
  EXPECT_FLOAT_EQ(value, -2.0f);
}
