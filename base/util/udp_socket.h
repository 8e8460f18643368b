// The one place where the program talks to the platform's UDP sockets: an owned IPv4
// datagram socket that resolves a destination, sends, binds and waits for a datagram with
// a time-out. Nothing above this file touches the socket calls.
#pragma once

#include <netinet/in.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace vz {

class udp_socket {
 public:
  udp_socket();  // opens the socket; valid() tells whether that worked
  ~udp_socket();
  udp_socket(const udp_socket&) = delete;
  udp_socket& operator=(const udp_socket&) = delete;

  bool valid() const { return fd_ >= 0; }
  // Resolves host (a name or dotted address) and keeps it with port as the destination.
  bool set_destination(const std::string& host, uint16_t port);
  // One datagram to the destination; false on any error (nothing is retried).
  bool send(const uint8_t* data, size_t length);
  bool send_to(const uint8_t* data, size_t length, const sockaddr_in& to);
  // The resolved destination; nothing before set_destination succeeded.
  const sockaddr_in* destination() const { return has_destination_ ? &destination_ : nullptr; }
  // Binds to the given dotted IPv4 address and port.
  bool bind(const std::string& address, uint16_t port);
  // The port the socket is bound to (after bind with port 0: the one the system chose).
  uint16_t local_port() const;
  // Waits up to timeout_ms for a datagram; its length (cut to capacity), or -1 on a
  // time-out or an error.
  long receive(uint8_t* buffer, size_t capacity, int timeout_ms, sockaddr_in* from);

 private:
  int fd_ = -1;
  sockaddr_in destination_{};
  bool has_destination_ = false;
};

}  // namespace vz
