// Transport-wide state: relay mode and the request counters.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

namespace tessaro {

// Consecutive version reads at address 255, counted per port (32 ports at most).
struct version_prefix_slot {
  const void* port = nullptr;
  int32_t count = 0;
};

struct transport_state {
  std::atomic<bool> relay_mode{false};
  std::atomic<int32_t> rq_total{0};
  std::atomic<int32_t> rq_failed{0};
  std::atomic<uint16_t> reserved_answer{0};
  std::atomic<bool> accept_bad_crc{false};
  std::atomic<int32_t> port_failures{0};
  // Answers that came after their exchange had given up and were thrown away.
  std::atomic<int32_t> late_answers{0};
  std::array<version_prefix_slot, 32> version_prefix{};  // under transaction_lock

  void reset() {
    relay_mode = false;
    rq_total = 0;
    rq_failed = 0;
    reserved_answer = 0;
    accept_bad_crc = false;
    port_failures = 0;
    late_answers = 0;
    version_prefix = {};
  }
  static transport_state& instance();
};

}  // namespace tessaro
