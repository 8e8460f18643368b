// The UDP server of one robot on the Wi-Fi network: a thread that announces the
// workstation to the robot, notes when the robot was last heard, passes the robot's text
// lines to its Kubrel-2 handler's motors log, and runs the two transfers the robot control
// window asks for: a compiled program followed by its source lines, and the robot's stored
// lines read back.
//
// Whatever reaches the receive port from another address than the robot's (the one it
// is announced at) is dropped: nobody else on the network feeds the motors log, answers
// for the robot in a transfer or puts lines into the program editor.
//
// The GUI thread asks through announce, start_upload and start_download; each fills its
// data and then raises its flag under one lock, and the thread lowers a flag and takes a
// copy of the data under the same lock before it works with it. Results reach the robot
// control window only as calls posted onto the GUI thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "robots/udp/udp_robot_links.h"
#include "robots/udp/udp_robot_protocol.h"

namespace vz {

class udp_socket;

struct udp_robot_server_options {
  // Where both sockets bind; the program listens on every interface.
  std::string bind_address = "0.0.0.0";
  // The port the robot listens on.
  uint16_t robot_port = udp_robot_protocol::kRobotPort;
  // How long a transfer waits for each answer after a send, and the longest single wait
  // for a datagram.
  int answer_wait_ms = 2000;
  int receive_wait_ms = 1000;
  // nullptr: the program's links (udp_robot_links()) as they are when the server is made.
  const udp_robot_link_set* links = nullptr;
};

class tudp_robot_server_thread {
 public:
  // Starts the thread at once. It receives on port and sends from port - 1; port 0 makes a
  // thread that only idles. payload may be null (no handler takes text lines then).
  tudp_robot_server_thread(int32_t robot_address, uint16_t port, std::shared_ptr<tuser_payload> payload,
                           udp_robot_server_options options = {});
  // Stops the thread and joins it; a transfer under way ends at its next wait.
  ~tudp_robot_server_thread();
  tudp_robot_server_thread(const tudp_robot_server_thread&) = delete;
  tudp_robot_server_thread& operator=(const tudp_robot_server_thread&) = delete;

  // The robot's address to send to (a dotted address or a name); the announcement goes out
  // on the thread's next turn.
  void announce(const std::string& address);
  // The record's handler was replaced: text lines go to the new one.
  void set_payload(std::shared_ptr<tuser_payload> payload);
  // Uploads the program and then its source lines.
  void start_upload(std::span<const uint8_t> program, const std::vector<std::string>& lines);
  // Reads the robot's stored lines back.
  void start_download();

  int32_t robot_address() const { return robot_address_; }
  uint16_t port() const { return port_; }
  // Day-based date-time of the last text line or keep-alive; 0 never.
  double last_heard() const { return last_heard_; }
  bool transfer_ok() const { return transfer_ok_; }
  // Set with the first download request and never lowered: the window asks once.
  bool download_asked() const { return download_asked_; }
  // The lines of the last upload, or those the last download brought.
  std::vector<std::string> lines() const;
  // Transfers ended so far, whatever their outcome; counted once the result is posted.
  uint32_t transfers_done() const { return transfers_done_; }
  // Both sockets are bound and the thread serves the robot.
  bool serving() const { return serving_; }
  // The thread's work is over (a failed bind, or a stop).
  bool ended() const { return ended_; }

 private:
  enum class wait_result { answered, refused, timed_out, stopped };

  void run(std::stop_token stop);
  bool request_pending();
  void take_requests(std::stop_token stop);
  void send_hello(const std::string& target);
  // Waits up to ms for one datagram of the robot's; its length, or -1 on a time-out or a
  // stop. With wake_on_request the wait also ends when the GUI thread raises a request.
  long receive(std::stop_token stop, uint8_t* buffer, size_t capacity, int ms, bool wake_on_request);
  void dispatch(std::span<const uint8_t> datagram);
  // Sends and waits for the answer the judge accepts (answered), rejects at once
  // (refused), or for 2 s; up to three sends.
  template <class Judge>
  bool send_and_wait(std::stop_token stop, const std::vector<uint8_t>& datagram, Judge&& judge);
  wait_result wait_answer(std::stop_token stop, const std::function<int(std::span<const uint8_t>)>& judge);
  bool upload_program(std::stop_token stop, const std::vector<uint8_t>& program);
  bool upload_lines(std::stop_token stop, const std::vector<std::string>& lines);
  bool download_lines(std::stop_token stop, std::vector<std::string>& lines);
  void post_upload_result(bool ok);
  void post_lines(const std::vector<std::string>& lines);

  const int32_t robot_address_;
  const uint16_t port_;
  const udp_robot_server_options options_;
  const udp_robot_link_set links_;

  mutable std::mutex lock_;  // guards what the GUI thread fills and the thread takes
  std::shared_ptr<tuser_payload> payload_;
  std::string target_address_;
  std::vector<uint8_t> upload_data_;
  std::vector<std::string> lines_;
  bool send_hello_ = false;
  bool upload_requested_ = false;
  bool download_requested_ = false;
  std::atomic<bool> request_raised_{false};  // some flag above is up: ends the idle wait

  std::atomic<double> last_heard_{0};
  std::atomic<bool> transfer_ok_{false};
  std::atomic<bool> download_asked_{false};
  std::atomic<uint32_t> transfers_done_{0};
  std::atomic<bool> serving_{false};
  std::atomic<bool> ended_{false};

  // The thread's own.
  std::string connected_address_;
  // Only the robot's own datagrams are taken: from the address it is announced at.
  uint32_t robot_ip_ = 0;  // network order; 0 while none is known
  std::unique_ptr<udp_socket> send_socket_;
  std::unique_ptr<udp_socket> receive_socket_;
  std::jthread thread_;  // last: starts once everything above exists
};

}  // namespace vz
