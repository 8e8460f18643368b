#include "tessaro/ports/serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <ctime>
#include <limits>
#include <thread>

namespace tessaro {

namespace {

using clock_type = std::chrono::steady_clock;

// One byte on the line at 115200 8N1: ten bits.
constexpr auto kByteTime = std::chrono::nanoseconds(1'000'000'000LL * 10 / 115200);
// A line's bytes reach the port in pieces no closer than a USB frame apart: a rest that the
// line carries in less comes in one piece, which one poll waits for as well as a sleep would
// (a sleep that ends just before it costs a second wake).
constexpr auto kPieceTime = std::chrono::milliseconds(1);

// Polls fd for events until the deadline, to the nanosecond: a wait rounded down to whole
// milliseconds would end its last millisecond early with a poll that returns at once.
// `now` is the time as the caller last read it, when nothing has happened since.
int poll_until(int fd, short events, clock_type::time_point deadline, short& revents,
               clock_type::time_point now = clock_type::now()) {
  const int64_t left = std::max<int64_t>(
      std::chrono::duration_cast<std::chrono::nanoseconds>(deadline - now).count(), 0);
  pollfd p{fd, events, 0};
  int r;
  if (left % 1'000'000 == 0 && left / 1'000'000 <= std::numeric_limits<int>::max()) {
    // A wait of whole milliseconds (the first wait of a read, counted from its start) is the
    // same with poll, which costs the kernel less than ppoll's time-out in and out.
    r = ::poll(&p, 1, int(left / 1'000'000));
  } else {
    const timespec limit{time_t(left / 1'000'000'000), long(left % 1'000'000'000)};
    r = ::ppoll(&p, 1, &limit, nullptr);
  }
  revents = p.revents;
  return r;
}

}  // namespace

bool serial_error_is_fatal(int e) {
  switch (e) {
    case EIO: case ENXIO: case ENODEV: case EBADF: case ENOENT: case EACCES: case EPIPE:
      return true;
    default:
      return false;
  }
}

int serial_line::open(const std::string& path) {
  close();
  if (!is_tty_device_path(path)) return ENOTTY;
  int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return errno;
  if (!isatty(fd)) {
    ::close(fd);
    return ENOTTY;
  }
  // A port is never shared: a second program (or a second item of this one) interleaving
  // its requests and reading away the answers would corrupt both exchanges. The lock goes
  // with the descriptor, so a closed port or a program that died frees it.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int e = errno == EWOULDBLOCK ? EBUSY : errno;
    ::close(fd);
    return e;
  }
  termios tio{};
  if (tcgetattr(fd, &tio) != 0) {
    int e = errno;
    ::close(fd);
    return e;
  }
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  tio.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  if (tcsetattr(fd, TCSANOW, &tio) != 0) {
    int e = errno;
    ::close(fd);
    return e;
  }
  // DTR and RTS on; pseudo-terminals have no modem lines, so a refusal is not an error.
  int lines = TIOCM_DTR | TIOCM_RTS;
  (void)ioctl(fd, TIOCMBIS, &lines);
  fd_ = fd;
  return 0;
}

void serial_line::close_fd_only() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

int serial_line::close() {
  if (fd_ < 0) return 0;
  int r = ::close(fd_);
  int e = r == 0 ? 0 : errno;
  // On Linux the descriptor is released even when close reports an error.
  fd_ = -1;
  return e == EINTR ? 0 : e;
}

serial_io_result serial_line::read(uint8_t* buffer, size_t count,
                                   bool (*complete)(const uint8_t*, size_t), size_t at_most,
                                   bool under_way) {
  serial_io_result r;
  const auto marked = next_read_start_ns_.exchange(0, std::memory_order_relaxed);
  if (fd_ < 0) {
    r.error = EBADF;
    return r;
  }
  at_most = std::max(at_most, count);
  const auto start = marked != 0 ? clock_type::time_point(clock_type::duration(marked)) : clock_type::now();
  const auto total = std::chrono::milliseconds(timeouts_.read_total_ms(count));
  const auto deadline = start + total;
  clock_type::time_point gap_deadline = clock_type::time_point::max();
  // The rest of an answer under way: what came already is taken without a poll (a read of
  // a raw line with nothing waiting returns 0 at once), then the wait is the line's.
  bool look_first = under_way && !complete;
  // The time read at the start still holds for the first wait when nothing came between:
  // one clock read fewer for every answer.
  bool started_now = true;
  while (r.count < count) {
    auto until = deadline;
    if (r.count > 0 && timeouts_.read_interval > 0) until = std::min(until, gap_deadline);
    short revents = POLLIN;
    const bool looking = look_first;
    if (looking) {
      look_first = false;
    } else {
      if ((r.count > 0 || under_way) && !complete) {
        // The rest cannot be there before the line carried it: one wake for it, not one
        // for every slice of it. A read that may end early on a whole answer (an exception
        // is shorter than the data asked for) keeps looking as the bytes come.
        const auto rest = kByteTime * int64_t(count - r.count);
        const auto carried = clock_type::now() + rest;
        if (rest >= kPieceTime && carried < until) std::this_thread::sleep_until(carried);
        started_now = false;
      }
      const int pr = poll_until(fd_, POLLIN, until, revents, started_now ? start : clock_type::now());
      started_now = false;
      if (pr < 0) {
        if (errno == EINTR) continue;
        r.error = errno;
        return r;
      }
      if (pr == 0) break;  // total or interval time-out
    }
    if (revents & POLLIN) {
      ssize_t n = ::read(fd_, buffer + r.count, at_most - r.count);
      started_now = false;
      if (n == 0 && looking) continue;  // nothing of the rest came yet
      if (n > 0) {
        r.count += size_t(n);
        if (complete && complete(buffer, r.count)) break;
        // The clock is read only when the loop waits again: a whole answer usually comes
        // in one read.
        if (r.count < count)
          gap_deadline = clock_type::now() + std::chrono::milliseconds(timeouts_.read_interval);
        continue;
      }
      if (n < 0 && (errno == EAGAIN || errno == EINTR)) continue;
      r.error = n == 0 ? EIO : errno;
      return r;
    }
    if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
      r.error = (revents & POLLNVAL) ? EBADF : EIO;
      return r;
    }
  }
  r.ok = true;
  return r;
}

serial_io_result serial_line::write(const uint8_t* data, size_t length) {
  serial_io_result r;
  if (fd_ < 0) {
    r.error = EBADF;
    return r;
  }
  // The write's time-out runs from its first wait: a line that takes the request at once (the
  // usual case) costs no clock read.
  const auto limit = std::chrono::milliseconds(
      uint64_t(timeouts_.write_constant) + uint64_t(timeouts_.write_per_byte) * length);
  clock_type::time_point deadline{};
  bool waited = false;
  while (r.count < length) {
    ssize_t n = ::write(fd_, data + r.count, length - r.count);
    if (n > 0) {
      r.count += size_t(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) {
      r.error = errno;
      return r;
    }
    if (!waited) {
      deadline = clock_type::now() + limit;
      waited = true;
    }
    short revents = 0;
    int pr = poll_until(fd_, POLLOUT, deadline, revents);
    if (pr == 0) break;
    if (pr > 0 && (revents & (POLLHUP | POLLERR | POLLNVAL)) && !(revents & POLLOUT)) {
      r.error = EIO;
      return r;
    }
  }
  r.ok = true;
  return r;
}

long serial_line::bytes_waiting(int* error) const {
  if (fd_ < 0) {
    if (error) *error = EBADF;
    return -1;
  }
  // Asked before every exchange and at every look at the port: one poll answers the usual
  // case, a live line with nothing waiting (the line is raw with VMIN 0, so a single byte
  // already reads as waiting). Anything else takes the count.
  pollfd p{fd_, POLLIN, 0};
  const int polled = ::poll(&p, 1, 0);
  if (polled == 0) return 0;
  const long n = bytes_queued(error);
  if (n < 0) return -1;
  // A pseudo-terminal whose other end went away still answers FIONREAD; poll tells.
  if (n == 0 && polled > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL))) {
    if (error) *error = EIO;
    return -1;
  }
  return n;
}

long serial_line::bytes_queued(int* error) const {
  if (fd_ < 0) {
    if (error) *error = EBADF;
    return -1;
  }
  int n = 0;
  if (ioctl(fd_, FIONREAD, &n) != 0) {
    if (error) *error = errno;
    return -1;
  }
  return n;
}

void serial_line::discard_input() {
  if (fd_ >= 0) tcflush(fd_, TCIFLUSH);
}

}  // namespace tessaro
