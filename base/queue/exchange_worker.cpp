#include "base/queue/exchange_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace vz {

namespace {

// Guards the tickets' moves between states, so that a withdrawal and the worker's start
// of the same call cannot both win, and settle can wait for a running call's end.
std::mutex& ticket_lock() {
  static std::mutex m;
  return m;
}
std::condition_variable& ticket_moved() {
  static std::condition_variable cv;
  return cv;
}

}  // namespace

void exchange_ticket::settle() {
  std::unique_lock<std::mutex> l(ticket_lock());
  int expected = kWaiting;
  if (state_.compare_exchange_strong(expected, kWithdrawn)) return;
  ticket_moved().wait(l, [this] { return state_.load() != kCalling; });
}

exchange_runner_fn& exchange_runner() {
  static exchange_runner_fn runner;
  return runner;
}

std::shared_ptr<exchange_ticket> run_exchange(std::function<void()> call, std::function<void()> then) {
  if (const exchange_runner_fn& runner = exchange_runner()) return runner(std::move(call), std::move(then));
  auto ticket = std::make_shared<exchange_ticket>();
  call();
  ticket->state_.store(exchange_ticket::kOver);
  then();
  return ticket;
}

struct exchange_worker::state {
  struct job {
    std::function<void()> call;
    std::function<void()> then;
    std::shared_ptr<exchange_ticket> ticket;
  };
  mutable std::mutex m;
  std::condition_variable wake;
  std::deque<job> jobs;
  int running = 0;
  bool stopping = false;
  std::thread thread;

  void loop();
};

void exchange_worker::state::loop() {
  for (;;) {
    job j;
    {
      std::unique_lock<std::mutex> l(m);
      wake.wait(l, [this] { return stopping || !jobs.empty(); });
      if (stopping) return;
      j = std::move(jobs.front());
      jobs.pop_front();
      ++running;
    }
    bool begun = false;
    {
      std::lock_guard<std::mutex> t(ticket_lock());
      int expected = exchange_ticket::kWaiting;
      begun = j.ticket->state_.compare_exchange_strong(expected, exchange_ticket::kCalling);
    }
    if (begun) {
      // Device failures are results; nothing a call throws may end the thread.
      try {
        j.call();
      } catch (...) {
      }
      {
        std::lock_guard<std::mutex> t(ticket_lock());
        j.ticket->state_.store(exchange_ticket::kOver);
      }
      ticket_moved().notify_all();
      if (QCoreApplication* app = QCoreApplication::instance())
        QMetaObject::invokeMethod(app, std::move(j.then), Qt::QueuedConnection);
    }
    std::lock_guard<std::mutex> l(m);
    --running;
  }
}

exchange_worker::exchange_worker() : s_(std::make_unique<state>()) {
  s_->thread = std::thread([s = s_.get()] { s->loop(); });
  replaced_ = exchange_runner();
  exchange_runner() = [s = s_.get()](std::function<void()> call, std::function<void()> then) {
    auto ticket = std::make_shared<exchange_ticket>();
    {
      std::lock_guard<std::mutex> l(s->m);
      s->jobs.push_back({std::move(call), std::move(then), ticket});
    }
    s->wake.notify_one();
    return ticket;
  };
}

exchange_worker::~exchange_worker() {
  exchange_runner() = replaced_;
  std::deque<state::job> withdrawn;
  {
    std::lock_guard<std::mutex> l(s_->m);
    s_->stopping = true;
    withdrawn.swap(s_->jobs);
  }
  for (auto& j : withdrawn) j.ticket->settle();
  s_->wake.notify_one();
  s_->thread.join();
}

int exchange_worker::pending() const {
  std::lock_guard<std::mutex> l(s_->m);
  return int(s_->jobs.size()) + s_->running;
}

}  // namespace vz
