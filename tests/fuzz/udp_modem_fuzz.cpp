// The network modem's link on real loopback sockets: a request goes out through the
// library's UDP port item, and a fake modem answers it with the fuzzer's datagrams (any
// length up to 300 bytes, any envelope, the request's own index or another), then with one
// well-formed answer, so that every exchange ends. The port's receive thread meanwhile
// takes what arrives between exchanges. Whatever arrives: the answer the read returns fits
// the caller's buffer and is the payload of a datagram sent for this request, carrying its
// index — never a datagram of an earlier request.
//
// Input: a flags byte (bit 0: the request goes to the modem itself, which allows resends;
// bits 1..2: the caller's buffer is 8, 64, 245 or 256 bytes), then datagrams, each a
// length byte (its value modulo 64 times 5) and its bytes; a datagram of at least 8 bytes
// whose first byte is even gets the request's index written into bytes 4..7.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "tessaro/ports/udp_port_item.h"
#include "tests/fuzz/fuzz_check.h"
#include "wire/crc16.h"
#include "wire/udp_envelope.h"

namespace {

using tessaro::udp_envelope;

struct fake_modem {
  fake_modem() {
    fd = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    check(::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0);
    socklen_t len = sizeof a;
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len);
    port = ntohs(a.sin_port);
  }

  // The next request datagram's index; false when none came within a second.
  bool take_request(uint32_t& index) {
    uint8_t buf[2048];
    for (;;) {
      pollfd p{fd, POLLIN, 0};
      if (::poll(&p, 1, 1000) <= 0) return false;
      socklen_t len = sizeof peer;
      const ssize_t n = ::recvfrom(fd, buf, sizeof buf, 0, reinterpret_cast<sockaddr*>(&peer), &len);
      const auto e = tessaro::read_udp_envelope(buf, n > 0 ? size_t(n) : 0);
      if (!e || e->kind != udp_envelope::kRequest) continue;
      // A resend of an earlier request may still be waiting: answer the newest.
      index = e->index;
      pollfd more{fd, POLLIN, 0};
      if (::poll(&more, 1, 0) > 0) continue;
      return true;
    }
  }

  void send(const uint8_t* data, size_t size) {
    ::sendto(fd, data, size, 0, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  }

  int fd = -1;
  uint16_t port = 0;
  sockaddr_in peer{};
};

fake_modem& modem() {
  static fake_modem* m = new fake_modem;
  return *m;
}

tessaro::tudp_port_item& link() {
  static tessaro::tudp_port_item* item = [] {
    auto* made = new tessaro::tudp_port_item("127.0.0.1", modem().port);
    made->answer_timeout = 0.2;
    check(made->open());
    return made;
  }();
  return *item;
}

void put_u32(uint8_t* at, uint32_t v) {
  for (int i = 0; i < 4; ++i) at[i] = uint8_t(v >> (8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t flags = data[0];
  tessaro::tudp_port_item& item = link();
  uint8_t frame[8] = {uint8_t(flags & 1 ? 0xFF : 0x03), 0x03, 0x00, 0x10, 0x00, 0x02, 0, 0};
  tessaro::crc16_append(frame, 6);
  check(item.write(frame, sizeof frame, sizeof frame) == 1);
  uint32_t index = 0;
  check(modem().take_request(index));

  // What this request may be answered with: the payloads of its own index.
  std::vector<std::vector<uint8_t>> own;
  size_t at = 1;
  while (at < size) {
    const size_t wanted = size_t(data[at] % 64) * 5;
    ++at;
    const size_t n = std::min(wanted, size - at);
    std::vector<uint8_t> d(data + at, data + at + n);
    at += n;
    if (d.size() >= 8 && (d[0] & 1) == 0) put_u32(d.data() + 4, index);
    if (const auto e = tessaro::read_udp_envelope(d.data(), d.size()); e && e->index == index)
      own.emplace_back(e->payload, e->payload + std::min(e->arrived, udp_envelope::kKeptBytes - udp_envelope::kHeaderSize));
    modem().send(d.data(), d.size());
  }
  const uint8_t answer_frame[] = {0x03, 0x03, 0x04, 0x12, 0x34, 0x56, 0x78, 0x00, 0x00};
  uint8_t closing[udp_envelope::kHeaderSize + sizeof answer_frame];
  const size_t closing_size =
      tessaro::build_udp_envelope(udp_envelope::kAnswer, index, answer_frame, sizeof answer_frame, closing);
  own.emplace_back(answer_frame, answer_frame + sizeof answer_frame);
  modem().send(closing, closing_size);

  static const size_t kBuffers[] = {8, 64, 245, 256};
  const size_t capacity = kBuffers[(flags >> 1) & 3];
  std::vector<uint8_t> buffer(capacity);
  size_t count = capacity;
  if (item.read(buffer.data(), capacity, count) == 1) {
    check(count <= capacity);
    bool found = false;
    for (const auto& p : own)
      found = found || (count <= p.size() && std::memcmp(p.data(), buffer.data(), count) == 0);
    check(found);
  }
  return 0;
}
