// The byte-by-byte assembly of stream packets: start byte, kind, type code, length,
// payload and CRC, with the framing error codes the error callback reports.
#pragma once

#include <cstddef>
#include <cstdint>

#include "tessaro/stream/stream_decoders.h"

namespace tessaro {

enum stream_error_code : uint16_t {
  kStreamErrStart = 1,         // first byte not 0xFF
  kStreamErrKind = 2,          // second byte neither 'G' nor 'J'
  kStreamErrType = 3,          // no decoder for the type code
  kStreamErrNoDecoderLength = 4,
  kStreamErrLength = 5,        // the decoder refuses the length
  kStreamErrNoDecoderPayload = 6,
  kStreamErrPayload = 7,       // the decoder refuses a payload byte
  kStreamErrCrc = 8,
};

class stream_packet_sink {
 public:
  virtual void on_stream_error(uint16_t code) = 0;
  // A checked packet's decoded record, valid until the decoder's next packet.
  virtual void on_stream_packet(tparse_stream_packet& decoder, const void* record) = 0;
  // A checked packet's bytes as they came, before its decoding; valid during the call.
  virtual void on_raw_packet(const uint8_t* packet, size_t length) { (void)packet, (void)length; }

 protected:
  ~stream_packet_sink() = default;
};

class stream_packet_parser {
 public:
  static constexpr uint8_t kStartByte = 0xFF;

  explicit stream_packet_parser(tparse_stream_packets& decoders) : decoders_(decoders) {}

  // Feeds the bytes in order; an error never re-examines the byte that caused it.
  void feed(const uint8_t* data, size_t length, stream_packet_sink& sink);
  // Back to waiting for a start byte.
  void reset() {
    count_ = 0;
    current_ = nullptr;
  }
  int pending_bytes() const { return count_; }

 private:
  void feed_byte(uint8_t byte, stream_packet_sink& sink);
  void fail(uint16_t code, stream_packet_sink& sink) {
    reset();
    sink.on_stream_error(code);
  }

  tparse_stream_packets& decoders_;
  // A packet that does not end within the buffer is dropped when the count wraps.
  uint8_t buffer_[kStreamPacketBufferSize] = {};
  int count_ = 0;
  tparse_stream_packet* current_ = nullptr;
};

}  // namespace tessaro
