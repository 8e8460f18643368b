/*
 * Takes request datagrams from a loopback socket on a serving thread, hands each frame to the
 * simulated network and sends the resulting chunks back to the asker under the request's index. A
 * fault the network reports as taken alters this path: an oversized datagram replaces the answers,
 * while one with a stale index or a foreign port goes out ahead of them. One lock guards the
 * arrival log and the last sender, which other threads reach through arrivals() and send_raw().
 * stop() wakes the thread through a pipe and joins it before closing any descriptor.
 */
#include "tools/devsim/udp_link.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tools/devsim/loopback_udp.h"
#include "tools/devsim/serving_thread.h"
#include "wire/crc16.h"
#include "wire/udp_envelope.h"

namespace devsim {

namespace {

using tessaro::udp_envelope;

// The answer with its data bytes changed and a valid CRC: a plausible answer that a
// receiver must not take for the real one.
std::vector<uint8_t> spoiled(std::vector<uint8_t> frame) {
  if (frame.size() < 4) return frame;
  const size_t body = frame.size() - 2;
  // Starts at byte 3, or at the last body byte of a shorter body, so at least one byte changes: a
  // 4-byte frame has only byte 1 flipped, a 10-byte frame bytes 3 to 7.
  for (size_t i = std::min<size_t>(3, body - 1); i < body; ++i) frame[i] ^= 0x55;
  tessaro::crc16_append(frame.data(), body);
  return frame;
}

void send_envelope(int sock, const sockaddr_in& to, uint8_t kind, uint32_t index,
                   const std::vector<uint8_t>& payload) {
  std::vector<uint8_t> d(udp_envelope::kHeaderSize + payload.size());
  size_t n = tessaro::build_udp_envelope(kind, index, payload.data(), payload.size(), d.data());
  (void)::sendto(sock, d.data(), n, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

}  // namespace

udp_link::udp_link(sim_network& net) : net_(net) {}

udp_link::~udp_link() { stop(); }

bool udp_link::start(uint16_t port, std::string* error) {
  auto fail = [&](const char* what) {
    // The message is built before stop(), whose close calls could overwrite errno.
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    stop();
    return false;
  };
  sock_ = open_loopback_udp(port, port_, error);
  if (sock_ < 0) {
    stop();
    return false;
  }
  if (pipe2(wake_, O_CLOEXEC) != 0) return fail("pipe");
  // Set before the thread starts, since serve() leaves its loop as soon as it reads false.
  running_ = true;
  thread_ = start_serving_thread([this] { serve(); });
  return true;
}

void udp_link::stop() {
  // The exchange lets one call alone do the wake-up and join; a repeated stop() finds false here
  // and -1 in the descriptors. The byte written is what ends serve()'s poll, which has no timeout.
  if (running_.exchange(false)) {
    char c = 0;
    (void)!::write(wake_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
  }
  for (int* fd : {&sock_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

std::vector<udp_link::arrival> udp_link::arrivals() const {
  std::lock_guard<std::mutex> g(lock_);
  return arrivals_.kept();
}

void udp_link::send_raw(const std::vector<uint8_t>& bytes) {
  sockaddr_in to;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (!have_sender_) return;
    to = last_sender_;
  }
  (void)::sendto(sock_, bytes.data(), bytes.size(), MSG_NOSIGNAL,
                 reinterpret_cast<const sockaddr*>(&to), sizeof(to));
}

void udp_link::send_answer(const sockaddr_in& to, uint32_t index, const std::vector<uint8_t>& payload) {
  send_envelope(sock_, to, udp_envelope::kAnswer, index, payload);
}

void udp_link::send_foreign_burst(const sockaddr_in& to, uint32_t index,
                                  const std::vector<uint8_t>& payload, uint32_t count) {
  int other = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (other < 0) return;
  sockaddr_in a{};
  // The port stays 0, so the system picks one other than the serving socket's. The index is the
  // request's own, which leaves the source port and the spoiled data as the differences.
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::bind(other, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0)
    for (uint32_t i = 0; i < count; ++i) send_envelope(other, to, udp_envelope::kAnswer, index, payload);
  ::close(other);
}

void udp_link::answer(const sockaddr_in& to, uint32_t index, const uint8_t* frame, size_t length) {
  fault_taken taken;
  std::vector<output_chunk> chunks = net_.handle(frame, length, &taken);
  // A network modem answers a relayed request with the device's frame alone.
  chunks.erase(std::remove_if(chunks.begin(), chunks.end(),
                              [](const output_chunk& c) { return c.relay_confirmation; }),
               chunks.end());
  const std::vector<uint8_t> last = chunks.empty() ? std::vector<uint8_t>{} : chunks.back().bytes;

  switch (taken.f) {
    case fault::oversize: {
      // The size counts the whole datagram, header included: a parameter of 0 gives 300 bytes. The
      // lower bound keeps the subtraction below from wrapping. A short answer is padded with 0xEE,
      // a longer one cut.
      const size_t size = std::max<size_t>(taken.param ? taken.param : 300, udp_envelope::kHeaderSize);
      std::vector<uint8_t> payload = last;
      payload.resize(size - udp_envelope::kHeaderSize, 0xEE);
      send_answer(to, index, payload);
      return;
    }
    case fault::stale_index:
      // The index is unsigned, so request 0 yields 4294967295. The break leads on to the real
      // answer.
      if (!last.empty()) send_answer(to, index - 1, spoiled(last));
      break;
    case fault::foreign_burst:
      if (!last.empty()) send_foreign_burst(to, index, spoiled(last), taken.param ? taken.param : 20);
      break;
    default:
      break;
  }
  for (const auto& c : chunks) {
    // Sleeps on the serving thread, so delays add up (10 ms then 20 ms sends the second chunk
    // after about 30 ms) and further requests wait in the socket.
    if (c.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms));
    send_answer(to, index, c.bytes);
  }
}

void udp_link::serve() {
  std::vector<uint8_t> buf(70000);
  while (running_) {
    pollfd p[2] = {{sock_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int r = ::poll(p, 2, -1);
    // An interrupted poll leaves both revents at zero, so the loop simply goes round again.
    if (r < 0 && errno != EINTR) break;
    if (p[1].revents) break;
    if (!(p[0].revents & POLLIN)) continue;
    sockaddr_in from{};
    socklen_t from_len = sizeof(from);
    ssize_t n = ::recvfrom(sock_, buf.data(), buf.size(), 0, reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0) continue;
    const auto envelope = tessaro::read_udp_envelope(buf.data(), size_t(n));
    if (!envelope || envelope->kind != udp_envelope::kRequest) continue;
    // The smaller count bounds the read: a claim of 500 bytes with 20 arrived passes on 20.
    const size_t length = std::min(envelope->claimed, envelope->arrived);
    const uint32_t index = envelope->index;
    const uint8_t* frame = envelope->payload;
    {
      // Logged before answering, so whoever holds an answer already finds its request in
      // arrivals(). The lock is released first, as answer() may sleep.
      std::lock_guard<std::mutex> g(lock_);
      arrivals_.add({index, std::vector<uint8_t>(frame, frame + length), ntohs(from.sin_port),
                           std::chrono::steady_clock::now()});
      last_sender_ = from;
      have_sender_ = true;
    }
    answer(from, index, frame, length);
  }
}

}  // namespace devsim
