#include "tessaro/ports/udp_port_item.h"

#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/transport/traffic_log.h"
#include "tessaro/transport/transaction.h"

namespace tessaro {

namespace {

using std::chrono::milliseconds;

// Requests to the modem itself are sent again this often, at most kMaxResends times.
constexpr milliseconds kResendInterval{80};
constexpr int kMaxResends = 3;
// A probe only needs to learn whether anything is there.
constexpr milliseconds kProbeWindow{30};
// After the modem says it will not relay, a proper answer may still follow this soon.
constexpr milliseconds kRefusedGrace{500};
constexpr int kSilentProbesBeforeReopen = 5;

int64_t ns_of(udp_clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(t.time_since_epoch()).count();
}

std::string upper_ascii(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = char(c - 32);
  return s;
}

void log_line(const std::string& text) { traffic_log::instance().write_cond(text); }

// A UDP socket connected to host:port, or -1. The connection makes the kernel drop
// datagrams from any other sender.
int connected_socket(const std::string& host, uint16_t port) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_DGRAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const std::string service = std::to_string(port);
  if (getaddrinfo(host.c_str(), service.c_str(), &hints, &found) != 0) return -1;
  int sock = -1;
  for (addrinfo* a = found; a && sock < 0; a = a->ai_next) {
    sock = ::socket(a->ai_family, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (sock < 0) continue;
    if (::connect(sock, a->ai_addr, a->ai_addrlen) != 0) {
      ::close(sock);
      sock = -1;
    }
  }
  freeaddrinfo(found);
  return sock;
}

}  // namespace

// ---- receive thread -------------------------------------------------------------------

namespace {

// While an exchange holds the socket the thread looks again this often, to take the
// socket back once the exchange is over (or to close sockets given up meanwhile)
// without the exchange having to wake it.
constexpr int64_t kLookAgainNs = 10'000'000;

timespec timespec_of_ns(int64_t ns) {
  return timespec{time_t(ns / 1'000'000'000), long(ns % 1'000'000'000)};
}

}  // namespace

tudp_port_read_thread::tudp_port_read_thread() {
  wake_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  thread_ = std::thread([this] { run(); });
}

tudp_port_read_thread::~tudp_port_read_thread() {
  {
    std::lock_guard<std::mutex> g(lock_);
    stop_ = true;
  }
  wake();
  if (thread_.joinable()) thread_.join();
  for (int fd : retired_) ::close(fd);
  if (sock_ >= 0) ::close(sock_);
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

void tudp_port_read_thread::wake() {
  const uint64_t one = 1;
  if (wake_fd_ >= 0) (void)!::write(wake_fd_, &one, sizeof(one));
}

bool tudp_port_read_thread::connect(const std::string& host, uint16_t port) {
  const int fresh = connected_socket(host, port);
  {
    std::lock_guard<std::mutex> g(lock_);
    if (sock_ >= 0) retired_.push_back(sock_);
    sock_ = fresh;
  }
  wake();
  return fresh >= 0;
}

void tudp_port_read_thread::disconnect() {
  {
    std::lock_guard<std::mutex> g(lock_);
    if (sock_ >= 0) retired_.push_back(sock_);
    sock_ = -1;
  }
  wake();
}

int tudp_port_read_thread::begin_exchange(udp_clock::time_point fast_until) {
  std::lock_guard<std::mutex> g(lock_);
  exchange_ = true;
  exchange_owner_ = std::this_thread::get_id();
  fast_until_ns_ = ns_of(fast_until);
  return sock_;
}

bool tudp_port_read_thread::in_exchange_of_caller() const {
  std::lock_guard<std::mutex> g(lock_);
  return exchange_ && exchange_owner_ == std::this_thread::get_id();
}

void tudp_port_read_thread::end_exchange() {
  bool wake_it;
  {
    std::lock_guard<std::mutex> g(lock_);
    exchange_ = false;
    exchange_owner_ = {};
    wake_it = sleeping_;
    sleeping_ = false;
  }
  // Only a thread that went to sleep for good (the link was quiet for a while) needs
  // the nudge; a watching thread takes the socket back by itself.
  if (wake_it) wake();
}

ssize_t tudp_port_read_thread::receive(int sock, uint8_t* buf) {
  for (;;) {
    // MSG_TRUNC reports the datagram's real size; only the first bytes are kept.
    const ssize_t n = ::recv(sock, buf, udp_envelope::kKeptBytes + 1, MSG_DONTWAIT | MSG_TRUNC);
    if (n < 0) {
      // A refused earlier send shows up here; like the link itself, ignore it.
      if (errno == ECONNREFUSED || errno == EINTR) continue;
      return -1;
    }
    datagram_count.fetch_add(1);
    return std::min<ssize_t>(n, ssize_t(udp_envelope::kKeptBytes));
  }
}

void tudp_port_read_thread::run() {
  uint8_t buf[udp_envelope::kKeptBytes + 1];
  for (;;) {
    int sock;
    bool watch = false;
    int64_t timeout_ns = -1;
    {
      std::lock_guard<std::mutex> g(lock_);
      if (!exchange_) {
        for (int fd : retired_) ::close(fd);
        retired_.clear();
      }
      if (stop_) return;
      sock = sock_;
      // Outside the watch period datagrams wait in the socket: the next exchange takes
      // them and drops them by index, and the thread sleeps until then.
      const int64_t left_ns = fast_until_ns_ - ns_of(udp_clock::now());
      if (sock >= 0 && left_ns > 0) {
        watch = !exchange_;
        timeout_ns = watch ? left_ns : std::min(left_ns, kLookAgainNs);
      }
      if (exchange_ && !retired_.empty()) timeout_ns = kLookAgainNs;
      // Nothing can wake the poll: look again soon.
      if (wake_fd_ < 0 && (timeout_ns < 0 || timeout_ns > kLookAgainNs)) timeout_ns = kLookAgainNs;
      sleeping_ = timeout_ns < 0;
    }
    pollfd fds[2] = {{wake_fd_, POLLIN, 0}, {watch ? sock : -1, POLLIN, 0}};
    const timespec limit = timespec_of_ns(std::max<int64_t>(timeout_ns, 0));
    if (::ppoll(fds, 2, timeout_ns < 0 ? nullptr : &limit, nullptr) < 0) continue;
    if (fds[0].revents & POLLIN) {
      uint64_t v;
      (void)!::read(wake_fd_, &v, sizeof(v));
    }
    if (fds[1].revents) {
      std::lock_guard<std::mutex> g(lock_);
      // An exchange that began meanwhile takes what arrived itself.
      if (!exchange_ && sock == sock_)
        while (receive(sock, buf) >= 0) {
        }
    }
  }
}

// ---- port item ------------------------------------------------------------------------

tudp_port_item::tudp_port_item(std::string host_name, uint16_t port)
    : host(upper_ascii(std::move(host_name))),
      read_thread_(std::make_unique<tudp_port_read_thread>()) {
  port_number = port;
}

tudp_port_item::~tudp_port_item() = default;

std::string tudp_port_item::display_name() const {
  return host + ":" + std::to_string(port_number);
}

bool tudp_port_item::apply_timeout_profile(uint8_t profile) {
  if (profile <= kProfileFirmwareMedium) timeout_profile = profile;
  return false;
}

udp_clock::duration tudp_port_item::answer_window() const {
  double margin = 1.0;
  if (timeout_profile == kProfileStandard) margin = 0.1;
  else if (timeout_profile == kProfileSlowAnswer) margin = 0.3;
  return std::chrono::duration_cast<udp_clock::duration>(
      std::chrono::duration<double>(answer_timeout.load() + margin));
}

bool tudp_port_item::open() {
  if (!read_thread_->connect(host, uint16_t(port_number))) return false;
  is_open = 1;
  status_changed = 1;
  unanswered_since_ns = 0;
  return true;
}

void tudp_port_item::close() {
  read_thread_->disconnect();
  version_known = 0;
  status_changed = 1;
  is_open = 0;
}

void tudp_port_item::restore_link(const char* reason) {
  if (!link_down) return;
  link_down = 0;
  probe_due = 0;
  silent_probes = 0;
  log_line(std::string("UDP link restored: ") + reason);
}

void tudp_port_item::send_datagram() {
  if (exchange_sock_ < 0 || datagram_.empty()) return;
  const ssize_t n = ::send(exchange_sock_, datagram_.data(), datagram_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  // An error left by an earlier refused datagram fails this send without sending.
  if (n < 0 && errno == ECONNREFUSED)
    (void)::send(exchange_sock_, datagram_.data(), datagram_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
}

uint8_t tudp_port_item::write(const uint8_t* frame, size_t, size_t length) {
  if (!is_open || !read_thread_) return 0;
  auto& th = *read_thread_;
  probe_due = 0;
  const auto now = udp_clock::now();
  if (link_down) {
    if (th.datagram_count.load() != link_down_count) {
      restore_link("datagram received");
    } else if (now < next_probe) {
      refused = 1;
      return 0;
    } else {
      probe_due = 1;
      next_probe = now + timing.probe_interval;
    }
  }
  refused = 0;
  index_in_flight = request_index++;
  resend_allowed = (length >= 1 && frame[0] == 0xFF) ? 1 : 0;
  length = std::min(length, udp_envelope::kMaxRequestPayload);
  // The buffer only grows: after the first requests no datagram allocates.
  datagram_.resize(udp_envelope::kHeaderSize + length);
  datagram_.resize(build_udp_envelope(udp_envelope::kRequest, index_in_flight, frame, length,
                                      datagram_.data()));
  count_at_send_ = th.datagram_count.load();
  exchange_sock_ = th.begin_exchange(now + timing.fast_period);
  send_datagram();
  return 1;
}

namespace {

// Waits until sock has something to read or `until`; false on the time limit.
bool wait_readable(int sock, udp_clock::time_point until) {
  const auto left = std::chrono::duration_cast<std::chrono::nanoseconds>(until - udp_clock::now()).count();
  if (left <= 0) return false;
  const timespec limit = timespec_of_ns(left);
  pollfd p{sock, POLLIN, 0};
  return ::ppoll(&p, 1, &limit, nullptr) > 0;
}

}  // namespace

// One datagram carries one whole answer, so the read ends with it: `complete` is not needed.
uint8_t tudp_port_item::read(uint8_t* buffer, size_t capacity, size_t& count, answer_complete_fn) {
  count = 0;
  if (!is_open || !read_thread_) return 0;
  auto& th = *read_thread_;
  // A UDP link carries answers to this caller's requests only; a read outside an
  // exchange (a stream channel on the link) would take another request's answer.
  if (!th.in_exchange_of_caller()) return 0;
  const auto window = answer_window();
  const auto start = udp_clock::now();
  auto deadline = start + (probe_due ? udp_clock::duration(kProbeWindow) : window);
  // Datagrams since the send count as arrived during the wait.
  const uint32_t seen = count_at_send_;
  int resends = 0;
  auto next_resend = start + kResendInterval;
  uint8_t d[udp_envelope::kKeptBytes + 1];

  bool answered = false;
  bool finished = false;
  while (!finished) {
    const auto now = udp_clock::now();
    if (now >= deadline) break;
    const bool may_resend = resend_allowed && resends < kMaxResends;
    if (may_resend && now >= next_resend) {
      send_datagram();
      ++resends;
      next_resend = now + kResendInterval;
      log_line("UDP rq retry " + std::to_string(resends) + " idx=" + std::to_string(index_in_flight));
      continue;
    }
    if (!wait_readable(exchange_sock_, may_resend ? std::min(deadline, next_resend) : deadline)) continue;
    ssize_t n;
    while (!finished && (n = th.receive(exchange_sock_, d)) >= 0) {
      if (link_down) {
        restore_link("probe answered");
        deadline = start + window;
      }
      const udp_answer a = classify_udp_answer(d, size_t(n), index_in_flight);
      if (a.kind == udp_answer_kind::ignore) continue;
      if (a.kind == udp_answer_kind::refused) {
        deadline = std::min(deadline, udp_clock::now() + udp_clock::duration(kRefusedGrace));
        resend_allowed = 0;
        continue;
      }
      if (a.kind == udp_answer_kind::answer) {
        count = std::min(a.payload_length, capacity);
        std::memcpy(buffer, a.payload, count);
        answered = true;
      }
      finished = true;  // an answer, or one too long to be any answer
    }
  }
  probe_due = 0;
  th.end_exchange();

  if (answered) {
    restore_link("answer received");
    return 1;
  }
  if (th.datagram_count.load() != seen) {
    restore_link("datagram received");
    return 0;
  }
  note_silent_window();
  return 0;
}

void tudp_port_item::note_silent_window() {
  auto& th = *read_thread_;
  link_down_count = th.datagram_count.load();
  if (!link_down) {
    link_down = 1;
    silent_probes = 0;
    next_probe = udp_clock::now() + timing.probe_interval;
    log_line("UDP link down: no datagrams for the whole window; requests are refused, probe every " +
             std::to_string(timing.probe_interval.count()) + " ms");
    return;
  }
  if (++silent_probes >= kSilentProbesBeforeReopen) {
    silent_probes = 0;
    const bool ok = th.connect(host, uint16_t(port_number));
    log_line("UDP socket reopen after " + std::to_string(kSilentProbesBeforeReopen) +
             " silent probes; ok=" + (ok ? "1" : "0"));
  }
}

// ---- opening and the exports -------------------------------------------------------

tudp_port_item* current_udp_port() {
  // Asked by every exchange: a serial port (the usual one) answers without the cast.
  tcomm_port_item* p = port_registry().current_port.load();
  return p && !p->is_serial() ? dynamic_cast<tudp_port_item*>(p) : nullptr;
}

bool open_udp_port(const std::string& host_name, uint16_t port, uint16_t timeout_ms) {
  auto& reg = port_registry();
  auto& busy = port_control().port_busy;
  if (busy.exchange(true)) return false;
  const std::string host = upper_ascii(host_name);
  tudp_port_item* item = reg.find_or_add_udp_port(host, port);
  item->answer_timeout = timeout_ms / 1000.0;
  // Resolving the host may take a while; requests on other ports go on meanwhile.
  if (item->is_open) item->close();
  const bool ok = item->open();
  log_line("UDP port open: " + host + ":" + std::to_string(port) + "; ok=" + (ok ? "1" : "0"));
  if (ok) {
    std::lock_guard<std::recursive_mutex> g(transaction_lock());
    tcomm_port_item* main = reg.main_port.load();
    if (main && main != item) main->close();
    reg.current_port = item;
    reg.main_port = item;
  }
  busy = false;
  return ok;
}

void install_udp_port_hooks() {
  transaction_hooks::instance().udp_link_down_refused = [] {
    return robot_port_udp_link_down_refused() != 0;
  };
}

}  // namespace tessaro

extern "C" {

uint8_t robot_port_open_udp(const char* host, uint16_t port, uint16_t timeout_ms) {
  if (!host) return 0;
  return tessaro::open_udp_port(host, port, timeout_ms) ? 1 : 0;
}

uint8_t robot_port_udp_link_down_refused(void) {
  auto* p = tessaro::current_udp_port();
  return p ? p->refused.load() : 0;
}

}
