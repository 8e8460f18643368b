// Serves a simulated network on a pseudo-terminal: the library opens the slave side as
// it would open a USB serial port.
#pragma once

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/devsim/sim_network.h"

namespace devsim {

class pty_link {
 public:
  explicit pty_link(sim_network& net);
  ~pty_link();

  // Opens the pseudo-terminal and starts serving, returning once the serving thread runs;
  // false with a message on failure.
  bool start(std::string* error = nullptr);
  // Closes the master side: the library's end sees the device go away. A write held up
  // by a full line gives up.
  void stop();

  const std::string& slave_path() const { return slave_path_; }
  // Sends bytes nobody asked for (stream data, line noise).
  void send_raw(const std::vector<uint8_t>& bytes);
  // Bytes received that did not form a request (kept for tests).
  size_t discarded_bytes() const { return discarded_.load(); }
  // Paces both directions as a serial line of `baud` 8N1 carries them (ten bits a byte):
  // a request is handled once its last byte would have arrived, and the bytes sent reach
  // the other end no sooner than the line would have delivered them. 0 (the default)
  // passes bytes as fast as the pseudo-terminal takes them. Set before start().
  void set_line_rate(uint32_t baud);
  std::chrono::nanoseconds byte_time() const { return byte_time_; }

 private:
  // How long a write waits for a line that takes no bytes before it drops them.
  static constexpr std::chrono::milliseconds kStalledWriteLimit{1000};

  using line_clock = std::chrono::steady_clock;

  void serve();
  void write_all(const uint8_t* data, size_t length);
  // Writes bytes the line has carried by now; false when the link gave up.
  bool write_now(const uint8_t* data, size_t length, line_clock::time_point& give_up);

  sim_network& net_;
  int master_ = -1;
  int slave_keep_ = -1;  // keeps the line open between the library's opens
  int wake_[2] = {-1, -1};
  std::string slave_path_;
  std::thread thread_;
  std::atomic<bool> running_{false};
  std::mutex write_lock_;
  std::atomic<size_t> discarded_{0};
  std::chrono::nanoseconds byte_time_{0};
  // When the line towards the library is free again (under write_lock_).
  line_clock::time_point send_free_{};
};

}  // namespace devsim
