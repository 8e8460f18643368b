/*
 * Sends queued items as UDP datagrams, one thread per slot. Producers push into the ring; run()
 * pops an item, has encode_item build the packet and sends it, sleeping on the ring when it is
 * empty. Destroying a sender stops and joins its thread.
 */
#include "live/outputs/udp_stream_output.h"

#include <chrono>

#include "base/util/stop_wait.h"
#include "base/util/udp_socket.h"

namespace vz {

namespace {
// Items and stops wake the sender at once; the limit only bounds one wait.
constexpr auto kIdleWait = std::chrono::milliseconds(200);
}

tudp_stream_thread::tudp_stream_thread(std::string host, uint16_t port, bool enabled)
    : host_(std::move(host)), port_(port), enabled_(enabled) {}

void tudp_stream_thread::start() {
  // A second call does nothing, even after run() has ended on a failure, since the thread stays
  // joinable until it is joined.
  if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

tudp_stream_thread::~tudp_stream_thread() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

bool tudp_stream_thread::quality_sent(int address) const {
  // Reading as sent spares callers a range check of their own.
  return address < 0 || address > 255 || quality_sent_.test(size_t(address));
}

void tudp_stream_thread::set_quality_sent(int address, bool sent) {
  if (address >= 0 && address <= 255) quality_sent_.set(size_t(address), sent);
}

void tudp_stream_thread::run(std::stop_token stop) {
  if (!enabled_) {
    while (!wait_for_stop(stop, kIdleWait)) {
    }
    return;
  }
  udp_socket socket;
  if (!socket.valid() || !socket.set_destination(host_, port_)) {
    failed_ = true;
    return;
  }
  // Larger than the largest framed packet, 5 + 255 + 2 = 262 bytes.
  std::array<uint8_t, 2048> packet{};
  while (!stop.stop_requested()) {
    auto item = ring_.pop();
    if (!item) {
      ring_.wait_for_item(stop, kIdleWait);
      continue;
    }
    // An item with no kind set encodes to 0 bytes and is dropped without a send.
    const size_t length = encode_item(packet, *item);
    // UDP gives no acknowledgement: a datagram that cannot go out is not retried.
    if (length > 0 && socket.send(packet.data(), length)) ++sent_;
  }
}

void udp_stream_output::udp_stream_start(int slot, const std::string& host, uint16_t port, bool enabled) {
  if (slot < 0 || slot >= kUdpStreamSlots) return;
  // Joins the old sender before the new one is built, so two never serve one slot at the same
  // time.
  slots_[size_t(slot)].reset();
  slots_[size_t(slot)] = std::make_unique<tudp_stream_thread>(host, port, enabled);
  slots_[size_t(slot)]->start();
}

tudp_stream_thread* udp_stream_output::sender(int slot) const {
  if (slot < 0 || slot >= kUdpStreamSlots) return nullptr;
  return slots_[size_t(slot)].get();
}

void udp_stream_output::stop_all() {
  for (auto& s : slots_) s.reset();
}

}  // namespace vz
