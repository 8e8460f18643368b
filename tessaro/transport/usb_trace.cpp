/*
 * Queues serial writes in a fixed ring and turns them into text lines in a file, so the writing
 * threads never wait for the disk. start sizes the ring before tracing is switched on,
 * record_write copies the beginning of a write into it, and flush empties it under the ring lock
 * but formats and writes after letting go.
 */
#include "tessaro/transport/usb_trace.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "tessaro/core/library_folder.h"

namespace tessaro {

int64_t monotonic_ns() {
  std::timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

usb_trace& usb_trace::global() {
  static usb_trace t;
  return t;
}

usb_trace::~usb_trace() { stop(); }

void usb_trace::start_if_marked() {
  struct stat st {};
  if (stat(library_file(kMarkerName).c_str(), &st) != 0) return;
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  char name[64];
  std::strftime(name, sizeof(name), "usb_trace_%Y_%m_%d__%H%M%S.txt", &tm);
  start(library_file(name), true);
}

void usb_trace::start(const std::string& file, bool with_writer_thread) {
  if (on_) return;
  ring_.assign(kRingSize, record{});
  write_pos_ = waiting_ = 0;
  dropped_ = 0;
  file_ = file;
  // The two clocks are read together here; format_time adds monotonic time elapsed to this wall
  // time, so setting the system clock later does not disturb the stamps.
  start_counter_ns_ = monotonic_ns();
  clock_gettime(CLOCK_REALTIME, &start_wall_);
  stop_requested_ = false;
  on_ = true;
  if (with_writer_thread) {
    writer_ = std::thread([this] {
      std::unique_lock<std::mutex> g(stop_lock_);
      while (!stop_requested_) {
        stop_cv_.wait_for(g, std::chrono::milliseconds(200));
        // stop_lock_ is released during the file work, so stop can raise its flag without waiting
        // for a flush to finish.
        g.unlock();
        flush();
        g.lock();
      }
    });
  }
}

void usb_trace::stop() {
  if (!on_) return;
  {
    std::lock_guard<std::mutex> g(stop_lock_);
    stop_requested_ = true;
  }
  stop_cv_.notify_all();
  // Joined before the last flush, so the two threads do not append to the file at once.
  if (writer_.joinable()) writer_.join();
  flush();
  on_ = false;
}

void usb_trace::record_write(const std::string& port, const uint8_t* data, size_t length) {
  if (!on_) return;
  const int64_t counter = monotonic_ns();
  std::lock_guard<std::mutex> g(lock_);
  // A full ring refuses the new write and keeps the older ones waiting.
  if (waiting_ >= kRingSize) {
    ++dropped_;
    return;
  }
  record& r = ring_[write_pos_];
  r.counter_ns = counter;
  std::memset(r.port, 0, sizeof(r.port));
  // At most 15 bytes after the zero fill leave a terminator, which flush needs when it appends
  // port as a C string.
  std::memcpy(r.port, port.data(), std::min<size_t>(port.size(), 15));
  r.length = uint32_t(length);
  // length keeps the real size: a 100-byte write is logged as 100 followed by 24 bytes in hex.
  r.kept = uint8_t(std::min(length, kKeptBytes));
  if (r.kept) std::memcpy(r.data, data, r.kept);
  write_pos_ = (write_pos_ + 1) % kRingSize;
  ++waiting_;
}

std::string usb_trace::format_time(int64_t counter_ns) const {
  int64_t ns = int64_t(start_wall_.tv_sec) * 1000000000LL + start_wall_.tv_nsec +
               (counter_ns - start_counter_ns_);
  std::time_t secs = std::time_t(ns / 1000000000LL);
  std::tm tm{};
  localtime_r(&secs, &tm);
  char buf[32];
  std::snprintf(buf, sizeof(buf), "%02d:%02d:%02d.%03d", tm.tm_hour, tm.tm_min, tm.tm_sec,
                int((ns / 1000000LL) % 1000));
  return buf;
}

void usb_trace::flush() {
  std::vector<record> batch;
  uint64_t dropped;
  {
    std::lock_guard<std::mutex> g(lock_);
    if (ring_.empty()) return;
    dropped = dropped_;
    dropped_ = 0;
    batch.reserve(waiting_);
    // Adding kRingSize first keeps the unsigned subtraction from wrapping: write position 2 with 5
    // waiting gives slot 8189.
    size_t first = (write_pos_ + kRingSize - waiting_) % kRingSize;
    for (size_t i = 0; i < waiting_; ++i) batch.push_back(ring_[(first + i) % kRingSize]);
    waiting_ = 0;
  }
  if (batch.empty() && dropped == 0) return;
  std::FILE* f = std::fopen(file_.c_str(), "ab");
  if (!f) return;
  if (dropped > 0) std::fprintf(f, "# dropped %llu writes (ring full)\r\n", (unsigned long long)dropped);
  static const char hex[] = "0123456789ABCDEF";
  for (const record& r : batch) {
    std::string line = format_time(r.counter_ns) + " " + r.port + " " + std::to_string(r.length) + " ";
    for (int i = 0; i < r.kept; ++i) {
      line += hex[r.data[i] >> 4];
      line += hex[r.data[i] & 0xF];
    }
    line += "\r\n";
    std::fwrite(line.data(), 1, line.size(), f);
  }
  std::fclose(f);
}

}  // namespace tessaro
