/*
 * Gives the programs of one user lock files and a semaphore to signal each other through. The
 * mutex and the marker open a file in the given folder and rely on flock, which lasts as long as
 * the open descriptor, so each object keeps its descriptor until it is destroyed. The event keeps
 * an open semaphore instead. Create or hold must succeed first: until then taking, setting,
 * clearing and releasing do nothing or return false.
 */
#include "app/shell/handover_objects.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>

namespace vz {

namespace {

std::string lock_path(const std::string& folder, const std::string& name) {
  std::string f = folder;
  if (!f.empty() && f.back() != '/') f += '/';
  return f + name + ".lock";
}

int open_lock(const std::string& folder, const std::string& name, bool create) {
  // O_NOFOLLOW makes the open fail when the lock file is a symbolic link. O_CLOEXEC keeps the
  // descriptor out of programs started from here, which would otherwise keep the lock alive after
  // this one ends.
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
  return open(lock_path(folder, name).c_str(), flags, 0600);
}

uint32_t fnv1a(const std::string& s) {
  uint32_t h = 2166136261u;
  for (unsigned char c : s) h = (h ^ c) * 16777619u;
  return h;
}

// The semaphore must be this user's and writable by nobody else: a foreign one could be
// used to steer or stall the hand-over.
bool semaphore_is_private(const std::string& sem_name) {
  struct stat st {};
  const std::string path = "/dev/shm/sem." + sem_name.substr(1);
  if (lstat(path.c_str(), &st) != 0) return false;
  return S_ISREG(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 022) == 0;
}

}  // namespace

// ---- named_mutex ----

named_mutex::~named_mutex() {
  if (fd_ >= 0) close(fd_);
}

bool named_mutex::create(const std::string& folder, const std::string& name) {
  if (fd_ >= 0) return true;
  // Without this check an empty folder would give the relative path "name.lock" in the current
  // directory.
  if (folder.empty()) {
    error_ = ENOENT;
    return false;
  }
  fd_ = open_lock(folder, name, true);
  error_ = fd_ < 0 ? errno : 0;
  return fd_ >= 0;
}

bool named_mutex::try_take() {
  if (fd_ < 0) return false;
  if (held_) return true;
  held_ = flock(fd_, LOCK_EX | LOCK_NB) == 0;
  return held_;
}

void named_mutex::release() {
  // Only the lock is dropped; the descriptor stays open, so try_take works again without another
  // create.
  if (fd_ >= 0 && held_) flock(fd_, LOCK_UN);
  held_ = false;
}

// ---- running_marker ----

running_marker::~running_marker() {
  if (fd_ >= 0) close(fd_);
}

bool running_marker::hold(const std::string& folder, const std::string& name) {
  if (fd_ >= 0) return true;
  if (folder.empty()) return false;
  fd_ = open_lock(folder, name, true);
  if (fd_ < 0) return false;
  if (flock(fd_, LOCK_SH | LOCK_NB) != 0) {
    close(fd_);
    fd_ = -1;
    return false;
  }
  return true;
}

bool running_marker::is_held(const std::string& folder, const std::string& name) {
  if (folder.empty()) return false;
  const int fd = open_lock(folder, name, false);
  if (fd < 0) return false;  // never created: never ran
  // errno is read before close can change it. Only EWOULDBLOCK means that somebody has the lock;
  // other failures count as not held.
  const bool held = flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(fd);  // drops the probe's own lock when it got one
  return held;
}

// ---- named_event ----

named_event::~named_event() {
  if (sem_ != SEM_FAILED) sem_close(sem_);
}

std::string named_event::semaphore_name(const std::string& folder, const std::string& name) {
  char suffix[32];
  // The longest suffix is 1 + 10 + 1 + 8 = 20 characters plus the terminator, so it fits the
  // buffer.
  std::snprintf(suffix, sizeof(suffix), "-%u-%08x", unsigned(geteuid()), fnv1a(folder));
  return "/" + name + suffix;
}

bool named_event::create(const std::string& folder, const std::string& name) {
  if (sem_ != SEM_FAILED) return true;
  if (folder.empty()) {
    error_ = ENOENT;
    return false;
  }
  const std::string sem_name = semaphore_name(folder, name);
  // Without O_EXCL an existing semaphore is opened with its present count; the mode and the zero
  // apply only to a new one.
  sem_ = sem_open(sem_name.c_str(), O_CREAT, 0600, 0);
  error_ = sem_ == SEM_FAILED ? errno : 0;
  if (sem_ == SEM_FAILED) return false;
  if (!semaphore_is_private(sem_name)) {
    sem_close(sem_);
    sem_ = SEM_FAILED;
    error_ = EACCES;
    return false;
  }
  return true;
}

void named_event::set() {
  if (sem_ == SEM_FAILED) return;
  // An event is set or clear: a second set before a take changes nothing.
  int value = 0;
  if (sem_getvalue(sem_, &value) == 0 && value > 0) return;
  sem_post(sem_);
}

bool named_event::take() { return sem_ != SEM_FAILED && sem_trywait(sem_) == 0; }

void named_event::clear() {
  if (sem_ == SEM_FAILED) return;
  while (sem_trywait(sem_) == 0) {
  }
}

void named_event::unlink(const std::string& folder, const std::string& name) {
  sem_unlink(semaphore_name(folder, name).c_str());
}

}  // namespace vz
