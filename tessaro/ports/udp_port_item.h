// A network modem reached over UDP: request frames travel in a datagram envelope, one
// request is in flight at a time, requests to the modem itself are resent, and a link
// that stops answering refuses requests except for a probe now and then.
#pragma once

#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "tessaro/ports/port_item.h"
#include "wire/udp_envelope.h"

namespace tessaro {

using udp_clock = std::chrono::steady_clock;

// The link's longer times. Tests shorten them; the program keeps the defaults.
struct udp_link_timing {
  // While the link is down, one request per interval goes out as a probe.
  std::chrono::milliseconds probe_interval{1000};
  // The receive thread watches the socket for this long after each send.
  std::chrono::milliseconds fast_period{3000};
};

// Owns the item's socket and watches it between exchanges. An exchange sends and
// receives on the caller's own thread; from its send to the end of its wait the socket
// is the caller's alone. Between exchanges, for a while after each send, this thread
// receives whatever still arrives, so that the link notices a modem that answers late.
// It blocks in poll() throughout and no exchange has to wake it, so an idle link costs
// no CPU and a busy one no hand-off per request.
class tudp_port_read_thread {
 public:
  tudp_port_read_thread();
  ~tudp_port_read_thread();
  tudp_port_read_thread(const tudp_port_read_thread&) = delete;
  tudp_port_read_thread& operator=(const tudp_port_read_thread&) = delete;

  // Replaces the socket with a new one connected to host:port; false (and no socket)
  // when the address cannot be resolved or connected.
  bool connect(const std::string& host, uint16_t port);
  void disconnect();

  // Hands the socket to the calling thread for one exchange and watches it until
  // fast_until afterwards; returns the socket, -1 when there is none.
  int begin_exchange(udp_clock::time_point fast_until);
  // Whether the calling thread holds the socket for an exchange.
  bool in_exchange_of_caller() const;
  // Gives the socket back to the thread.
  void end_exchange();

  // Takes the next waiting datagram into buf (at least kKeptBytes + 1 bytes) and counts
  // it; its length (at most kKeptBytes), or -1 when none waits.
  ssize_t receive(int sock, uint8_t* buf);

  // Datagrams received since construction (read without the lock).
  std::atomic<uint32_t> datagram_count{0};

  // The thread's handle, to look at its CPU time.
  std::thread::native_handle_type native_handle() { return thread_.native_handle(); }

 private:
  void run();
  void wake();

  mutable std::mutex lock_;  // everything below except the wake descriptor
  int sock_ = -1;
  // Sockets given up while an exchange or the thread may still use them; closed only
  // between exchanges by the thread, so their numbers cannot be reused under anyone's feet.
  std::vector<int> retired_;
  bool stop_ = false;
  bool exchange_ = false;
  std::thread::id exchange_owner_;
  // The thread sleeps without a time limit: a finished exchange must wake it.
  bool sleeping_ = false;
  int64_t fast_until_ns_ = 0;
  int wake_fd_ = -1;
  std::thread thread_;
};

class tudp_port_item final : public tcomm_port_item {
 public:
  tudp_port_item(std::string host, uint16_t port);
  ~tudp_port_item() override;

  const std::string host;  // upper-cased
  udp_link_timing timing;

  // Seconds; the open's time-out argument / 1000.
  std::atomic<double> answer_timeout{0.5};
  // The last write was refused because the link is down.
  std::atomic<uint8_t> refused{0};

  // Exchange state: touched only by the exchange (under transaction_lock).
  uint32_t request_index = 1;
  uint32_t index_in_flight = 0;
  uint8_t link_down = 0;
  uint32_t link_down_count = 0;
  udp_clock::time_point next_probe{};
  uint8_t probe_due = 0;
  int32_t silent_probes = 0;
  uint8_t resend_allowed = 0;

  // Connects the socket; true on success (the item is then open).
  bool open();

  uint8_t write(const uint8_t* frame, size_t capacity, size_t length) override;
  // Returns one answer frame; count is set to its length (at most capacity).
  uint8_t read(uint8_t* buffer, size_t capacity, size_t& count,
               answer_complete_fn complete = nullptr) override;
  void close() override;
  // Only selects the answer margin; never applies anything to a serial line.
  bool apply_timeout_profile(uint8_t profile) override;
  std::string display_name() const override;

  // The answer window of a request under the current profile.
  udp_clock::duration answer_window() const;

  tudp_port_read_thread& read_thread() { return *read_thread_; }

 private:
  void restore_link(const char* reason);
  void note_silent_window();

  // Sends the datagram built by the last write (again, for a resend).
  void send_datagram();

  std::unique_ptr<tudp_port_read_thread> read_thread_;
  uint32_t count_at_send_ = 0;
  // The request datagram in flight and the socket it went out on, for its resends.
  std::vector<uint8_t> datagram_;
  int exchange_sock_ = -1;
};

// The current port as a UDP port item, or none.
tudp_port_item* current_udp_port();

// Opens a UDP port item to the modem and makes it the current and main port.
bool open_udp_port(const std::string& host, uint16_t port, uint16_t timeout_ms);

// Lets the transaction ask whether a down link refused its request.
void install_udp_port_hooks();

}  // namespace tessaro
