// Port items: every link to a device is one, a USB serial port or a UDP link.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>

namespace tessaro {

// Day-based date-time (days since 1899-12-30), the time unit of the program's records.
double now_days();
constexpr double kMsPerDay = 86400000.0;

// Tells a read that the bytes received so far already form a whole answer, so that it
// ends at once instead of waiting out its time-out.
using answer_complete_fn = bool (*)(const uint8_t* bytes, size_t count);

class tcomm_port_item {
 public:
  virtual ~tcomm_port_item() = default;

  std::atomic<uint8_t> status_changed{1};
  std::atomic<uint8_t> was_opened{0};
  std::atomic<uint8_t> is_open{0};
  std::atomic<uint8_t> version_known{0};
  uint32_t port_number = 0;
  // Set by the thread that makes requests; other threads read it as it stands.
  std::atomic<uint8_t> timeout_profile{0};
  uint8_t seen = 0;
  // The unit on the port answering its own requests: when the first request to it (address
  // 255) that got no answer went out since the port last answered anything, in
  // steady-clock nanoseconds; 0 while it answers. Requests relayed to the devices behind it
  // never start the count (one silent beacon says nothing of the modem), though any
  // answer ends it. Written by the exchange, read by any thread without a lock.
  std::atomic<int64_t> unanswered_since_ns{0};
  // Answers of any kind the port gave since it was made (the count's end, seen from outside).
  std::atomic<uint32_t> answers_seen{0};
  // Bumped by whatever reads or writes the line outside the exchange (the stream reader's
  // reads, the raw bytes it sends) and by every open and close: an exchange that sees it
  // unchanged since the last one knows that nothing but the exchanges used the line.
  std::atomic<uint32_t> line_touches{0};
  // Kept by the exchange under transaction_lock: how many exchanges in a row took exactly
  // their answer with nothing before it on the line, and the line_touches the last one saw.
  uint32_t exchanges_in_step = 0;
  uint32_t touches_seen = 0;

  virtual void set_restart_hold(double until_days) {}
  virtual uint8_t write(const uint8_t* data, size_t capacity, size_t length) = 0;
  // count is the number wanted on entry and the number received on return; a serial
  // port takes up to `capacity` bytes of what is there once those came. A read that
  // collects bytes ends early once `complete` says they form a whole answer.
  virtual uint8_t read(uint8_t* buffer, size_t capacity, size_t& count,
                       answer_complete_fn complete = nullptr) = 0;
  // As read, for the rest of an answer whose first bytes came already: a port that knows
  // its line's rate waits for the rest as the line carries it, not for each piece of it.
  virtual uint8_t read_rest(uint8_t* buffer, size_t capacity, size_t& count) {
    return read(buffer, capacity, count);
  }
  // The request was written at `sent`: the next read's time-out counts from then, so that
  // the exchange reads the clock once for its request and the first read of its answer.
  virtual void next_read_counts_from(std::chrono::steady_clock::time_point sent) {}
  virtual uint32_t bytes_available() { return 0; }
  // What the exchange drains before its request: as bytes_available, where a port can
  // count it more cheaply without noticing a lost line.
  virtual uint32_t bytes_to_drain() { return bytes_available(); }
  virtual void close() = 0;

  // Selects time-out profile 0..4 and applies it; true when applied to an open serial
  // port. A UDP port only takes the profile's answer margin.
  virtual bool apply_timeout_profile(uint8_t profile) = 0;
  virtual bool is_serial() const { return false; }
  // How long a read of `count` bytes waits for them under the profile in force; 0 where
  // the port sets no such bound.
  virtual uint32_t read_wait_ms(size_t count) const { return 0; }
  virtual std::string display_name() const = 0;
};

}  // namespace tessaro
