/*
 * Runs the server threads that answer UDP requests. Each thread binds its socket, then receives
 * one datagram at a time, hands it to udp_server_handle_request and sends any answer back to the
 * sender's address. The slots own the threads, and destroying a thread object stops and joins it.
 * listening_ and answered_ are atomic because other threads read them while run() writes them.
 */
#include "live/outputs/udp_position_server.h"

#include <algorithm>
#include <chrono>

#include "base/state/global_state.h"
#include "base/util/stop_wait.h"
#include "base/util/udp_socket.h"

namespace vz {

namespace {
constexpr auto kIdleWait = std::chrono::milliseconds(200);
// The pause doubles from 10 ms: 10, 20, 40 and so on to 640, then stays at 1000.
constexpr auto kFirstBindRetry = std::chrono::milliseconds(10);
constexpr auto kLastBindRetry = std::chrono::milliseconds(1000);
// A stop is seen within one receive wait.
constexpr int kReceiveWaitMs = 200;
}  // namespace

tudp_server_thread::tudp_server_thread(std::string bind_address, uint16_t port, udp_server_sources& sources,
                                       udp_file_transfer* files)
    : bind_address_(std::move(bind_address)), port_(port), sources_(sources), files_(files) {
  // Started in the body, when all the members that run() uses are initialised.
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

tudp_server_thread::~tudp_server_thread() {
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void tudp_server_thread::run(std::stop_token stop) {
  listening_ = false;
  if (port_ == 0) {
    // With port 0 the thread only waits for its stop, and listening_ stays false.
    while (!wait_for_stop(stop, kIdleWait)) {
    }
    return;
  }
  auto retry = kFirstBindRetry;
  std::unique_ptr<udp_socket> socket;
  while (!stop.stop_requested()) {
    // Each attempt gets a fresh socket; a failed one is closed before the pause.
    socket = std::make_unique<udp_socket>();
    if (socket->valid() && socket->bind(bind_address_, port_)) break;
    socket.reset();
    // A stop ends the pause at once.
    if (wait_for_stop(stop, retry)) break;
    retry = std::min(retry * 2, kLastBindRetry);
  }
  // No socket here means that the stop came before a bind succeeded.
  if (!socket) return;
  listening_ = true;
  std::array<uint8_t, kUdpRequestMax> request{};
  std::array<uint8_t, kUdpAnswerMax> answer{};
  // The test point belongs to this run, so a restarted server begins again at 0, 0.
  test_point point;
  while (!stop.stop_requested()) {
    request.fill(0);  // nothing of an earlier, longer request is read as part of this one
    sockaddr_in from{};
    const long length = socket->receive(request.data(), request.size(), kReceiveWaitMs, &from);
    // A negative length leads back to the stop check. An empty datagram passes, but the handler
    // refuses anything under 8 bytes.
    if (length < 0 || app_closing()) continue;
    const size_t n = udp_server_handle_request(std::span<const uint8_t>(request.data(), size_t(length)), answer,
                                               sources_, point, files_);
    if (n > 0 && socket->send_to(answer.data(), n, from)) ++answered_;
  }
  listening_ = false;
}

void udp_position_server::udp_server_start(int slot, const std::string& bind_address, uint16_t port,
                                           udp_file_transfer* files) {
  if (slot < 0 || slot >= kUdpServerSlots) return;
  // The old thread must end and release its port before the new one tries to bind, possibly to the
  // same port.
  slots_[size_t(slot)].reset();
  slots_[size_t(slot)] = std::make_unique<tudp_server_thread>(bind_address, port, sources_, files);
}

tudp_server_thread* udp_position_server::server(int slot) const {
  if (slot < 0 || slot >= kUdpServerSlots) return nullptr;
  return slots_[size_t(slot)].get();
}

int udp_position_server::udp_server_port_state() const {
  const tudp_server_thread* s = slots_[0].get();
  if (!s) return -1;
  if (s->port() == 0) return 0;
  return s->listening() ? int(s->port()) : -1;
}

void udp_position_server::stop_all() {
  for (auto& s : slots_) s.reset();
}

std::string udp_server_status_text(int port_state) {
  if (port_state > 0) return "UDP port: " + std::to_string(port_state);
  if (port_state < 0) return "UDP port not opened";
  // Port 0 is no failure, so the text stays empty.
  return std::string();
}

}  // namespace vz
