// The USB write trace: while its marker file exists at start-up, every serial write is
// recorded with a monotonic time stamp into a ring that a writer thread empties into
// usb_trace_<stamp>.txt every 200 ms. A stalled writer loses writes, never the ports.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace tessaro {

class usb_trace {
 public:
  static constexpr size_t kRingSize = 8192;
  static constexpr size_t kKeptBytes = 24;
  static constexpr const char* kMarkerName = "_usb_trace_on.txt";

  struct record {
    int64_t counter_ns = 0;
    char port[16] = {};
    uint32_t length = 0;
    uint8_t kept = 0;
    uint8_t data[kKeptBytes] = {};
  };

  static usb_trace& global();

  usb_trace() = default;
  ~usb_trace();

  // Turns tracing on when the marker file exists in the library folder.
  void start_if_marked();
  // Turns tracing on into the given file; the writer thread runs only when asked.
  void start(const std::string& file, bool with_writer_thread);
  // Stops the writer thread and flushes once more.
  void stop();
  bool on() const { return on_; }

  void record_write(const std::string& port, const uint8_t* data, size_t length);
  // Writes the waiting records (oldest first) and the dropped count to the file.
  void flush();
  const std::string& file() const { return file_; }

 private:
  std::string format_time(int64_t counter_ns) const;

  std::mutex lock_;  // guards the ring only; never held while the file is written
  std::vector<record> ring_;
  size_t write_pos_ = 0;
  size_t waiting_ = 0;
  uint64_t dropped_ = 0;
  bool on_ = false;

  std::string file_;
  int64_t start_counter_ns_ = 0;
  std::timespec start_wall_{};

  std::thread writer_;
  std::mutex stop_lock_;
  std::condition_variable stop_cv_;
  bool stop_requested_ = false;
};

int64_t monotonic_ns();

}  // namespace tessaro
