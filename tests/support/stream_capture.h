// Catching what the stream parser and the reader threads deliver.
#pragma once

#include <chrono>
#include <cstring>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "tessaro.h"
#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_parser.h"

namespace testsupport {

// Polls until the condition holds or the time runs out; returns the condition.
inline bool wait_until(const std::function<bool()>& done, int timeout_ms = 2000) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return done();
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

// Fields of the packed records are unaligned: copy one before an assertion binds a
// reference to it.
template <class T>
T v(T field) {
  return field;
}

struct captured_packet {
  uint16_t type = 0;
  std::vector<uint8_t> record;
  std::thread::id thread;
  uintptr_t record_address = 0;
};

inline std::vector<uint8_t> record_bytes(uint16_t type, const void* record) {
  static const tessaro::tparse_stream_packets sizes;
  const size_t n = sizes.find(type)->record_size();
  const auto* p = static_cast<const uint8_t*>(record);
  return std::vector<uint8_t>(p, p + n);
}

// What the parser hands to its sink, in order.
struct collecting_sink final : tessaro::stream_packet_sink {
  std::vector<uint16_t> errors;
  std::vector<captured_packet> packets;
  void on_stream_error(uint16_t code) override { errors.push_back(code); }
  void on_stream_packet(tessaro::tparse_stream_packet& d, const void* record) override {
    packets.push_back({d.type_code, record_bytes(d.type_code, record), std::this_thread::get_id(),
                       reinterpret_cast<uintptr_t>(record)});
  }
};

// Packet and error callbacks of the library, collected under a lock.
class callback_log {
 public:
  // Called on the reader thread with each record; may look at it during the call.
  std::function<void(uint16_t type, const void* record)> inspect;

  stream_callback_pair pair() {
    stream_callback_pair p{};
    p.function.packet = &callback_log::on_packet;
    p.user_data = this;
    return p;
  }
  stream_callback_pair error_pair() {
    stream_callback_pair p{};
    p.function.error = &callback_log::on_error;
    p.user_data = this;
    return p;
  }
  std::vector<captured_packet> packets() const {
    std::lock_guard<std::mutex> g(lock_);
    return packets_;
  }
  std::vector<uint16_t> errors() const {
    std::lock_guard<std::mutex> g(lock_);
    return errors_;
  }
  size_t count() const {
    std::lock_guard<std::mutex> g(lock_);
    return packets_.size();
  }

 private:
  static void on_packet(void* self, uint16_t type, const void* record) {
    auto* log = static_cast<callback_log*>(self);
    if (log->inspect) log->inspect(type, record);
    std::lock_guard<std::mutex> g(log->lock_);
    log->packets_.push_back({type, record_bytes(type, record), std::this_thread::get_id(),
                             reinterpret_cast<uintptr_t>(record)});
  }
  static void on_error(void* self, uint16_t code) {
    auto* log = static_cast<callback_log*>(self);
    std::lock_guard<std::mutex> g(log->lock_);
    log->errors_.push_back(code);
  }

  mutable std::mutex lock_;
  std::vector<captured_packet> packets_;
  std::vector<uint16_t> errors_;
};

}  // namespace testsupport
