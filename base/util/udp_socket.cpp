/*
 * Wraps one IPv4 datagram socket, opened by the constructor and closed by the destructor. A failed
 * open leaves fd_ negative, and the calls then report failure. send needs an earlier successful
 * set_destination, while send_to takes its address with each call.
 */
#include "base/util/udp_socket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vz {

udp_socket::udp_socket() { fd_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0); }

udp_socket::~udp_socket() {
  if (fd_ >= 0) ::close(fd_);
}

bool udp_socket::set_destination(const std::string& host, uint16_t port) {
  if (fd_ < 0 || host.empty()) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  // A failed lookup returns before destination_ is touched, so an earlier destination stays in
  // use.
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
  // The IPv4 hint makes the result a sockaddr_in; only the first one found is used.
  std::memcpy(&destination_, found->ai_addr, sizeof destination_);
  ::freeaddrinfo(found);
  destination_.sin_port = htons(port);
  has_destination_ = true;
  return true;
}

bool udp_socket::send(const uint8_t* data, size_t length) {
  return has_destination_ && send_to(data, length, destination_);
}

bool udp_socket::send_to(const uint8_t* data, size_t length, const sockaddr_in& to) {
  if (fd_ < 0) return false;
  ssize_t r;
  do {
    r = ::sendto(fd_, data, length, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&to), sizeof to);
  } while (r < 0 && errno == EINTR);
  return r == ssize_t(length);
}

bool udp_socket::bind(const std::string& address, uint16_t port) {
  if (fd_ < 0) return false;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(port);
  // inet_pton takes only dotted IPv4 numbers, so a host name fails here, unlike in
  // set_destination.
  if (::inet_pton(AF_INET, address.c_str(), &a.sin_addr) != 1) return false;
  return ::bind(fd_, reinterpret_cast<const sockaddr*>(&a), sizeof a) == 0;
}

uint16_t udp_socket::local_port() const {
  sockaddr_in a{};
  socklen_t len = sizeof a;
  if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0) return 0;
  // After a bind to port 0 this is the port the system chose.
  return ntohs(a.sin_port);
}

long udp_socket::receive(uint8_t* buffer, size_t capacity, int timeout_ms, sockaddr_in* from) {
  if (fd_ < 0) return -1;
  pollfd p{fd_, POLLIN, 0};
  const int ready = ::poll(&p, 1, timeout_ms);
  // A timeout (0) and a poll error, an interrupting signal included, both come back as -1.
  if (ready <= 0) return -1;
  sockaddr_in a{};
  socklen_t len = sizeof a;
  // MSG_TRUNC is not asked for: a longer datagram is cut to the buffer and the rest dropped.
  const ssize_t r = ::recvfrom(fd_, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&a), &len);
  if (r < 0) return -1;
  if (from) *from = a;
  // 0 is a valid result: an empty datagram.
  return long(r);
}

}  // namespace vz
