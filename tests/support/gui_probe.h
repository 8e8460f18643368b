// How long the GUI thread keeps its events waiting: from another thread a queued call is
// posted to the application object every `interval`, each once the previous one ran, and
// the wait of every one is kept. A stretch in which the GUI thread does not get back to its
// events is covered by the probe that waits it out, so the waits over a few milliseconds,
// summed, are the time the thread was held up.
#pragma once

#include <QCoreApplication>
#include <QEventLoop>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace testsupport {

class gui_probe {
 public:
  using clock = std::chrono::steady_clock;

  // held_over: the waits longer than this count as time held up.
  explicit gui_probe(std::chrono::milliseconds interval, std::chrono::milliseconds held_over = std::chrono::milliseconds(2))
      : started_(clock::now()), thread_([this, interval, held_over] {
          std::unique_lock lock(m_);
          while (!stop_) {
            const auto asked = clock::now();
            const uint64_t n = ++asked_;
            QMetaObject::invokeMethod(
                qApp,
                [this, n] {
                  std::lock_guard g(m_);
                  answered_ = n;
                  cv_.notify_all();
                },
                Qt::QueuedConnection);
            cv_.wait(lock, [&] { return stop_ || answered_ >= n; });
            const auto waited = clock::now() - asked;
            longest_ = std::max(longest_, waited);
            if (waited > held_over) held_ += waited;
            cv_.wait_for(lock, interval, [&] { return stop_; });
          }
        }) {}
  ~gui_probe() { stop(); }
  gui_probe(const gui_probe&) = delete;
  gui_probe& operator=(const gui_probe&) = delete;

  // Called on the GUI thread: ends the probing once the last probe has run there.
  void stop() {
    if (!thread_.joinable()) return;
    {
      std::lock_guard g(m_);
      stop_ = true;
      cv_.notify_all();
      total_ = clock::now() - started_;
    }
    for (;;) {
      {
        std::lock_guard g(m_);
        if (answered_ >= asked_) break;
      }
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    thread_.join();
  }
  // After stop().
  std::chrono::milliseconds longest() const { return std::chrono::duration_cast<std::chrono::milliseconds>(longest_); }
  double held_share() const { return total_.count() ? double(held_.count()) / double(total_.count()) : 0.0; }

 private:
  clock::time_point started_;
  std::mutex m_;
  std::condition_variable cv_;
  bool stop_ = false;
  uint64_t asked_ = 0, answered_ = 0;
  clock::duration longest_{}, held_{}, total_{};
  std::thread thread_;
};

}  // namespace testsupport
