/*
 * Runs one background thread per server that talks to a single robot over two UDP sockets. Callers
 * leave requests under the lock; the thread's loop takes them, carries out the announcement,
 * upload or download, and otherwise receives and dispatches what the robot sends. An announcement
 * has to come first, since it sets the destination and the address from which datagrams are
 * accepted. Transfers go one datagram at a time, each resent until it is acknowledged or its tries
 * run out. Results reach the window only through calls posted to the GUI thread.
 */
#include "robots/udp/udp_robot_server.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <strings.h>

#include "base/util/date_time.h"
#include "base/util/stop_wait.h"
#include "base/util/udp_socket.h"
#include "robots/config/motors_log.h"

namespace vz {

using namespace udp_robot_protocol;

namespace {

constexpr size_t kReceiveBuffer = 1024;
// What the idle loop dispatches of a datagram; a longer one is cut.
constexpr size_t kPacketLimit = 255;
// Tries for one datagram in all, the first send included.
constexpr int kSendsPerStep = 3;
// Waits are cut into slices so that a stop, or a request of the GUI thread, is seen soon.
constexpr int kSliceMs = 20;
constexpr auto kLoopPause = std::chrono::milliseconds(1);

bool same_address(const std::string& a, const std::string& b) {
  // Comparing the sizes first keeps a mere prefix from matching; letter case is ignored, as in
  // host names.
  return a.size() == b.size() && ::strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

bool is_heard(uint16_t code) { return code == kTextLine || code == kKeepAlive; }

}  // namespace

tudp_robot_server_thread::tudp_robot_server_thread(int32_t robot_address, uint16_t port,
                                                   std::shared_ptr<tuser_payload> payload,
                                                   udp_robot_server_options options)
    : robot_address_(robot_address),
      port_(port),
      options_(std::move(options)),
      links_(options_.links ? *options_.links : udp_robot_links()),
      payload_(std::move(payload)) {
  // Started in the body, when every member is already constructed, because run uses them at once.
  thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

tudp_robot_server_thread::~tudp_robot_server_thread() {
  // The thread is ended here, before any member is destroyed, because it uses the lock, the
  // sockets and the links until it returns.
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void tudp_robot_server_thread::announce(const std::string& address) {
  std::lock_guard g(lock_);
  target_address_ = address.substr(0, 255);
  send_hello_ = true;
  // Cuts short the idle loop's current receive. A transfer under way isn't interrupted: the
  // request waits until take_requests runs again.
  request_raised_ = true;
}

void tudp_robot_server_thread::set_payload(std::shared_ptr<tuser_payload> payload) {
  std::lock_guard g(lock_);
  payload_ = std::move(payload);
}

void tudp_robot_server_thread::start_upload(std::span<const uint8_t> program, const std::vector<std::string>& lines) {
  // Both inputs are copied, so the caller may drop them on return. A second call before the thread
  // has taken the first replaces its data, and one upload runs.
  std::lock_guard g(lock_);
  upload_data_.assign(program.begin(), program.end());
  lines_ = lines;
  upload_requested_ = true;
  request_raised_ = true;
}

void tudp_robot_server_thread::start_download() {
  std::lock_guard g(lock_);
  download_requested_ = true;
  download_asked_ = true;
  request_raised_ = true;
}

std::vector<std::string> tudp_robot_server_thread::lines() const {
  std::lock_guard g(lock_);
  return lines_;
}

void tudp_robot_server_thread::run(std::stop_token stop) {
  if (port_ == 0) {
    // With port 0 no socket is opened and no request is taken; the thread just waits for the stop.
    while (!wait_for_stop(stop, std::chrono::milliseconds(200))) {
    }
    ended_ = true;
    return;
  }
  // Sending uses the port just below the receiving one: for port 6000 the send socket binds 5999.
  // If either socket fails, both are given up.
  send_socket_ = std::make_unique<udp_socket>();
  receive_socket_ = std::make_unique<udp_socket>();
  // Another robot record's server may hold the ports already: this one then serves nothing.
  if (!send_socket_->valid() || !receive_socket_->valid() ||
      !send_socket_->bind(options_.bind_address, uint16_t(port_ - 1)) ||
      !receive_socket_->bind(options_.bind_address, port_)) {
    send_socket_.reset();
    receive_socket_.reset();
    ended_ = true;
    return;
  }
  serving_ = true;
  std::array<uint8_t, kReceiveBuffer> packet{};
  while (!stop.stop_requested()) {
    take_requests(stop);
    // A stop may have ended a transfer inside take_requests, so it is checked again before
    // receiving.
    if (stop.stop_requested()) break;
    const long n = receive(stop, packet.data(), packet.size(), options_.receive_wait_ms, true);
    // With the cut at 255 bytes and text starting at byte 4, a text line brings at most 251
    // characters.
    if (n >= 0) dispatch(std::span<const uint8_t>(packet.data(), std::min(size_t(n), kPacketLimit)));
    wait_for_stop(stop, kLoopPause);
  }
  serving_ = false;
  send_socket_.reset();
  receive_socket_.reset();
  ended_ = true;
}

// Requests are copied out under the lock and carried out after it is released, since a transfer
// may wait long for answers and would otherwise block the GUI thread's calls.
void tudp_robot_server_thread::take_requests(std::stop_token stop) {
  bool hello = false, upload = false, download = false;
  std::string target;
  std::vector<uint8_t> program;
  std::vector<std::string> lines;
  {
    // Lower each flag before its data is used; the GUI thread filled the data first.
    std::lock_guard g(lock_);
    // Lowered under the same lock that callers raise it under, so a request made during the work
    // below raises it again and is seen in the next round.
    request_raised_ = false;
    if (send_hello_) {
      send_hello_ = false;
      hello = true;
      target = target_address_;
    }
    if (upload_requested_) {
      upload_requested_ = false;
      upload = true;
      program = upload_data_;
      lines = lines_;
    }
    if (download_requested_) {
      download_requested_ = false;
      download = true;
    }
  }
  // The announcement goes first, so that an upload or download requested together with it already
  // has its destination.
  if (hello) send_hello(target);
  if (upload) {
    // An empty program succeeds without sending anything, and the source lines then go alone. A
    // failed program keeps the lines from being sent.
    bool ok = upload_program(stop, program);
    if (ok && !stop.stop_requested()) ok = upload_lines(stop, lines);
    // A stopped transfer is neither reported to the window nor counted as done.
    if (stop.stop_requested()) return;
    transfer_ok_ = ok;
    post_upload_result(ok);
    ++transfers_done_;
  }
  if (download && !stop.stop_requested()) {
    std::vector<std::string> got;
    const bool ok = download_lines(stop, got);
    if (stop.stop_requested()) return;
    // Only a complete download replaces the stored lines; after a failed one the earlier lines
    // stay.
    if (ok) {
      std::lock_guard g(lock_);
      lines_ = got;
    }
    transfer_ok_ = ok;
    if (ok) post_lines(got);
    ++transfers_done_;
  }
}

void tudp_robot_server_thread::send_hello(const std::string& target) {
  if (!same_address(target, connected_address_)) {
    // An address that does not resolve is tried again with the next announcement.
    if (send_socket_->set_destination(target, options_.robot_port)) {
      connected_address_ = target;
      // Kept in network byte order, as receive compares it directly with the sender's address.
      robot_ip_ = send_socket_->destination()->sin_addr.s_addr;
    } else {
      connected_address_.clear();
      robot_ip_ = 0;
    }
  }
  const std::vector<uint8_t> hello = udp_robot_announcement();
  send_socket_->send(hello.data(), hello.size());
}

// Gives the size of the next datagram from the announced robot, or -1 on timeout, stop or, if
// asked for, a new request. Datagrams from other addresses are dropped without extending the
// deadline, and before a successful announcement none is accepted.
long tudp_robot_server_thread::receive(std::stop_token stop, uint8_t* buffer, size_t capacity, int ms,
                                       bool wake_on_request) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!stop.stop_requested()) {
    if (wake_on_request && request_raised_) return -1;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return -1;
    sockaddr_in from{};
    // The wait is the smaller of a slice and the time left: 50 ms go as about 20, 20 and 10.
    const long n = receive_socket_->receive(buffer, capacity, int(std::min<long>(left, kSliceMs)), &from);
    if (n >= 0 && robot_ip_ != 0 && from.sin_addr.s_addr == robot_ip_) return n;
  }
  return -1;
}

void tudp_robot_server_thread::dispatch(std::span<const uint8_t> datagram) {
  const std::optional<uint16_t> code = udp_robot_code(datagram);
  if (!code || !is_heard(*code)) return;
  // Noted before the text is examined, so keep-alives and text lines without usable text also show
  // that the robot is alive.
  last_heard_ = now_local_days();
  if (*code != kTextLine) return;
  const std::optional<std::string_view> text = udp_robot_text_line(datagram);
  std::shared_ptr<tuser_payload> payload;
  {
    std::lock_guard g(lock_);
    // The shared copy keeps this handler alive if set_payload replaces it while its log is being
    // written.
    payload = payload_;
  }
  if (!text || !payload) return;
  tmotors_log* log = links_.motors_logs->motors_log_of(*payload);
  if (!log) return;
  log->add_text_n(reinterpret_cast<const uint8_t*>(text->data()), text->size(), 0, text->size());
  // The posted call keeps the handler, and with it the log, alive until it has run.
  links_.gui->post([window = links_.window, address = robot_address_, payload, log] {
    // Checked when the call runs, because the window may be used only on this thread and may
    // control another robot by then.
    if (window->is_controlled_robot(address)) window->queue_motor_log(*log);
  });
}

// The judge's verdict steers the wait: above zero the datagram is the answer, below zero it is
// refused and the wait ends, and at zero it is unrelated and the wait goes on.
tudp_robot_server_thread::wait_result tudp_robot_server_thread::wait_answer(
    std::stop_token stop, const std::function<int(std::span<const uint8_t>)>& judge) {
  std::array<uint8_t, kReceiveBuffer> buffer{};
  // One deadline covers the whole wait, so a robot that keeps sending text lines can't prolong it.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(options_.answer_wait_ms);
  for (;;) {
    if (stop.stop_requested()) return wait_result::stopped;
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
    if (left <= 0) return wait_result::timed_out;
    const long n = receive(stop, buffer.data(), buffer.size(), int(std::min<long>(left, options_.receive_wait_ms)),
                           false);
    // Either a timeout or a stop; the checks at the top of the loop tell which.
    if (n < 0) continue;
    const std::span<const uint8_t> datagram(buffer.data(), size_t(n));
    const int verdict = judge(datagram);
    if (verdict > 0) return wait_result::answered;
    if (verdict < 0) return wait_result::refused;
    // The robot's text lines and keep-alives still count while a transfer waits.
    if (const auto code = udp_robot_code(datagram); code && is_heard(*code))
      dispatch(datagram.first(std::min(datagram.size(), kPacketLimit)));
  }
}

template <class Judge>
bool tudp_robot_server_thread::send_and_wait(std::stop_token stop, const std::vector<uint8_t>& datagram,
                                             Judge&& judge) {
  const std::function<int(std::span<const uint8_t>)> j = std::forward<Judge>(judge);
  for (int send = 0; send < kSendsPerStep && !stop.stop_requested(); ++send) {
    // A send that fails (no destination yet) waits for nothing.
    if (!send_socket_->send(datagram.data(), datagram.size())) continue;
    // A refusal leads to the next send at once, a timeout only after the full wait.
    if (wait_answer(stop, j) == wait_result::answered) return true;
  }
  return false;
}

// Each chunk waits for its own acknowledgement before the next is sent: 1025 bytes go at offsets
// 0, 512 and 1024, the last with one byte.
bool tudp_robot_server_thread::upload_program(std::stop_token stop, const std::vector<uint8_t>& program) {
  for (size_t offset = 0; offset < program.size(); offset += kChunkBytes) {
    const auto chunk = udp_robot_program_chunk(program, uint32_t(offset));
    const bool acknowledged = send_and_wait(stop, chunk, [offset](std::span<const uint8_t> d) {
      const auto ack = udp_robot_acknowledged(d, kChunkAck);
      // A late acknowledgement of an earlier chunk carries another offset and is passed over, not
      // taken for this one.
      return ack && *ack == offset ? 1 : 0;
    });
    if (!acknowledged) return false;
  }
  return true;
}

bool tudp_robot_server_thread::upload_lines(std::stop_token stop, const std::vector<std::string>& lines) {
  size_t index = 0;
  while (index < lines.size()) {
    const udp_robot_lines_datagram d = udp_robot_lines_upload(lines, index);
    const bool acknowledged = send_and_wait(stop, d.bytes, [index](std::span<const uint8_t> answer) {
      const auto ack = udp_robot_acknowledged(answer, kLinesAck);
      return ack && *ack == index ? 1 : 0;
    });
    if (!acknowledged) return false;
    // Advances by the lines actually packed, which is at least one here, so the loop ends.
    index += d.count;
  }
  return true;
}

bool tudp_robot_server_thread::download_lines(std::stop_token stop, std::vector<std::string>& lines) {
  lines.clear();
  uint64_t total = 0;
  do {
    // The number of lines held so far is also the index of the next one wanted.
    const uint32_t asked = uint32_t(lines.size());
    udp_robot_lines_answer taken;
    const bool answered =
        send_and_wait(stop, udp_robot_lines_request(asked), [&](std::span<const uint8_t> d) {
          std::optional<udp_robot_lines_answer> a = udp_robot_parse_lines_answer(d);
          if (!a) return 0;
          // An answer for another index would put lines in the wrong place; refusing it sends the
          // request again while tries remain.
          if (a->first != asked) return -1;
          // An answer that brings nothing while lines are still owed would be asked again
          // for ever: it counts as no answer.
          if (a->lines.empty() && a->total > asked) return -1;
          taken = std::move(*a);
          return 1;
        });
    if (!answered) return false;
    lines.insert(lines.end(), taken.lines.begin(), taken.lines.end());
    // Each answer's total replaces the last one, so the loop follows the robot's latest count. An
    // empty script is asked for once and ends with no lines.
    total = taken.total;
  } while (lines.size() < total);
  return true;
}

void tudp_robot_server_thread::post_upload_result(bool ok) {
  links_.gui->post([window = links_.window, address = robot_address_, ok] {
    if (window->is_controlled_robot(address)) window->script_upload_done(ok);
  });
}

void tudp_robot_server_thread::post_lines(const std::vector<std::string>& lines) {
  // The lines are captured by value, since the caller's vector may be gone when the call runs.
  links_.gui->post([window = links_.window, address = robot_address_, lines] {
    if (window->is_controlled_robot(address)) window->set_script_lines(lines);
  });
}

}  // namespace vz
