// The platform layer of a serial port: a tty opened raw at 115200 8N1, with the
// Windows-style read and write time-outs (interval, per byte, constant) emulated on
// poll(). Nothing above this file touches termios or file descriptors.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>

#include "wire/tty_names.h"

namespace tessaro {

struct serial_timeouts {
  uint32_t read_interval = 0;  // largest gap between two bytes once the first arrived
  uint32_t read_per_byte = 0;
  uint32_t read_constant = 0;
  uint32_t write_per_byte = 0;
  uint32_t write_constant = 0;
  // What a read of `count` bytes waits for them in all.
  uint32_t read_total_ms(size_t count) const { return read_constant + read_per_byte * uint32_t(count); }
};

struct serial_io_result {
  bool ok = false;   // the system call itself succeeded
  size_t count = 0;  // bytes moved
  int error = 0;     // errno of the failure, 0 when ok
};

// True for errors that mean the device is gone or unusable: the port must be closed.
bool serial_error_is_fatal(int error);

class serial_line {
 public:
  serial_line() = default;
  ~serial_line() { close(); }
  serial_line(const serial_line&) = delete;
  serial_line& operator=(const serial_line&) = delete;

  // Opens a tty character device (O_NOCTTY, checked with isatty) and applies raw
  // 115200 8N1 without flow control, DTR and RTS on. Returns 0 or the errno; a path
  // that is not a tty is refused with ENOTTY.
  int open(const std::string& path);
  void close_fd_only();
  // Closes; returns 0 or the errno of the last attempt.
  int close();
  bool is_open() const { return fd_ >= 0; }

  void set_timeouts(const serial_timeouts& t) { timeouts_ = t; }
  const serial_timeouts& timeouts() const { return timeouts_; }

  // Blocks until `count` bytes arrived, the total time-out ran out, the gap after a
  // received byte exceeded the interval, or `complete` (when given) says that the bytes
  // so far form a whole answer. Takes up to `at_most` bytes (at least `count`) of what is
  // there by then. Once bytes began to come, the wait for the rest lasts as long as the
  // line needs to carry them, rather than waking for every piece the line delivers.
  // `under_way` says that the bytes asked for continue an answer whose first bytes came
  // already: the read then takes what is there and sleeps through the rest's wire time
  // before it polls, as it does once bytes of its own came.
  serial_io_result read(uint8_t* buffer, size_t count,
                        bool (*complete)(const uint8_t*, size_t) = nullptr, size_t at_most = 0,
                        bool under_way = false);
  // The next read's time-out counts from `start` rather than from when it is called (the
  // caller read the clock just before); only that read, whatever it does. The stream reader
  // may read the line between a request's write and its answer's read, so the mark is
  // atomic; a read of the reader that takes it only counts from a moment earlier.
  void next_read_counts_from(std::chrono::steady_clock::time_point start) {
    next_read_start_ns_.store(start.time_since_epoch().count() | 1, std::memory_order_relaxed);
  }
  // Blocks until all bytes are written or the write time-out ran out.
  serial_io_result write(const uint8_t* data, size_t length);
  // Bytes waiting in the input queue; -1 with errno on failure.
  long bytes_waiting(int* error = nullptr) const;
  // Bytes the input queue holds now, counted without a poll: cheaper before every
  // exchange, but a hung-up line reads as empty (the exchange's own write and read notice
  // it); -1 with errno on failure.
  long bytes_queued(int* error = nullptr) const;
  // Discards what waits in the input queue.
  void discard_input();

 private:
  int fd_ = -1;
  serial_timeouts timeouts_{};
  // The marked start in the clock's ticks (odd, so that 0 means none), or 0.
  std::atomic<std::chrono::steady_clock::rep> next_read_start_ns_{0};
};

}  // namespace tessaro
