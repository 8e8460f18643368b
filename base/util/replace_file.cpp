#include "base/util/replace_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QMetaObject>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <system_error>
#include <thread>

namespace vz {

namespace {

[[noreturn]] void throw_io(int err, const std::string& what) {
  throw std::system_error(err, std::generic_category(), what);
}

// 0, or the errno of a flush that failed.
int flush_to_disk(int fd) {
  if (const disk_flush_call& call = disk_flush_hook()) return call(fd);
  return ::fdatasync(fd) == 0 ? 0 : errno;
}

// The flushes left behind: one thread takes them in order. A file replaced again before its
// flush came up is only closed: the newer text's flush, later in the queue, covers it.
class flusher {
 public:
  ~flusher() {
    {
      std::lock_guard<std::mutex> l(m_);
      stopping_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) thread_.join();
  }

  void add(int fd, int held, std::string path, flush_failure on_failure) {
    {
      std::lock_guard<std::mutex> l(m_);
      jobs_.push_back({fd, held, std::move(path), std::move(on_failure)});
      if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }
    wake_.notify_one();
  }

  void settle() {
    std::unique_lock<std::mutex> l(m_);
    idle_.wait(l, [&] { return jobs_.empty() && !busy_; });
  }

 private:
  struct job {
    int fd;    // the new file to flush and close, or -1 (a hold alone)
    int held;  // a hold on the file the new one replaced, or -1
    std::string path;
    flush_failure on_failure;
  };

  void run() {
    std::unique_lock<std::mutex> l(m_);
    for (;;) {
      wake_.wait(l, [&] { return stopping_ || !jobs_.empty(); });
      if (jobs_.empty()) return;  // stopping, and every flush done
      job j = std::move(jobs_.front());
      jobs_.pop_front();
      const bool superseded = std::any_of(jobs_.begin(), jobs_.end(), [&](const job& later) {
        return later.fd >= 0 && later.path == j.path;
      });
      busy_ = true;
      l.unlock();
      int err = 0;
      if (j.fd >= 0) {
        err = superseded ? 0 : flush_to_disk(j.fd);
        if (::close(j.fd) != 0 && err == 0 && !superseded) err = errno;
      }
      // The replaced file goes here: freeing its blocks can wait on the disk as long as a
      // flush does.
      if (j.held >= 0) ::close(j.held);
      if (err != 0) {
        const std::string what = "cannot flush " + j.path + ": " + std::strerror(err);
        if (j.on_failure)
          j.on_failure(what);
        else if (const flush_failure& tell = flush_failure_teller())
          tell(what);
      }
      l.lock();
      busy_ = false;
      if (jobs_.empty()) idle_.notify_all();
    }
  }

  std::mutex m_;
  std::condition_variable wake_;
  std::condition_variable idle_;
  std::deque<job> jobs_;
  bool busy_ = false;
  bool stopping_ = false;
  std::thread thread_;
};

flusher& the_flusher() {
  static flusher f;
  return f;
}

}  // namespace

void replace_file(const std::string& path, const std::string& text, file_flush flush,
                  flush_failure on_failure) {
  static std::atomic<unsigned> serial{0};
  const std::string tmp = path + ".tmp" + std::to_string(getpid()) + "_" + std::to_string(serial++);
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) throw_io(errno, "cannot create " + tmp);
  // Everything that fails leaves the old file as it was and no temporary file behind.
  auto fail = [&](const std::string& what) {
    int err = errno;
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw_io(err, what);
  };
  size_t done = 0;
  while (done < text.size()) {
    ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) fail("cannot write " + tmp);
    done += size_t(n);
  }
  if (flush == file_flush::behind) {
    put_in_place_behind(fd, tmp, path, std::move(on_failure));
    return;
  }
  if (const int err = flush_to_disk(fd)) {
    errno = err;
    fail("cannot flush " + tmp);
  }
  const int closed = ::close(fd);
  fd = -1;
  if (closed != 0) fail("cannot close " + tmp);
  if (::rename(tmp.c_str(), path.c_str()) != 0) fail("cannot replace " + path);
}

namespace {

// A path-only descriptor on path's plain file (it opens nothing and follows no link), or -1.
int hold_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return -1;
  return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

}  // namespace

void put_in_place_behind(int fd, const std::string& tmp, const std::string& path, flush_failure on_failure) {
  // Left behind, the caller must not wait on the disk at the rename either. A rename over a
  // file starts the writing of the new text and frees the old file's blocks at once, and on
  // a busy disk (or one that discards freed blocks) either waits as long as a flush. So the
  // old file is held and the two names are exchanged, which writes nothing; the old file's
  // name then goes, and the file itself when the flusher lets the hold go. Where names
  // cannot be exchanged the rename replaces the old file, still held.
  const int held = hold_of(path);
  if (held >= 0 && ::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, path.c_str(), RENAME_EXCHANGE) == 0) {
    ::unlink(tmp.c_str());
  } else if (::rename(tmp.c_str(), path.c_str()) != 0) {
    const int err = errno;
    if (held >= 0) ::close(held);
    if (fd >= 0) ::close(fd);
    ::unlink(tmp.c_str());
    throw_io(err, "cannot replace " + path);
  }
  // The descriptor is the new file's now: its flush and close follow on the flusher.
  if (fd >= 0 || held >= 0) the_flusher().add(fd, held, path, std::move(on_failure));
}

int remove_file_behind(const std::string& path) {
  const int held = hold_of(path);
  if (::unlink(path.c_str()) != 0) {
    const int err = errno;
    if (held >= 0) ::close(held);
    return err;
  }
  if (held >= 0) the_flusher().add(-1, held, path, {});
  return 0;
}

// Never destroyed: the flusher's thread may still flush while the program's statics go at
// its end, and asks for both.
disk_flush_call& disk_flush_hook() {
  static disk_flush_call* call = new disk_flush_call;
  return *call;
}

flush_failure told_on_gui_thread(std::function<void(const std::string& what)> tell) {
  return [tell = std::move(tell)](const std::string& what) {
    if (QCoreApplication* app = QCoreApplication::instance())
      QMetaObject::invokeMethod(
          app, [tell, what] { tell(what); }, Qt::QueuedConnection);
  };
}

flush_failure& flush_failure_teller() {
  static flush_failure* tell = new flush_failure;
  return *tell;
}

void settle_file_flushes() { the_flusher().settle(); }

}  // namespace vz
