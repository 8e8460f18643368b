// A disk whose flushes wait until the test lets them go, noting the thread each ran on: a
// save that waits on it from the writer's own thread (the GUI thread in a journey) is the
// fault. A flush on the writer's thread answers at once and is counted, so that the fault
// fails the test instead of hanging it.
#pragma once

#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "base/util/replace_file.h"

namespace testsupport {

class held_disk {
 public:
  // answer: what every flush answers once let go (0, or an errno value).
  explicit held_disk(int answer = 0) : writer_(std::this_thread::get_id()), answer_(answer) {
    vz::disk_flush_hook() = [this](int) {
      std::unique_lock<std::mutex> l(m_);
      if (std::this_thread::get_id() == writer_) {
        ++on_writer_thread_;
        return answer_;
      }
      ++held_;
      changed_.notify_all();
      changed_.wait(l, [&] { return released_; });
      return answer_;
    };
  }
  ~held_disk() {
    release();
    vz::settle_file_flushes();
    vz::disk_flush_hook() = nullptr;
  }
  held_disk(const held_disk&) = delete;
  held_disk& operator=(const held_disk&) = delete;

  // True once a flush waits on the disk off the writer's thread.
  bool wait_for_held_flush(std::chrono::milliseconds within = std::chrono::seconds(10)) {
    std::unique_lock<std::mutex> l(m_);
    return changed_.wait_for(l, within, [&] { return held_ > 0; });
  }
  bool flush_held() {
    std::lock_guard<std::mutex> l(m_);
    return held_ > 0;
  }
  void release() {
    std::lock_guard<std::mutex> l(m_);
    released_ = true;
    changed_.notify_all();
  }
  // The flushes the writer's own thread waited for.
  int on_writer_thread() {
    std::lock_guard<std::mutex> l(m_);
    return on_writer_thread_;
  }

 private:
  std::thread::id writer_;
  int answer_;
  std::mutex m_;
  std::condition_variable changed_;
  int held_ = 0, on_writer_thread_ = 0;
  bool released_ = false;
};

// Whether the file of this inode still exists: under a name in the folder, or held by a
// descriptor of this process (the flushing thread frees a replaced or removed file by
// letting its hold go).
inline bool file_still_there(const struct stat& file, const std::string& folder) {
  auto same = [&](const struct stat& st) { return st.st_ino == file.st_ino && st.st_dev == file.st_dev; };
  struct stat st {};
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (::lstat(e.path().c_str(), &st) == 0 && same(st)) return true;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/fd"))
    if (::stat(e.path().c_str(), &st) == 0 && same(st)) return true;
  return false;
}

}  // namespace testsupport
