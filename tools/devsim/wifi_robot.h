// A robot on the Wi-Fi network as the workstation's UDP robot server meets it: it keeps
// the program and the source lines the workstation uploads, acknowledging each chunk and
// each lines datagram, hands its lines back a few at a time when asked, and once it has
// been announced to, sends a keep-alive every second and any text line it is given.
//
// The robot's own reading of the datagrams, written from the protocol's layouts (codes
// 257 to 265, little-endian fields), not from the workstation's code.
#pragma once

#include <netinet/in.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace devsim {

// What the robot keeps and answers, without a socket.
class wifi_robot_state {
 public:
  // The robot's answers to one datagram (none for a code it does not answer).
  std::vector<std::vector<uint8_t>> answer(const uint8_t* data, size_t length);

  const std::vector<uint8_t>& program() const { return program_; }
  const std::vector<std::string>& lines() const { return lines_; }
  void set_lines(std::vector<std::string> lines) { lines_ = std::move(lines); }
  // Lines in one answer at most (an answer also stops before 1000 bytes).
  size_t lines_per_answer = 3;
  uint32_t announcements = 0;

 private:
  std::vector<uint8_t> program_;
  std::vector<std::string> lines_;
};

class wifi_robot {
 public:
  wifi_robot() = default;
  ~wifi_robot();

  // Binds 127.0.0.1:port (0: the system chooses) and starts, returning once its thread
  // runs; false with a message on failure.
  bool start(uint16_t port = 0, std::string* error = nullptr);
  void stop();
  uint16_t port() const { return port_; }

  // The robot answers the workstation on the port above the one it was announced from
  // (the workstation sends from one port and receives on the next).
  void send_text(const std::string& text);
  // The next count acknowledgements (of chunks or lines) are not sent.
  void lose_acknowledgements(int count);

  std::vector<uint8_t> program() const;
  std::vector<std::string> lines() const;
  void set_lines(std::vector<std::string> lines);
  uint32_t announcements() const;

 private:
  void serve();
  void send_to_workstation(const std::vector<uint8_t>& datagram);

  int sock_ = -1;
  uint16_t port_ = 0;
  std::thread thread_;
  std::atomic<bool> running_{false};
  mutable std::mutex lock_;  // the state and the workstation's address
  wifi_robot_state state_;
  sockaddr_in workstation_{};
  bool announced_ = false;
  int lose_ = 0;
};

}  // namespace devsim
