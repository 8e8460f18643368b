// Decoders of the stream packet types: one object per type per list, each holding the
// record it fills, and the list that every reader thread (and the offline parser) owns.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "tessaro.h"
#include "wire/stream_types.h"

namespace tessaro {

// Bytes of a packet before its payload, and around it (header and CRC).
constexpr int kStreamHeaderSize = 5;
constexpr int kStreamFrameOverhead = 7;
// The reader's packet buffer; decoders may read anywhere in it.
constexpr size_t kStreamPacketBufferSize = 1024;

// A callback slot: registration comes from caller threads while reader threads call it.
// A call copies the pair under a short lock and runs outside it; set() returns only once
// every call that may still hold the old pair has left it, so the caller can free what
// the old user data points to. A callback that sets its own slot does not wait for
// itself, but a callback must not wait on a thread that sets its slot.
class stream_callback_slot {
 public:
  void set(const stream_callback_pair& pair);
  // Calls the packet function with (user data, type code, record) when one is set.
  void call_packet(uint16_t type_code, const void* record);
  // Calls the error function with (user data, code); false when none is set.
  bool call_error(uint16_t code);

 private:
  // The pair, entered as a running call; a null function enters nothing.
  stream_callback_pair enter(uint64_t& ticket);
  void leave(uint64_t ticket);
  template <class Call>
  bool run(Call&& call);

  struct running_call {
    uint64_t ticket;
    std::thread::id thread;
  };
  std::mutex lock_;
  std::condition_variable left_;
  stream_callback_pair pair_{};
  uint64_t next_ticket_ = 1;
  std::vector<running_call> running_;
};

class tparse_stream_packet {
 public:
  tparse_stream_packet(uint16_t type_code, char kind, int constant_length)
      : type_code(type_code),
        expected_length(constant_length),
        variable_length(constant_length == 0 ? 1 : 0),
        kind(kind) {}
  virtual ~tparse_stream_packet() = default;

  const uint16_t type_code;
  int expected_length;
  int received_length = 0;
  const uint8_t variable_length;
  const char kind;
  stream_callback_slot callback;

  // True when the reader must drop a packet announcing this length.
  virtual bool length_refused() const {
    return expected_length != 0 && expected_length != received_length;
  }
  virtual bool payload_accepted(int index, uint8_t byte) { return true; }
  // Fills the record from a whole packet (from its 0xFF byte; at least
  // kStreamPacketBufferSize readable bytes) and returns it.
  virtual const void* decode(const uint8_t* packet, int index_bound) = 0;
  virtual size_t record_size() const = 0;

  // Set by decode when the packet announced more entries than the record holds: the
  // record keeps what fits and the reader reports the packet as a length error.
  bool overflowed = false;
};

// One decoder of every type, in the order of the type table.
class tparse_stream_packets {
 public:
  tparse_stream_packets();
  tparse_stream_packets(const tparse_stream_packets&) = delete;
  tparse_stream_packets& operator=(const tparse_stream_packets&) = delete;

  // The first decoder of the type, or null.
  tparse_stream_packet* find(uint16_t type_code) const;
  size_t size() const { return decoders_.size(); }
  tparse_stream_packet& at(size_t i) const { return *decoders_[i]; }

 private:
  std::vector<std::unique_ptr<tparse_stream_packet>> decoders_;
};

// The type codes the library knows, in list order.
using protocol::kStreamTypeCodes;

}  // namespace tessaro
