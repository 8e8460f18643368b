/*
 * Creates an IPv4 datagram socket, binds it and reads its port back, with one shared exit for
 * failing steps; the caller owns the returned descriptor.
 */
#include "tools/devsim/loopback_udp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace devsim {

int open_loopback_udp(uint16_t port, uint16_t& bound, std::string* error) {
  const int sock = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  auto fail = [&](const char* what) {
    // The text is built before the close, which may overwrite errno.
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    if (sock >= 0) ::close(sock);
    return -1;
  };
  if (sock < 0) return fail("socket");
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  a.sin_port = htons(port);
  if (::bind(sock, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0) return fail("bind");
  socklen_t len = sizeof(a);
  // Refills a with the actual address: for port 0, the port the kernel picked.
  if (::getsockname(sock, reinterpret_cast<sockaddr*>(&a), &len) != 0) return fail("getsockname");
  bound = ntohs(a.sin_port);
  return sock;
}

}  // namespace devsim
