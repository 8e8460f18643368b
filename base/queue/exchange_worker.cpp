#include "base/queue/exchange_worker.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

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

// The worker in service, if any (there is at most one).
std::atomic<exchange_worker::state*>& worker_in_service() {
  static std::atomic<exchange_worker::state*> s{nullptr};
  return s;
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
  bool calling = false;                       // a call has begun and not ended
  std::vector<std::function<void()>> after;   // waiting for the running call's end
  // What the GUI thread is to run next, in order. It goes across under this state's own
  // lock rather than inside Qt's posted events, so that what a call wrote is seen by its
  // accounting through a lock every tool can follow; one posted drain runs them all.
  std::deque<std::function<void()>> done;
  bool drain_posted = false;
  bool stopping = false;
  std::thread thread;

  void loop();
  // Runs on the GUI thread what the worker handed back, until none is left.
  static void drain();
  static void post_after(std::vector<std::function<void()>> waited);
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
      {
        std::lock_guard<std::mutex> l(m);
        calling = true;
      }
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
      // The accounting first, then what waited for the call's end, in that order.
      QCoreApplication* app = QCoreApplication::instance();
      bool post = false;
      {
        std::lock_guard<std::mutex> l(m);
        calling = false;
        done.push_back(std::move(j.then));
        for (auto& fn : after)
          done.push_back([fn = std::move(fn)]() mutable { after_exchange(std::move(fn)); });
        after.clear();
        post = app && !drain_posted;
        drain_posted = drain_posted || post;
      }
      if (post) QMetaObject::invokeMethod(app, &state::drain, Qt::QueuedConnection);
    }
    std::lock_guard<std::mutex> l(m);
    --running;
  }
}

void exchange_worker::state::drain() {
  for (;;) {
    // A drain posted before the worker ended finds nothing here: its end posted what was left.
    state* s = worker_in_service().load();
    if (!s) return;
    std::function<void()> fn;
    {
      std::lock_guard<std::mutex> l(s->m);
      if (s->done.empty()) {
        s->drain_posted = false;
        return;
      }
      fn = std::move(s->done.front());
      s->done.pop_front();
    }
    fn();
  }
}

void exchange_worker::state::post_after(std::vector<std::function<void()>> waited) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  for (auto& fn : waited)
    QMetaObject::invokeMethod(app, [fn = std::move(fn)]() mutable { after_exchange(std::move(fn)); },
                              Qt::QueuedConnection);
}

bool exchange_call_running() {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return false;
  std::lock_guard<std::mutex> l(s->m);
  return s->calling;
}

void after_exchange(std::function<void()> fn) {
  if (exchange_worker::state* s = worker_in_service().load()) {
    std::unique_lock<std::mutex> l(s->m);
    if (s->calling) {
      s->after.push_back(std::move(fn));
      return;
    }
  }
  fn();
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
  worker_in_service() = s_.get();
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
  worker_in_service() = nullptr;
  // No call runs any more: what was handed back and not yet run, then what waited for a
  // call, go to the GUI thread now, in that order.
  if (QCoreApplication* app = QCoreApplication::instance())
    for (auto& fn : s_->done) QMetaObject::invokeMethod(app, std::move(fn), Qt::QueuedConnection);
  s_->done.clear();
  state::post_after(std::move(s_->after));
}

int exchange_worker::pending() const {
  std::lock_guard<std::mutex> l(s_->m);
  return int(s_->jobs.size()) + s_->running;
}

}  // namespace vz
