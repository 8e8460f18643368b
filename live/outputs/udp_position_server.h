// The UDP position server: one thread per server slot that answers position and IMU
// requests (udp_server_request.h) with one stream packet back to the requester. It listens
// only on the configured address (loopback unless the operator names another) and sets its
// listening flag only once the bind succeeded; a failed bind is retried with a growing
// pause (up to 1 s), so a port in use does not spin.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "live/outputs/udp_server_request.h"

namespace vz {

constexpr int kUdpServerSlots = 2;

class tudp_server_thread {
 public:
  // Port 0: the server never listens. sources and files (nullptr: the file-transfer form
  // is not answered) must outlive the server.
  tudp_server_thread(std::string bind_address, uint16_t port, udp_server_sources& sources, udp_file_transfer* files);
  ~tudp_server_thread();  // stops and joins (within one receive wait)
  tudp_server_thread(const tudp_server_thread&) = delete;
  tudp_server_thread& operator=(const tudp_server_thread&) = delete;

  uint16_t port() const { return port_; }
  bool listening() const { return listening_; }
  uint64_t answered() const { return answered_; }

 private:
  void run(std::stop_token stop);

  const std::string bind_address_;
  const uint16_t port_;
  udp_server_sources& sources_;
  udp_file_transfer* const files_;
  std::atomic<bool> listening_{false};
  std::atomic<uint64_t> answered_{0};
  std::jthread thread_;
};

class udp_position_server {
 public:
  udp_position_server(udp_server_sources& sources) : sources_(sources) {}
  ~udp_position_server() { stop_all(); }

  // Replaces the slot's server (the old one is stopped and joined first); a slot of 2 or
  // more does nothing.
  void udp_server_start(int slot, const std::string& bind_address, uint16_t port, udp_file_transfer* files);
  tudp_server_thread* server(int slot) const;
  // Slot 0 for the status bar: -1 no server or not listening, 0 port 0, else the port.
  int udp_server_port_state() const;
  void stop_all();

 private:
  udp_server_sources& sources_;
  std::array<std::unique_ptr<tudp_server_thread>, kUdpServerSlots> slots_;
};

// The status bar's text for udp_server_port_state().
std::string udp_server_status_text(int port_state);

}  // namespace vz
