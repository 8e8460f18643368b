/*
 * Plays the robot's end of the protocol on a loopback socket: a serving thread receives datagrams,
 * the socketless state turns each into answers, and these go to the port above the announcing one.
 * Nothing is sent until an announcement has come. One lock covers the state, the workstation's
 * address and the count of acknowledgements to lose; it must be free when send_to_workstation() is
 * called, which takes it again.
 */
#include "tools/devsim/wifi_robot.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>

#include "tools/devsim/loopback_udp.h"
#include "tools/devsim/serving_thread.h"
#include "wire/bytes.h"

namespace devsim {

namespace {

constexpr uint16_t kAnnounce = 257, kText = 258, kKeepAlive = 259, kChunk = 260, kChunkAck = 261, kLines = 262,
                   kLinesAck = 263, kLinesRequest = 264, kLinesAnswer = 265;
constexpr size_t kAnswerBudget = 1000;  // bytes of one lines answer at most
constexpr auto kKeepAliveEvery = std::chrono::seconds(1);

std::vector<uint8_t> datagram(uint16_t code, size_t size) {
  std::vector<uint8_t> d(size, 0);
  tessaro::store_le<uint16_t>(d.data(), code);
  return d;
}

// Bytes 2 and 3 stay zero and the value sits at byte 4, so a chunk taken at offset 512 is
// acknowledged with 512 there.
std::vector<uint8_t> acknowledgement(uint16_t code, uint32_t value) {
  std::vector<uint8_t> d = datagram(code, 8);
  tessaro::store_le<uint32_t>(d.data() + 4, value);
  return d;
}

}  // namespace

std::vector<std::vector<uint8_t>> wifi_robot_state::answer(const uint8_t* data, size_t length) {
  const tessaro::byte_view in(data, length);
  if (length < 2) return {};
  switch (in.u16(0)) {
    case kAnnounce:
      ++announcements;
      return {};
    case kChunk: {
      // The check below rules out offset > total first, so total - offset cannot wrap: with total
      // 100 and offset 90, a count of 10 passes and 11 does not. Totals above 16 MiB are refused
      // before any resize.
      const size_t count = in.u16(2), offset = in.u32(4), total = in.u32(8);
      // A chunk that does not fit its own program is not taken, and not acknowledged.
      if (length < 12 + count || offset > total || count > total - offset || total > (1u << 24)) return {};
      // Resizing to an unchanged total keeps the bytes already held, so chunks may come in any
      // order or twice; bytes not yet received are zero.
      program_.resize(total);
      std::copy_n(data + 12, count, program_.begin() + std::ptrdiff_t(offset));
      return {acknowledgement(kChunkAck, uint32_t(offset))};
    }
    case kLines: {
      const uint32_t first = in.u32(4), count = in.u32(8);
      // An upload may overlap or extend the held lines but leave no gap: with 3 lines held, first
      // = 3 appends and 4 gets no acknowledgement.
      if (first > lines_.size()) return {};
      std::vector<std::string> got;
      size_t at = 12;
      for (uint32_t i = 0; i < count; ++i) {
        // Each line is a length byte and its text. Testing at >= length first keeps the
        // subtraction from wrapping. Lines gather in `got`, so a malformed datagram leaves lines_
        // untouched.
        if (at >= length || data[at] > length - at - 1) return {};
        got.emplace_back(reinterpret_cast<const char*>(data) + at + 1, data[at]);
        at += 1 + data[at];
      }
      // An upload from the first line on replaces what the robot held.
      lines_.resize(first);
      // With 5 lines held, 2 lines arriving at first = 2 leave 4, and the same datagram repeated
      // leaves the same 4.
      lines_.insert(lines_.end(), got.begin(), got.end());
      return {acknowledgement(kLinesAck, first)};
    }
    case kLinesRequest: {
      const uint32_t first = in.u32(4);
      std::vector<uint8_t> d = datagram(kLinesAnswer, 14);
      uint16_t count = 0;
      for (size_t i = first; i < lines_.size() && count < lines_per_answer; ++i) {
        const std::string line = lines_[i].substr(0, 255);
        // Matters once lines_per_answer is above 3: three 255-byte lines make 14 + 3 * 256 = 782
        // bytes, and a fourth would make 1038.
        if (d.size() + 1 + line.size() > kAnswerBudget && count > 0) break;
        d.push_back(uint8_t(line.size()));
        d.insert(d.end(), line.begin(), line.end());
        ++count;
      }
      // The count is known only now, so the header's fields are filled in last. A request past the
      // end gets count 0 with the number of lines held.
      tessaro::store_le<uint16_t>(d.data() + 4, count);
      tessaro::store_le<uint32_t>(d.data() + 6, first);
      tessaro::store_le<uint32_t>(d.data() + 10, uint32_t(lines_.size()));
      return {d};
    }
    default:
      return {};
  }
}

wifi_robot::~wifi_robot() { stop(); }

bool wifi_robot::start(uint16_t port, std::string* error) {
  sock_ = open_loopback_udp(port, port_, error);
  if (sock_ < 0) return false;
  running_ = true;
  thread_ = start_serving_thread([this] { serve(); });
  return true;
}

void wifi_robot::stop() {
  running_ = false;
  // The thread notices the cleared flag after its poll of at most 20 ms; the socket is closed only
  // once it has ended.
  if (thread_.joinable()) thread_.join();
  if (sock_ >= 0) ::close(sock_);
  sock_ = -1;
}

void wifi_robot::serve() {
  auto next_keep_alive = std::chrono::steady_clock::now();
  while (running_) {
    pollfd p{sock_, POLLIN, 0};
    if (::poll(&p, 1, 20) > 0) {
      uint8_t buffer[2048];
      sockaddr_in from{};
      socklen_t len = sizeof(from);
      const ssize_t n = ::recvfrom(sock_, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &len);
      if (n < 2) continue;
      std::vector<std::vector<uint8_t>> answers;
      {
        std::lock_guard g(lock_);
        if (tessaro::load_le<uint16_t>(buffer) == kAnnounce) {
          workstation_ = from;
          // Announced from port 5000, the robot sends to 5001.
          workstation_.sin_port = htons(uint16_t(ntohs(from.sin_port) + 1));
          announced_ = true;
        }
        answers = state_.answer(buffer, size_t(n));
        // The state has already taken the datagram, so only the acknowledgement is lost. Lines
        // answers pass and do not use up the count.
        if (lose_ > 0 && !answers.empty()) {
          const uint16_t code = tessaro::load_le<uint16_t>(answers[0].data());
          if (code == kChunkAck || code == kLinesAck) {
            --lose_;
            answers.clear();
          }
        }
      }
      for (const auto& a : answers) send_to_workstation(a);
    }
    if (std::chrono::steady_clock::now() >= next_keep_alive) {
      // Advancing from the due time rather than from now keeps a late round from shifting the
      // later ones.
      next_keep_alive += kKeepAliveEvery;
      send_to_workstation(datagram(kKeepAlive, 2));
    }
  }
}

void wifi_robot::send_to_workstation(const std::vector<uint8_t>& d) {
  sockaddr_in to{};
  {
    std::lock_guard g(lock_);
    if (!announced_) return;
    to = workstation_;
  }
  (void)::sendto(sock_, d.data(), d.size(), MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void wifi_robot::send_text(const std::string& text) {
  // The length goes in the single byte 2 and the text starts at byte 4, so the longest datagram is
  // 255 bytes.
  const std::string t = text.substr(0, 251);
  std::vector<uint8_t> d = datagram(kText, 4);
  d[2] = uint8_t(t.size());
  d.insert(d.end(), t.begin(), t.end());
  send_to_workstation(d);
}

void wifi_robot::lose_acknowledgements(int count) {
  std::lock_guard g(lock_);
  // Replaces what was left of an earlier count, so 0 ends the losses.
  lose_ = count;
}

std::vector<uint8_t> wifi_robot::program() const {
  std::lock_guard g(lock_);
  return state_.program();
}

std::vector<std::string> wifi_robot::lines() const {
  std::lock_guard g(lock_);
  return state_.lines();
}

void wifi_robot::set_lines(std::vector<std::string> lines) {
  std::lock_guard g(lock_);
  state_.set_lines(std::move(lines));
}

uint32_t wifi_robot::announcements() const {
  std::lock_guard g(lock_);
  return state_.announcements;
}

}  // namespace devsim
