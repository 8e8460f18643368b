#include "tessaro/stream/stream_diag.h"

#include <sys/time.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <thread>
#include <vector>

#include "tessaro/core/library_folder.h"

namespace tessaro {

namespace {

class tdiag_writer {
 public:
  std::mutex lock;  // the waiting lines and the writer's state
  // Held by a flush from taking its batch until the batch is in the file: the writer
  // thread and a caller flushing at once would otherwise append in either order, mix
  // their bytes, and the caller's flush could return before the lines it came for are
  // in the file.
  std::mutex file_lock;
  std::vector<std::string> lines;
  bool writer_started = false;
  bool stopped = false;

  std::condition_variable wake;
  bool terminate = false;
  std::atomic<bool> finished{false};

  void run() {
    std::unique_lock<std::mutex> g(lock);
    while (!terminate) {
      wake.wait_for(g, std::chrono::milliseconds(500), [this] { return terminate; });
      g.unlock();
      stream_diag_flush();
      g.lock();
    }
    g.unlock();
    stream_diag_flush();
    finished = true;
  }
};

// Never destroyed: a writer that outlives the unload's wait still finds it.
tdiag_writer& diag() {
  static tdiag_writer* d = new tdiag_writer;
  return *d;
}

std::string stamped(const std::string& text) {
  timeval tv{};
  gettimeofday(&tv, nullptr);
  std::tm tm{};
  std::time_t secs = tv.tv_sec;
  localtime_r(&secs, &tm);
  char stamp[64];
  std::snprintf(stamp, sizeof(stamp), "%04d-%02d-%02d %02d:%02d:%02d.%03d  ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, int(tv.tv_usec / 1000));
  return stamp + text;
}

}  // namespace

std::string stream_diag_file() { return library_file(kStreamDiagFileName); }

void stream_diag_write(const std::string& text) {
  std::string line = stamped(text);
  auto& d = diag();
  std::lock_guard<std::mutex> g(d.lock);
  if (d.lines.size() >= kStreamDiagMaxWaiting) return;
  d.lines.push_back(std::move(line));
  if (!d.writer_started && !d.stopped) {
    d.writer_started = true;
    std::thread([&d] { d.run(); }).detach();
  }
}

void stream_diag_flush() {
  auto& d = diag();
  std::lock_guard<std::mutex> writing(d.file_lock);
  std::vector<std::string> batch;
  {
    std::lock_guard<std::mutex> g(d.lock);
    if (d.lines.empty()) return;
    batch.swap(d.lines);
  }
  std::FILE* f = std::fopen(stream_diag_file().c_str(), "ab");
  if (!f) return;  // the reader never hears of file trouble
  for (const std::string& line : batch) {
    std::fwrite(line.data(), 1, line.size(), f);
    std::fwrite("\r\n", 1, 2, f);
  }
  std::fclose(f);
}

void stream_diag_init() { (void)diag(); }

void stream_diag_unload() {
  auto& d = diag();
  bool running;
  {
    std::lock_guard<std::mutex> g(d.lock);
    d.stopped = true;
    d.terminate = true;
    running = d.writer_started;
  }
  d.wake.notify_all();
  if (!running) {
    stream_diag_flush();
    return;
  }
  for (int waited = 0; waited < 3000 && !d.finished; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

}  // namespace tessaro
