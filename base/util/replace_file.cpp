#include "base/util/replace_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <condition_variable>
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

  void add(int fd, std::string path, flush_failure on_failure) {
    {
      std::lock_guard<std::mutex> l(m_);
      jobs_.push_back({fd, std::move(path), std::move(on_failure)});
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
    int fd;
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
      const bool superseded =
          std::any_of(jobs_.begin(), jobs_.end(), [&](const job& later) { return later.path == j.path; });
      busy_ = true;
      l.unlock();
      int err = 0;
      if (!superseded && ::fdatasync(j.fd) != 0) err = errno;
      if (::close(j.fd) != 0 && err == 0 && !superseded) err = errno;
      if (err != 0 && j.on_failure) j.on_failure("cannot flush " + j.path + ": " + std::strerror(err));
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
  const bool behind = flush == file_flush::behind;
  if (!behind) {
    if (::fdatasync(fd) != 0) fail("cannot flush " + tmp);
    const int closed = ::close(fd);
    fd = -1;
    if (closed != 0) fail("cannot close " + tmp);
  }
  if (::rename(tmp.c_str(), path.c_str()) != 0) fail("cannot replace " + path);
  // Left behind, the descriptor is the new file's now: its flush and close follow on the
  // flusher.
  if (behind) the_flusher().add(fd, path, std::move(on_failure));
}

void settle_file_flushes() { the_flusher().settle(); }

}  // namespace vz
