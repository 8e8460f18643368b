// Framing of the stream: where packets end, the error codes of bad input, and that the
// parser always finds the next good packet.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "support/stream_capture.h"
#include "tessaro.h"
#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_parser.h"
#include "tools/devsim/stream_source.h"

using devsim::payload_writer;
using devsim::stream_packet;
using testsupport::collecting_sink;
using testsupport::v;

namespace {

using bytes = std::vector<uint8_t>;

bytes cat(std::initializer_list<bytes> parts) {
  bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// The payload is 2 + 1 + 1 + 12 = 16 bytes. The cases append this packet after bad input to show
// that the parser is back in step.
bytes telemetry_packet(uint8_t address) {
  return stream_packet(0x0006, payload_writer().u16(3600).u8(0xC0).u8(address).fill(12, 1).bytes);
}

// Bytes after an error that are not 0xFF are stray bytes: one error 1 each.
std::vector<uint16_t> strays_after(uint16_t first, const bytes& packet, size_t failed_at) {
  // failed_at is the zero-based index of the byte that raised the first error. A ten-byte packet
  // refused at index 3 leaves indexes 4 to 9, so seven errors in all.
  std::vector<uint16_t> e{first};
  for (size_t i = failed_at + 1; i < packet.size(); ++i) {
    // The CRC bytes are checked too. A 0xFF among them would open a new packet and make the
    // expected count wrong.
    EXPECT_NE(packet[i], 0xFF) << "fixture byte " << i << " would start a packet";
    e.push_back(tessaro::kStreamErrStart);
  }
  return e;
}

// The distance count follows from the length alone, as length = 8 + 6 * count: 104 gives 16 and
// 110 gives 17. The resize pads the written fields with zeros or cuts them off to reach exactly
// that length.
bytes raw_distances_packet(int count, int length) {
  payload_writer w;
  w.u8(10);
  for (int k = 0; k < count; ++k) w.u8(k + 1).i32(1000 * (k + 1)).u8(0);
  w.u32(5).u16(6);
  w.bytes.resize(size_t(length), 0);
  return stream_packet(0x0004, w.bytes);
}

// The fixed part takes 22 bytes, then come the block's type 3, its size and its data. Taking i
// modulo 200 keeps 0xFF out of the data.
bytes position_with_ext3(uint8_t count) {
  payload_writer w;
  w.u32(1).i32(2).i32(3).i32(4).u8(0).u8(9).u16(0).u16(0);
  w.u8(3).u8(count);
  for (int i = 0; i < count; ++i) w.u8(uint8_t(i % 200));
  return stream_packet(0x0011, w.bytes);
}

// Errors and delivered types are each listed in order of arrival, but in separate lists, so a case
// does not fix how the two interleave.
struct framing_case {
  const char* name;
  bytes input;
  std::vector<uint16_t> errors;
  std::vector<uint16_t> delivered;
};

std::vector<framing_case> framing_cases() {
  using namespace tessaro;
  const bytes good = telemetry_packet(5);
  std::vector<framing_case> c;

  c.push_back({"stray bytes give error 1 each", cat({{0x01, 0x47, 0x00}, good}),
               {kStreamErrStart, kStreamErrStart, kStreamErrStart}, {0x0006}});
  // The wrong second byte is used up by its own error and is not reported again as a stray.
  c.push_back({"a second byte other than G or J", cat({{0xFF, 'X'}, good}), {kStreamErrKind}, {0x0006}});
  c.push_back({"kind J is accepted for a G type",
               stream_packet(0x0006, payload_writer().fill(16, 2).bytes, 'J'), {}, {0x0006}});
  {
    bytes unknown = stream_packet(0x7777, {0x10, 0x20, 0x30});
    c.push_back({"an unknown type is refused at its fourth byte", cat({unknown, good}),
                 strays_after(kStreamErrType, unknown, 3), {0x0006}});
  }
  {
    bytes longer = stream_packet(0x0001, bytes(17, 0x01));
    c.push_back({"a fixed length type refuses another length", cat({longer, good}),
                 strays_after(kStreamErrLength, longer, 4), {0x0006}});
  }
  {
    bytes swapped = good;
    // Swapping the last two bytes spoils the CRC only while they differ. The packet is read to its
    // end before the check, so no strays follow.
    std::swap(swapped[swapped.size() - 1], swapped[swapped.size() - 2]);
    c.push_back({"a bad CRC drops the packet, the next one passes", cat({swapped, good}), {kStreamErrCrc},
                 {0x0006}});
  }
  // The payload has 298 bytes while the length byte says 3. Trusting that byte would end the
  // packet early and turn the rest into errors.
  c.push_back({"0x4001 ends after its fixed length whatever L says",
               cat({stream_packet(0x4001, bytes(298, 0x11), 'G', 3), good}), {}, {0x4001, 0x0006}});
  // Two entries of 8 bytes follow the count, although the length byte is 0.
  c.push_back({"a beacon list ends after its count's entries",
               cat({stream_packet(0x0002, payload_writer().u8(2).fill(16, 0x21).bytes, 'G', 0), good}), {},
               {0x0002, 0x0006}});
  c.push_back({"a 32-bit beacon list too",
               cat({stream_packet(0x0012, payload_writer().u8(1).fill(14, 0x21).bytes, 'G', 200), good}), {},
               {0x0012, 0x0006}});
  {
    // 200 beacons cannot fit the 1024-byte packet buffer: the packet is dropped without
    // an error when the count wraps, the bytes after that are strays.
    bytes huge = {0xFF, 'G', 0x02, 0x00, 0x00, 200};
    // The list would need 1 + 200 * 8 payload bytes, so the zeros never complete it. The wrap
    // comes at byte 1024 and leaves six strays.
    huge.resize(1030, 0x00);
    c.push_back({"a packet longer than the buffer is dropped at the wrap", cat({huge, good}),
                 std::vector<uint16_t>(1030 - 1024, kStreamErrStart), {0x0006}});
  }
  c.push_back({"sixteen distances fit the record", raw_distances_packet(16, 32 + 12 * 6), {}, {0x0004}});
  {
    bytes seventeen = raw_distances_packet(17, 32 + 13 * 6);
    c.push_back({"seventeen distances are a length error", cat({seventeen, good}),
                 strays_after(kStreamErrLength, seventeen, 4), {0x0006}});
  }
  {
    // By the same formula a length of 2 gives (2 - 8) / 6 = -1 distances.
    bytes negative = raw_distances_packet(0, 2);
    c.push_back({"a length giving fewer than no distances is a length error", cat({negative, good}),
                 strays_after(kStreamErrLength, negative, 4), {0x0006}});
  }
  c.push_back({"an extension block that fits the record", position_with_ext3(195), {}, {0x0011}});
  // One byte more than the 195 that fit. Unlike a length refused in the header, this error comes
  // once for the whole packet, with no strays after it.
  c.push_back({"an extension block beyond the record is a length error",
               cat({position_with_ext3(196), good}), {kStreamErrLength}, {0x0006}});
  return c;
}

}  // namespace

TEST(stream_parser, framing_errors_and_recovery) {
  for (const auto& fc : framing_cases()) {
    SCOPED_TRACE(fc.name);
    tessaro::tparse_stream_packets decoders;
    tessaro::stream_packet_parser parser(decoders);
    collecting_sink sink;
    // Byte by byte, as a slow line delivers it, and in one piece: the same outcome.
    for (uint8_t b : fc.input) parser.feed(&b, 1, sink);
    EXPECT_EQ(sink.errors, fc.errors);
    std::vector<uint16_t> delivered;
    for (const auto& p : sink.packets) delivered.push_back(p.type);
    EXPECT_EQ(delivered, fc.delivered);
    // Nothing may stay buffered, or the next packet would be joined to leftovers.
    EXPECT_EQ(parser.pending_bytes(), 0);

    // A new parser and decoder set keep the first run's state out of this one. Here only the
    // number of packets is compared, not their types.
    collecting_sink whole;
    tessaro::tparse_stream_packets decoders2;
    tessaro::stream_packet_parser parser2(decoders2);
    parser2.feed(fc.input.data(), fc.input.size(), whole);
    EXPECT_EQ(whole.errors, fc.errors);
    EXPECT_EQ(whole.packets.size(), fc.delivered.size());
  }
}

TEST(stream_parser, oversized_extension_is_clamped_to_the_record_offline) {
  // Offline decoding has no error path: the record keeps what fits and nothing past it
  // is written (the sanitizer build checks the bound).
  bytes p = position_with_ext3(230);
  auto* r = static_cast<const rovik_coordinates*>(
      parse_streaming_packet(0x0011, p.data(), int32_t(p.size() - 1)));
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(v(r->ext3_present), 1);
  // The last of the 195 bytes that fit; the 35 after it are dropped.
  EXPECT_EQ(v(r->ext3_data[194]), 194);
  EXPECT_EQ(v(r->address), 9);

  // The length 248 gives 40 distances, of which the record keeps the first 16; the last one kept
  // is 1000 * 16 mm.
  bytes d = raw_distances_packet(40, 32 + 36 * 6);
  auto* rd = static_cast<const raw_distances*>(parse_streaming_packet(0x0004, d.data(), int32_t(d.size() - 1)));
  EXPECT_EQ(v(rd->count), 16);
  EXPECT_EQ(v(rd->distances[15].distance_mm), 16000);
}
