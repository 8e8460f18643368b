/*
 * Events serve only as a wake-up here: draining discards their details and empties the queue, so
 * the next drain reports only newer changes.
 */
#include "wire/tty_watch.h"

#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace tessaro {

int open_tty_watch(const std::string& sysfs_root, const std::string& dev_root) {
  constexpr uint32_t kEvents = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF;
  int fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return -1;
  // Closing also sets fd to -1, so a half-made watch is returned as a failure.
  if (::inotify_add_watch(fd, (sysfs_root + "/class/tty").c_str(), kEvents) < 0 ||
      ::inotify_add_watch(fd, dev_root.c_str(), kEvents) < 0)
    close_tty_watch(fd);
  return fd;
}

int drain_tty_watch(int fd) {
  if (fd < 0) return -1;
  int any = 0;
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      any = 1;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means the queue is empty, the normal way out of the loop.
    if (n < 0 && errno != EAGAIN) return -1;
    return any;
  }
}

void close_tty_watch(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace tessaro
