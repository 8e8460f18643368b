#include "tools/devsim/pty_link.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "tools/devsim/serving_thread.h"

namespace devsim {

pty_link::pty_link(sim_network& net) : net_(net) {}

pty_link::~pty_link() { stop(); }

bool pty_link::start(std::string* error) {
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    return false;
  };
  // Non-blocking: a write that the full line holds up waits in poll(), where it can give up.
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master_ < 0) return fail("posix_openpt");
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) return fail("grantpt");
  char name[128];
  if (ptsname_r(master_, name, sizeof(name)) != 0) return fail("ptsname");
  slave_path_ = name;
  // Raw line discipline from the start, so nothing the library sends is echoed back
  // even before it configures the port itself.
  slave_keep_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_keep_ < 0) return fail("open slave");
  termios tio{};
  tcgetattr(slave_keep_, &tio);
  cfmakeraw(&tio);
  tcsetattr(slave_keep_, TCSANOW, &tio);
  if (pipe2(wake_, O_CLOEXEC) != 0) return fail("pipe");
  running_ = true;
  thread_ = start_serving_thread([this] { serve(); });
  return true;
}

void pty_link::stop() {
  if (running_.exchange(false)) {
    char c = 0;
    (void)::write(wake_[1], &c, 1);
    if (thread_.joinable()) thread_.join();
  }
  // A writer held up by a full line sees the stop within one wait and lets go of the lock.
  std::lock_guard<std::mutex> g(write_lock_);
  for (int* fd : {&master_, &slave_keep_, &wake_[0], &wake_[1]}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool pty_link::write_now(const uint8_t* data, size_t length, line_clock::time_point& give_up) {
  size_t done = 0;
  while (done < length && master_ >= 0 && running_) {
    ssize_t n = ::write(master_, data + done, length - done);
    if (n > 0) {
      done += size_t(n);
      give_up = line_clock::now() + kStalledWriteLimit;
    } else if (n < 0 && (errno == EINTR || errno == EAGAIN)) {
      if (line_clock::now() > give_up) return false;
      pollfd p{master_, POLLOUT, 0};
      ::poll(&p, 1, 100);
    } else {
      return false;
    }
  }
  return done == length;
}

void pty_link::write_all(const uint8_t* data, size_t length) {
  std::lock_guard<std::mutex> g(write_lock_);
  // A serial line sends whether anyone listens or not: bytes that nobody takes off the
  // pseudo-terminal for a second are dropped, as they would be lost on a real line.
  auto give_up = line_clock::now() + kStalledWriteLimit;
  if (byte_time_.count() == 0) {
    write_now(data, length, give_up);
    return;
  }
  // Paced: slices of about a millisecond of line time, each written once the line would
  // have delivered its last byte, so the other end sees the answer grow at the line's rate.
  // The slices keep the line's schedule from the first byte on: a slice written late (this
  // thread woke late) makes the next one no later, as a line's clock never slips.
  const size_t slice = std::max<size_t>(1, size_t(std::chrono::milliseconds(1) / byte_time_));
  const auto line_start = std::max(send_free_, line_clock::now());
  for (size_t done = 0; done < length && running_;) {
    const size_t n = std::min(slice, length - done);
    send_free_ = line_start + byte_time_ * int64_t(done + n);
    std::this_thread::sleep_until(send_free_);
    if (!write_now(data + done, n, give_up)) return;
    done += n;
  }
}

void pty_link::set_line_rate(uint32_t baud) {
  byte_time_ = std::chrono::nanoseconds(baud ? 10'000'000'000LL / baud : 0);
}

void pty_link::send_raw(const std::vector<uint8_t>& bytes) { write_all(bytes.data(), bytes.size()); }

void pty_link::serve() {
  std::vector<uint8_t> pending;
  uint8_t buf[1024];
  // When the last byte read so far would have arrived over a paced line.
  line_clock::time_point received_at{};
  while (running_) {
    pollfd p[2] = {{master_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
    int r = ::poll(p, 2, 200);
    if (r < 0 && errno != EINTR) break;
    if (p[1].revents) break;
    if (!(p[0].revents & POLLIN)) continue;
    ssize_t n = ::read(master_, buf, sizeof(buf));
    if (n <= 0) continue;
    if (byte_time_.count()) received_at = std::max(received_at, line_clock::now()) + byte_time_ * n;
    pending.insert(pending.end(), buf, buf + n);
    for (;;) {
      size_t need = sim_network::frame_length(pending.data(), pending.size());
      if (need == SIZE_MAX) {  // cannot start a frame: drop one byte and resync
        pending.erase(pending.begin());
        ++discarded_;
        continue;
      }
      if (need == 0 || pending.size() < need) break;
      // The whole request has come over the line before the device can answer it.
      if (byte_time_.count()) std::this_thread::sleep_until(received_at - byte_time_ * int64_t(pending.size() - need));
      auto chunks = net_.handle(pending.data(), need);
      pending.erase(pending.begin(), pending.begin() + long(need));
      for (const auto& c : chunks) {
        if (c.delay_ms) std::this_thread::sleep_for(std::chrono::milliseconds(c.delay_ms));
        write_all(c.bytes.data(), c.bytes.size());
      }
    }
  }
}

}  // namespace devsim
