// The UDP stream output: two sender slots, each holding at most one tudp_stream_thread
// that sends one datagram per queued item to its destination. The GUI thread queues and
// starts; each sender drains its ring on its own thread.
#pragma once

#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "live/outputs/item_ring.h"
#include "live/outputs/udp_packets.h"

namespace vz {

constexpr int kUdpStreamSlots = 2;

class tudp_stream_thread {
 public:
  // A disabled sender never sends and never drains its ring. Items may be queued before
  // start(); udp_stream_start starts the sender at once.
  tudp_stream_thread(std::string host, uint16_t port, bool enabled);
  void start();
  // Stops and joins: the item in hand is finished, queued items are lost.
  ~tudp_stream_thread();
  tudp_stream_thread(const tudp_stream_thread&) = delete;
  tudp_stream_thread& operator=(const tudp_stream_thread&) = delete;

  // Producers (the hub, on the GUI thread). False when the ring was full.
  bool queue(udp_stream_item item) { return ring_.push(std::move(item)); }
  // Whether the address's quality went out since its last position; GUI thread only.
  // Addresses outside 0..255 have no mark: they read as sent and are never marked.
  bool quality_sent(int address) const;
  void set_quality_sent(int address, bool sent);

  bool enabled() const { return enabled_; }
  // Set when the destination could not be set: the sender has ended and sends nothing.
  bool failed() const { return failed_; }
  uint64_t sent() const { return sent_; }

 private:
  void run(std::stop_token stop);

  const std::string host_;
  const uint16_t port_;
  const bool enabled_;
  item_ring<udp_stream_item> ring_;
  std::bitset<256> quality_sent_;
  std::atomic<bool> failed_{false};
  std::atomic<uint64_t> sent_{0};
  std::jthread thread_;
};

class udp_stream_output {
 public:
  ~udp_stream_output() { stop_all(); }

  // Replaces the slot's sender with a new one (the old one is stopped and joined first);
  // a slot of 2 or more does nothing.
  void udp_stream_start(int slot, const std::string& host, uint16_t port, bool enabled);
  // The slot's sender, or nullptr (no sender, or a slot outside 0..1).
  tudp_stream_thread* sender(int slot) const;
  // Stops and joins every sender (program exit).
  void stop_all();

 private:
  std::array<std::unique_ptr<tudp_stream_thread>, kUdpStreamSlots> slots_;
};

}  // namespace vz
