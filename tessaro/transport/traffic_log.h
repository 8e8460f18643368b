// The traffic log: logs/err_traffic.log in the library's folder, switched on and off by
// the host; the library appends a line per transaction, port event and link change.
#pragma once

#include <cstdio>
#include <mutex>
#include <string>

namespace tessaro {

class traffic_log {
 public:
  static traffic_log& instance();

  // Opens the log when closed, then appends "<date time>: <text>" with CR LF.
  void write(const std::string& text);
  // Appends only while the log is open.
  void write_cond(const std::string& text);
  void start() { write("start"); }
  void stop();
  bool is_open() const;

  // The log's path: logs/ in the library folder, or the library folder itself when
  // logs/ cannot be created.
  static std::string file_path();

 private:
  void append_locked(const std::string& text);
  mutable std::mutex lock_;
  bool open_ = false;
  std::FILE* file_ = nullptr;
};

// Length-prefixed text of the interface (length byte, then characters) to a string.
std::string from_length_prefixed(const uint8_t* text);

}  // namespace tessaro
