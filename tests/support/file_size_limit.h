// A full disk for the test's own process: while it lives, writing past `bytes` into any
// file fails with EFBIG (the signal that would end the process is ignored). Unlike a
// read-only folder it holds for root too.
#pragma once

#include <signal.h>
#include <sys/resource.h>

namespace testsupport {

class file_size_limit {
 public:
  explicit file_size_limit(rlim_t bytes) {
    getrlimit(RLIMIT_FSIZE, &before_);
    struct rlimit small = before_;
    small.rlim_cur = bytes;
    signal(SIGXFSZ, SIG_IGN);
    active_ = setrlimit(RLIMIT_FSIZE, &small) == 0;
  }
  ~file_size_limit() {
    setrlimit(RLIMIT_FSIZE, &before_);
    signal(SIGXFSZ, SIG_DFL);
  }
  file_size_limit(const file_size_limit&) = delete;
  file_size_limit& operator=(const file_size_limit&) = delete;
  bool active() const { return active_; }

 private:
  struct rlimit before_ {};
  bool active_ = false;
};

}  // namespace testsupport
