/*
 * Assembles stream packets byte by byte, so a packet may be split over several feed calls. The
 * number of bytes held selects the check for each new byte, and a failed check drops the packet
 * and reports a code. A packet with a matching CRC reaches the sink raw, then decoded.
 */
#include "tessaro/stream/stream_parser.h"

#include "wire/bytes.h"
#include "wire/crc16.h"

namespace tessaro {

void stream_packet_parser::feed(const uint8_t* data, size_t length, stream_packet_sink& sink) {
  for (size_t i = 0; i < length; ++i) {
    buffer_[count_] = data[i];
    count_ = (count_ + 1) % int(kStreamPacketBufferSize);
    feed_byte(data[i], sink);
  }
}

void stream_packet_parser::feed_byte(uint8_t byte, stream_packet_sink& sink) {
  // count_ already includes this byte, so case 1 is a packet's first byte.
  switch (count_) {
    case 0:  // the buffer wrapped: the packet can never complete
      reset();
      return;
    case 1:
      if (byte != kStartByte) fail(kStreamErrStart, sink);
      return;
    case 2:
      if (byte != 'G' && byte != 'J') fail(kStreamErrKind, sink);
      return;
    case 3:
      return;
    case 4:
      current_ = decoders_.find(load_le<uint16_t>(buffer_ + 2));
      if (!current_) fail(kStreamErrType, sink);
      return;
    case 5:
      if (!current_) return fail(kStreamErrNoDecoderLength, sink);
      current_->received_length = byte;
      if (current_->variable_length) current_->expected_length = byte;
      if (current_->length_refused()) fail(kStreamErrLength, sink);
      return;
    default:
      break;
  }
  if (!current_) return fail(kStreamErrNoDecoderPayload, sink);
  // The sixth byte has payload index 0; the CRC bytes pass through this check too.
  if (!current_->payload_accepted(count_ - 6, byte)) return fail(kStreamErrPayload, sink);
  if (count_ < current_->expected_length + kStreamFrameOverhead) return;
  // The CRC over the whole packet, its own two bytes included, is zero when they match.
  if (crc16(buffer_, size_t(count_)) != 0) return fail(kStreamErrCrc, sink);
  sink.on_raw_packet(buffer_, size_t(count_));
  // Kept because reset() clears current_; resetting before the record's callback leaves the parser
  // ready even if that throws.
  tparse_stream_packet& decoder = *current_;
  const void* record = decoder.decode(buffer_, count_ - 1);
  reset();
  if (decoder.overflowed) sink.on_stream_error(kStreamErrLength);
  else if (record) sink.on_stream_packet(decoder, record);
}

}  // namespace tessaro
