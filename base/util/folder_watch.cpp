#include "base/util/folder_watch.h"

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <cerrno>

namespace vz {

namespace {
// Names made, removed or moved in and out, and contents written: the file may be replaced
// by a rename (editors, copies) or written in place. Attribute changes count too, so a
// touched file is read again.
constexpr uint32_t kWatchedEvents =
    IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB;
}  // namespace

folder_change_watch::~folder_change_watch() { close(); }

bool folder_change_watch::open(const std::string& folder) {
  close();
  const int fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (fd < 0) return false;
  // IN_ONLYDIR: a file named like the folder is no folder to watch.
  if (inotify_add_watch(fd, folder.c_str(), kWatchedEvents | IN_ONLYDIR) < 0) {
    ::close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

bool folder_change_watch::fired() const {
  if (fd_ < 0) return false;
  pollfd p{fd_, POLLIN, 0};
  int n;
  do n = ::poll(&p, 1, 0);
  while (n < 0 && errno == EINTR);
  return n > 0 && (p.revents & POLLIN) != 0;
}

void folder_change_watch::rearm() {
  if (fd_ < 0) return;
  // The events themselves say nothing the caller needs: they are drained unread.
  alignas(inotify_event) char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(fd_, buffer, sizeof buffer);
    if (n > 0) continue;
    if (n < 0 && errno == EINTR) continue;
    break;  // EAGAIN: nothing left
  }
}

void folder_change_watch::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace vz
