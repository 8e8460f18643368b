/*
 * Measures whether a host answers an ICMP echo and passes the results from a worker thread to a
 * reader. The thread waits one interval, pings without holding the lock, then publishes success,
 * time and finishing moment together under the lock. The reader takes a result by comparing its
 * finishing moment with that of the last one taken, so just the latest result is kept. Stopping
 * sets a flag under the same lock and wakes the thread.
 */
#include "app/tools/pinger.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstring>

#include "base/logs/events_log.h"
#include "base/settings/global_params.h"
#include "base/util/background_thread.h"
#include "base/util/mono_clock.h"

namespace vz {

namespace {

constexpr size_t kPayload = 32;

// The Internet checksum: the ones' complement of the sum of big-endian 16-bit words, an odd last
// byte counting as a high byte. Carries are folded back until none is left, as one fold may
// produce another: 0x2FFFE gives 0x10000, then 1, and the result is 0xFFFE. The packet's checksum
// field must be zero during the sum.
uint16_t icmp_checksum(const uint8_t* data, size_t n) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 1 < n; i += 2) sum += uint32_t(data[i]) << 8 | data[i + 1];
  if (n & 1) sum += uint32_t(data[n - 1]) << 8;
  while (sum >> 16) sum = (sum & 0xFFFF) + (sum >> 16);
  return uint16_t(~sum);
}

// Closes the descriptor on each of the many ways out of icmp_ping. A copy would close it twice, so
// it is passed by reference.
struct icmp_socket {
  int fd = -1;
  bool raw = false;  // replies then come with their IP header, and every ICMP packet arrives
  ~icmp_socket() {
    if (fd >= 0) close(fd);
  }
};

// The unprivileged kind first: it needs no capability where the system's ping group range
// admits this user.
void open_icmp(icmp_socket& s) {
  s.fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
  if (s.fd >= 0) return;
  s.fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
  s.raw = s.fd >= 0;
}

// Whether the datagram is the echo reply to our request.
bool is_our_reply(const uint8_t* p, ssize_t n, bool raw, uint16_t id, uint16_t seq) {
  if (raw) {
    if (n < 20) return false;
    // The low four bits of the first byte hold the IP header length in 32-bit words: 0x45 means 5
    // words, or 20 bytes. With options the header is longer, so the ICMP part has no fixed offset.
    const size_t header = size_t(p[0] & 0x0F) * 4;
    if (header < 20 || ssize_t(header) + 8 > n) return false;
    p += header;
    n -= ssize_t(header);
  }
  if (n < 8 || p[0] != ICMP_ECHOREPLY || p[1] != 0) return false;
  const uint16_t reply_seq = uint16_t(p[6] << 8 | p[7]);
  // The kernel puts its own identifier into echoes of unprivileged sockets.
  const uint16_t reply_id = uint16_t(p[4] << 8 | p[5]);
  return reply_seq == seq && (!raw || reply_id == id);
}

// A new number for each ping keeps a late reply to an earlier request from being taken for the
// current one. It wraps to 0 after 65535.
std::atomic<uint16_t> g_sequence{0};

}  // namespace

bool icmp_ping(const std::string& host, int32_t timeout_ms, int32_t& rtt_ms) {
  // Failure leaves -1 and not 0, because poll and pending treat 0 as no result.
  rtt_ms = -1;
  sockaddr_in to{};
  to.sin_family = AF_INET;
  if (inet_pton(AF_INET, host.c_str(), &to.sin_addr) != 1) return false;
  icmp_socket s;
  open_icmp(s);
  if (s.fd < 0) return false;  // neither kind allowed here: no answer

  const uint16_t id = uint16_t(getpid());
  const uint16_t seq = ++g_sequence;
  // Zero-filled, so the checksum field is still zero when the sum is taken below.
  std::array<uint8_t, 8 + kPayload> request{};
  request[0] = ICMP_ECHO;
  request[4] = uint8_t(id >> 8);
  request[5] = uint8_t(id);
  request[6] = uint8_t(seq >> 8);
  request[7] = uint8_t(seq);
  for (size_t i = 0; i < kPayload; ++i) request[8 + i] = uint8_t('a' + i % 26);
  const uint16_t sum = icmp_checksum(request.data(), request.size());
  request[2] = uint8_t(sum >> 8);
  request[3] = uint8_t(sum);

  const auto sent = std::chrono::steady_clock::now();
  if (sendto(s.fd, request.data(), request.size(), 0, reinterpret_cast<const sockaddr*>(&to),
             sizeof(to)) != ssize_t(request.size()))
    return false;
  const auto deadline = sent + std::chrono::milliseconds(timeout_ms);
  std::array<uint8_t, 1500> answer{};
  for (;;) {
    // The remaining time is worked out anew in each round, so foreign packets and interrupted
    // calls cannot stretch the wait. With 5000 ms allowed and a stray packet after 1200 ms, the
    // next poll waits at most 3800 ms.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{s.fd, POLLIN, 0};
    const int r = poll(&p, 1, int(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    sockaddr_in from{};
    socklen_t from_len = sizeof(from);
    const ssize_t n = recvfrom(s.fd, answer.data(), answer.size(), 0,
                               reinterpret_cast<sockaddr*>(&from), &from_len);
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      return false;
    }
    if (from.sin_addr.s_addr != to.sin_addr.s_addr) continue;
    if (!is_our_reply(answer.data(), n, s.raw, id, seq)) continue;
    const auto elapsed = std::chrono::steady_clock::now() - sent;
    rtt_ms = int32_t(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
    return true;
  }
}

tpinger_thread::tpinger_thread(std::string host, uint32_t interval_ms, ping_fn ping,
                               std::function<bool()> enabled)
    : host_(std::move(host)), interval_ms_(interval_ms), ping_(std::move(ping)), enabled_(std::move(enabled)) {
  // Empty functions are replaced here, so run() can call both without testing them.
  if (!ping_)
    ping_ = [](const std::string& h, int32_t& rtt) { return icmp_ping(h, kPingTimeoutMs, rtt); };
  if (!enabled_) enabled_ = [] { return gparams().ping_internet; };
}

tpinger_thread::~tpinger_thread() { stop(std::chrono::hours(1)); }

void tpinger_thread::start() {
  if (!thread_.joinable()) thread_ = std::thread([this] {
    run();
    // Set as the thread's last act, so that stop() can tell a finished thread from one still
    // inside a ping.
    finished_ = true;
  });
}

bool tpinger_thread::stop(std::chrono::milliseconds limit) {
  {
    std::lock_guard<std::mutex> g(lock_);
    // Changed under the lock so that the wake-up cannot fall between the thread's check of the
    // flag and its going to sleep.
    stop_ = true;
  }
  wake_.notify_all();
  if (!thread_.joinable()) return true;
  return finish_or_abandon(thread_, finished_, limit, std::chrono::milliseconds(5));
}

void tpinger_thread::run() {
  for (;;) {
    {
      std::unique_lock<std::mutex> g(lock_);
      // The wait comes first, so the first ping starts one interval after start(). The predicate
      // also keeps a spurious wake-up from causing an early ping.
      wake_.wait_for(g, std::chrono::milliseconds(interval_ms_), [this] { return stop_; });
      if (stop_) return;
    }
    // Asked again in each round, so switching the setting takes effect without a restart of the
    // thread.
    if (!enabled_()) continue;
    int32_t rtt = -1;
    // Runs without the lock, otherwise a reader on the GUI thread could be held up for the whole
    // time-out.
    const bool ok = ping_(host_, rtt);
    std::lock_guard<std::mutex> g(lock_);
    ping_ok_ = ok;
    ping_rtt_ms_ = rtt;
    ping_time_ = mono_now();
  }
}

bool tpinger_thread::pending() {
  std::lock_guard<std::mutex> g(lock_);
  // A failed ping has the time -1 and therefore counts as a result too.
  return ping_rtt_ms_ != 0 && ping_time_ > ping_read_time_;
}

bool tpinger_thread::poll(bool& ok, int32_t& rtt_ms) {
  std::lock_guard<std::mutex> g(lock_);
  if (ping_rtt_ms_ == 0 || ping_time_ <= ping_read_time_) return false;
  ok = ping_ok_;
  rtt_ms = ping_rtt_ms_;
  // Marks this result as taken. If two pings finish between two calls, only the later one is
  // handed out.
  ping_read_time_ = ping_time_;
  return true;
}

namespace {
// The pinger runs until the process ends. At exit a ping in flight is not waited for: the
// object is then left to its thread.
struct pinger_holder {
  tpinger_thread* pinger = nullptr;
  ~pinger_holder() {
    if (pinger && pinger->stop(std::chrono::milliseconds(200))) delete pinger;
  }
};
pinger_holder g_pinger;
}  // namespace

void pinger_start() {
  if (g_pinger.pinger) return;
  g_pinger.pinger = new tpinger_thread(kReachabilityHost, kPingIntervalMs);
  g_pinger.pinger->start();
}

bool pinger_poll(bool& ok, int32_t& rtt_ms) {
  return g_pinger.pinger && g_pinger.pinger->poll(ok, rtt_ms);
}

bool ping_result_pending() { return g_pinger.pinger && g_pinger.pinger->pending(); }

bool post_ping_result(tpinger_thread& pinger, events_log& log) {
  bool ok = false;
  int32_t rtt = 0;
  if (!pinger.poll(ok, rtt)) return false;
  log.log_ping(ok, rtt);
  return true;
}

void post_ping_result() {
  if (g_pinger.pinger) post_ping_result(*g_pinger.pinger, events_logger());
}

}  // namespace vz
