// A robot on the Wi-Fi network as the UDP robot server meets it, on loopback: it listens
// on its own port, keeps every datagram it receives and answers through a rule the test
// gives (by default as devsim's robot does: every chunk, every lines datagram
// acknowledged, its stored lines handed out a few at a time). Also the GUI thread and the robot control
// window the server posts to, as the test drains them.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/util/bytes.h"
#include "base/util/udp_socket.h"
#include "robots/config/motors_log.h"
#include "robots/payload/user_payload.h"
#include "robots/udp/udp_robot_links.h"
#include "robots/udp/udp_robot_protocol.h"
#include "robots/udp/udp_robot_server.h"
#include "tools/devsim/wifi_robot.h"

namespace vz::testing_udp {

using bytes = std::vector<uint8_t>;

inline bool wait_until(const std::function<bool()>& done, std::chrono::milliseconds limit = std::chrono::seconds(15)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

// A Kubrel-2 robot's server on a free port pair of 127.0.0.1, talking to the robot port
// given; nullptr (with a test failure) when no pair was free.
inline std::unique_ptr<tudp_robot_server_thread> start_loopback_server(int32_t robot_address, uint16_t robot_port,
                                                                       udp_robot_link_set* links) {
  std::mt19937 random{std::random_device{}()};
  for (int attempt = 0; attempt < 50; ++attempt) {
    udp_robot_server_options o;
    o.bind_address = "127.0.0.1";
    o.robot_port = robot_port;
    o.answer_wait_ms = 300;
    o.links = links;
    const uint16_t port = uint16_t(std::uniform_int_distribution<int>(20001, 60999)(random));
    auto server = std::make_unique<tudp_robot_server_thread>(robot_address, port,
                                                             make_user_payload(payload_class::kubrel2), o);
    if (!wait_until([&] { return server->serving() || server->ended(); })) break;
    if (server->serving()) return server;
  }
  ADD_FAILURE() << "no free port pair on loopback";
  return nullptr;
}

inline bytes ack(uint16_t code, uint32_t value) {
  bytes d(8, 0);
  put_u16_le(d.data(), 0, code);
  put_u32_le(d.data(), 4, value);
  return d;
}

inline bytes lines_answer(uint32_t first, uint32_t total, const std::vector<std::string>& lines) {
  bytes d(udp_robot_protocol::kLinesAnswerHeader, 0);
  put_u16_le(d.data(), 0, udp_robot_protocol::kLinesAnswer);
  put_u16_le(d.data(), 4, uint32_t(lines.size()));
  put_u32_le(d.data(), 6, first);
  put_u32_le(d.data(), 10, total);
  for (const std::string& l : lines) {
    d.push_back(uint8_t(l.size()));
    d.insert(d.end(), l.begin(), l.end());
  }
  return d;
}

inline bytes text_line(const std::string& text, size_t announced) {
  bytes d = {0x02, 0x01, uint8_t(announced), 0};
  d.insert(d.end(), text.begin(), text.end());
  return d;
}

class fake_robot {
 public:
  // Answers to one datagram; nth counts the datagrams of its code and first field (the
  // chunk offset, the first line index) from 0, so a rule can lose the first ones.
  using rule = std::function<std::vector<bytes>(const bytes& datagram, int nth)>;

  explicit fake_robot(const std::string& address = "127.0.0.1", uint16_t port = 0) {
    bound_ = socket_.bind(address, port);
    thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
  }
  ~fake_robot() {
    thread_.request_stop();
    thread_.join();
  }
  bool bound() const { return bound_; }
  uint16_t port() const { return socket_.local_port(); }

  // Where the robot's answers and own datagrams go: the server's receive port.
  void talk_to(uint16_t server_port) { server_port_ = server_port; }
  void set_rule(rule r) {
    std::lock_guard g(lock_);
    rule_ = std::move(r);
  }
  void set_script(std::vector<std::string> lines, size_t per_answer) {
    std::lock_guard g(lock_);
    state_.set_lines(std::move(lines));
    state_.lines_per_answer = per_answer;
  }
  void send(const bytes& d) {
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(server_port_);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socket_.send_to(d.data(), d.size(), to);  // from the robot's own address
  }

  std::vector<bytes> received(uint16_t code) const {
    std::lock_guard g(lock_);
    std::vector<bytes> out;
    for (const bytes& d : received_)
      if (d.size() >= 2 && get_u16_at(d.data(), 0) == code) out.push_back(d);
    return out;
  }
  size_t count(uint16_t code) const { return received(code).size(); }

  // The honest robot's answer: devsim's robot keeps what it is sent and answers it.
  std::vector<bytes> honest(const bytes& d) { return state_.answer(d.data(), d.size()); }

 private:
  void run(std::stop_token stop) {
    while (!stop.stop_requested()) {
      uint8_t buffer[2048];
      const long n = socket_.receive(buffer, sizeof buffer, 20, nullptr);
      if (n < 2) continue;
      const bytes d(buffer, buffer + n);
      std::vector<bytes> answers;
      {
        std::lock_guard g(lock_);
        received_.push_back(d);
        const uint64_t key = uint64_t(get_u16_at(d.data(), 0)) << 32 | (n >= 8 ? get_u32_at(d.data(), 4) : 0);
        const int nth = seen_[key]++;
        answers = rule_ ? rule_(d, nth) : honest(d);
      }
      for (const bytes& a : answers) send(a);
    }
  }

  udp_socket socket_;
  bool bound_ = false;
  std::atomic<uint16_t> server_port_{0};
  mutable std::mutex lock_;
  rule rule_;
  devsim::wifi_robot_state state_;
  std::vector<bytes> received_;
  std::map<uint64_t, int> seen_;
  std::jthread thread_;
};

// The GUI thread as the test drains it.
class queued_gui : public udp_robot_gui_thread {
 public:
  void post(std::function<void()> call) override {
    std::lock_guard g(lock_);
    calls_.push_back(std::move(call));
  }
  size_t drain() {
    std::vector<std::function<void()>> calls;
    {
      std::lock_guard g(lock_);
      calls.swap(calls_);
    }
    for (auto& c : calls) c();
    return calls.size();
  }
  size_t waiting() const {
    std::lock_guard g(lock_);
    return calls_.size();
  }

 private:
  mutable std::mutex lock_;
  std::vector<std::function<void()>> calls_;
};

class recording_window : public udp_robot_window {
 public:
  bool is_controlled_robot(int32_t address) override { return address == controlled; }
  void queue_motor_log(tmotors_log& log) override { queued_logs.push_back(&log); }
  void script_upload_done(bool ok) override { uploads.push_back(ok); }
  void set_script_lines(const std::vector<std::string>& lines) override { scripts.push_back(lines); }

  int32_t controlled = 7;
  std::vector<tmotors_log*> queued_logs;
  std::vector<bool> uploads;
  std::vector<std::vector<std::string>> scripts;
};

// Every handler takes text lines into the one log.
class one_motors_log : public udp_robot_motors_logs {
 public:
  tmotors_log* motors_log_of(tuser_payload&) override { return &log; }
  tmotors_log log;
};

}  // namespace vz::testing_udp
