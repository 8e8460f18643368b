// Serves a simulated network as a network modem: request frames arrive in the UDP
// envelope on 127.0.0.1, and each answer frame goes back as one answer datagram under
// the request's index.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tools/devsim/bounded_log.h"
#include "tools/devsim/sim_network.h"

namespace devsim {

class udp_link {
 public:
  explicit udp_link(sim_network& net);
  ~udp_link();

  // Binds 127.0.0.1:port (0: the system chooses) and starts serving, returning once the
  // serving thread runs; false with a message on failure.
  bool start(uint16_t port = 0, std::string* error = nullptr);
  void stop();
  uint16_t port() const { return port_; }

  // One request datagram as it arrived; the latest kKeptArrivals are kept for tests.
  static constexpr size_t kKeptArrivals = 10000;
  struct arrival {
    uint32_t index = 0;
    std::vector<uint8_t> frame;
    uint16_t from_port = 0;
    std::chrono::steady_clock::time_point at;
  };
  std::vector<arrival> arrivals() const;

  // Sends a datagram nobody asked for to whoever sent the last request.
  void send_raw(const std::vector<uint8_t>& bytes);

 private:
  void serve();
  void answer(const sockaddr_in& to, uint32_t index, const uint8_t* frame, size_t length);
  void send_answer(const sockaddr_in& to, uint32_t index, const std::vector<uint8_t>& payload);
  void send_foreign_burst(const sockaddr_in& to, uint32_t index, const std::vector<uint8_t>& payload,
                          uint32_t count);

  sim_network& net_;
  int sock_ = -1;
  int wake_[2] = {-1, -1};
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> running_{false};
  mutable std::mutex lock_;  // arrivals and the last sender
  bounded_log<arrival> arrivals_{kKeptArrivals};
  sockaddr_in last_sender_{};
  bool have_sender_ = false;
};

}  // namespace devsim
