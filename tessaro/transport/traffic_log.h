// The traffic log: logs/err_traffic.log in the library's folder, switched on and off by
// the host; the library appends a line per transaction, port event and link change.
// Lines reach the file in batches: at most kFlushDelay after they were written, when the
// buffer fills, and at stop.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

namespace tessaro {

class traffic_log {
 public:
  static constexpr std::chrono::milliseconds kFlushDelay{200};

  static traffic_log& instance();
  ~traffic_log();

  // Opens the log when closed, then appends "<date time>: <text>" with CR LF.
  void write(std::string_view text);
  // Appends only while the log is open.
  void write_cond(std::string_view text);
  void start() { write("start"); }
  void stop();
  // Whether the log is open; callers check it before they build a line.
  bool is_open() const { return open_.load(std::memory_order_acquire); }
  // Writes out the lines still buffered.
  void flush();

  // The log's path: logs/ in the library folder, or the library folder itself when
  // logs/ cannot be created.
  static std::string file_path();

 private:
  void append_locked(std::string_view text);
  void run_flusher();

  std::mutex lock_;
  std::atomic<bool> open_{false};
  std::FILE* file_ = nullptr;
  // Lines written but not yet flushed, and when the first of them was.
  bool dirty_ = false;
  std::chrono::steady_clock::time_point dirty_since_{};
  // Started with the first open; sleeps until a line waits, then flushes after the delay.
  std::thread flusher_;
  std::condition_variable flusher_cv_;
  bool flusher_stop_ = false;
};

// Length-prefixed text of the interface (length byte, then characters) to a string.
std::string from_length_prefixed(const uint8_t* text);

}  // namespace tessaro
