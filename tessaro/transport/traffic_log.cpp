/*
 * Appends time-stamped lines to a file through one shared object, while a background thread
 * flushes them in batches. Writers and the thread meet under lock_, which guards the file and the
 * dirty state. The first write opens the file and starts the thread; stop closes the file but
 * leaves the thread waiting for a later write, and the destructor ends it.
 */
#include "tessaro/transport/traffic_log.h"

#include <sys/stat.h>

#include <cerrno>

#include "tessaro.h"
#include "tessaro/core/library_folder.h"

namespace tessaro {

namespace {
// Enough for a few hundred lines between two flushes.
constexpr size_t kFileBuffer = 64 * 1024;
}  // namespace

traffic_log& traffic_log::instance() {
  static traffic_log log;
  return log;
}

traffic_log::~traffic_log() {
  {
    std::lock_guard<std::mutex> g(lock_);
    flusher_stop_ = true;
  }
  // The lock is released by now, because the flusher must retake it to leave its loop before the
  // join can return.
  flusher_cv_.notify_all();
  if (flusher_.joinable()) flusher_.join();
  if (file_) std::fclose(file_);
  file_ = nullptr;
}

std::string traffic_log::file_path() {
  std::string folder = library_folder();
  std::string logs = folder + "/logs";
  if (mkdir(logs.c_str(), 0755) == 0 || errno == EEXIST) folder = logs;
  return folder + "/err_traffic.log";
}

void traffic_log::append_locked(std::string_view text) {
  if (!file_) return;  // an unopenable log is retried on the next start, never fatal
  const std::string stamp = local_date_time_text();
  std::fwrite(stamp.data(), 1, stamp.size(), file_);
  std::fwrite(": ", 1, 2, file_);
  std::fwrite(text.data(), 1, text.size(), file_);
  std::fwrite("\r\n", 1, 2, file_);
  if (!dirty_) {
    dirty_ = true;
    dirty_since_ = std::chrono::steady_clock::now();
    flusher_cv_.notify_one();
  }
}

void traffic_log::write(std::string_view text) {
  std::lock_guard<std::mutex> g(lock_);
  if (!open_) {
    file_ = std::fopen(file_path().c_str(), "ab");
    // setvbuf has to come before any other operation on the stream.
    if (file_) std::setvbuf(file_, nullptr, _IOFBF, kFileBuffer);
    if (!flusher_.joinable()) flusher_ = std::thread([this] { run_flusher(); });
    // Set even when fopen failed, so later writes do not retry until stop clears it.
    open_ = true;
  }
  append_locked(text);
}

void traffic_log::write_cond(std::string_view text) {
  if (!is_open()) return;
  std::lock_guard<std::mutex> g(lock_);
  // A stop may have come between the unlocked check and the lock.
  if (open_) append_locked(text);
}

void traffic_log::flush() {
  std::lock_guard<std::mutex> g(lock_);
  if (file_) std::fflush(file_);
  dirty_ = false;
}

// The first line of a batch fixes the deadline: lines at 0, 50 and 190 ms go out together at about
// 200 ms. Leaving without a flush loses no lines, since the destructor's fclose writes out the
// buffer.
void traffic_log::run_flusher() {
  std::unique_lock<std::mutex> g(lock_);
  while (!flusher_stop_) {
    if (!dirty_) {
      flusher_cv_.wait(g);
      continue;
    }
    // Gather what else comes within the delay into the same write.
    if (flusher_cv_.wait_until(g, dirty_since_ + kFlushDelay, [this] { return flusher_stop_; })) break;
    if (file_) std::fflush(file_);
    dirty_ = false;
  }
}

void traffic_log::stop() {
  std::lock_guard<std::mutex> g(lock_);
  if (open_) {
    append_locked("stop");
    if (file_) std::fclose(file_);
    file_ = nullptr;
  }
  open_ = false;
  dirty_ = false;
}

std::string from_length_prefixed(const uint8_t* text) {
  if (!text) return {};
  // The length byte allows up to 255 characters, and zero bytes among them are kept.
  return std::string(reinterpret_cast<const char*>(text + 1), text[0]);
}

}  // namespace tessaro

using tessaro::traffic_log;

extern "C" {
void write_err_traffic_to_log(const uint8_t* text) {
  traffic_log::instance().write(tessaro::from_length_prefixed(text));
}
void write_err_traffic_to_log_cond(const uint8_t* text) {
  traffic_log::instance().write_cond(tessaro::from_length_prefixed(text));
}
void write_err_traffic_start(void) { traffic_log::instance().start(); }
void write_err_traffic_stop(void) { traffic_log::instance().stop(); }
}
