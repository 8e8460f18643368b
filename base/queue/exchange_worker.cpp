#include "base/queue/exchange_worker.h"
#include "base/queue/hand_back_carrier.h"
#include "base/queue/standing_exchange.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <pthread.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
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

// Whether an ended call's hand-back may wait for the carrying clock's tick. Until the
// queue has said otherwise, someone may want the link: nothing waits.
std::atomic<bool> carrier_running{false};
std::atomic<bool> link_wanted{true};
// The GUI thread's next clock tick and its display frame (steady clock, nanoseconds); no
// tick told: none, and no frame: every hand-back goes at once.
std::atomic<int64_t> next_tick_ns{INT64_MAX};
std::atomic<int64_t> frame_ns{0};
// A tick that comes within a frame takes what waits. One that is overdue by more than a
// frame was told before a stop that did not say so, and is not waited for.
bool tick_within_frame(std::chrono::steady_clock::time_point now) {
  const int64_t next = next_tick_ns.load(), frame = frame_ns.load();
  if (next == INT64_MAX || frame <= 0) return false;
  const int64_t at = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
  return next - at <= frame && at - next <= frame;
}
bool hand_back_waits_for_tick() { return carrier_running.load() && !link_wanted.load(); }
// The same for a hand-back that may wait up to a frame.
bool hand_back_waits_for_frame_tick() {
  return !link_wanted.load() && (carrier_running.load() || tick_within_frame(std::chrono::steady_clock::now()));
}
}  // namespace


std::function<void()>& exchange_hand_back_listener() {
  static std::function<void()> listener;
  return listener;
}

namespace {
void tell_hand_back() {
  if (const auto& listener = exchange_hand_back_listener()) listener();
}
}  // namespace

exchange_runner_fn& exchange_runner() {
  static exchange_runner_fn runner;
  return runner;
}

std::shared_ptr<exchange_ticket> run_exchange(std::function<void()> call, std::function<void()> then) {
  return run_exchange(std::move(call), std::move(then), false);
}

std::shared_ptr<exchange_ticket> run_exchange(std::function<void()> call, std::function<void()> then,
                                              bool ends_item) {
  if (const exchange_runner_fn& runner = exchange_runner())
    return runner(std::move(call), std::move(then), ends_item);
  auto ticket = std::make_shared<exchange_ticket>();
  call();
  ticket->state_.store(exchange_ticket::kOver);
  then();
  return ticket;
}

struct exchange_worker::state {
  using clock = std::chrono::steady_clock;
  struct job {
    std::function<void()> call;
    std::function<void()> then;
    std::shared_ptr<exchange_ticket> ticket;
    bool ends_item = false;
  };
  // One thing for the GUI thread to run; an accounting pays what its call owed, and one
  // that ends its item leaves nothing of that item for the worker.
  struct handed_back {
    std::function<void()> fn;
    bool accounting = false;
    bool ends_item = false;
  };
  mutable std::mutex m;
  std::condition_variable wake;
  std::deque<job> jobs;
  int running = 0;  // a job taken from `jobs` and not yet through (0 or 1)
  // Calls handed over whose accounting has not yet run on the GUI thread (withdrawn
  // ones excepted): while there is one, the link belongs to that call's run.
  int owed = 0;
  int owed_ending = 0;  // of those, accountings waiting in `done` that end their items
  std::vector<std::function<void()>> after;   // waiting until no call is handed over
  // What the GUI thread is to run next, in order. It goes across under this state's own
  // lock rather than inside Qt's posted events, so that what a call wrote is seen by its
  // accounting through a lock every tool can follow; one posted drain runs them all.
  std::deque<handed_back> done;
  bool drain_posted = false;
  bool stopping = false;
  std::thread thread;

  // The standing call (standing_exchange.h) and its clock.
  standing_run_fn standing;
  bool standing_busy = false;  // a run of it is under way
  bool queue_idle = false;
  int started_on_calls = 0;  // the queue's started items, when it holds nothing else
  clock::duration period{}, gather{};
  clock::time_point next_run{};
  clock::time_point gather_due = clock::time_point::max();  // a gathered post waits until then
  clock::time_point last_gathered_post{};
  long standing_runs = 0;

  bool exchanging() const { return running > 0 || !jobs.empty() || standing_busy; }
  // The spell over which hand-backs that nothing waits for are gathered: the display
  // frame the GUI thread told, else the standing call's.
  clock::duration frame() const {
    const int64_t told = frame_ns.load();
    return told > 0 ? std::chrono::duration_cast<clock::duration>(std::chrono::nanoseconds(told)) : gather;
  }
  // The queue is idle, or all it holds is started items whose calls are over and whose
  // accountings only end them: nothing the standing call would wait behind is left.
  bool idle_for_standing() const {
    return queue_idle || (started_on_calls > 0 && jobs.empty() && running == 0 && owed == owed_ending &&
                          owed_ending >= started_on_calls);
  }
  bool standing_due_at(clock::time_point t) const { return standing && idle_for_standing() && t >= next_run; }
  // Posts a drain of what waits, unless one is posted. Under m.
  void post_drain_locked() {
    gather_due = clock::time_point::max();
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || done.empty() || drain_posted) return;
    drain_posted = true;
    QMetaObject::invokeMethod(app, &state::drain, Qt::QueuedConnection);
  }
  // What an ended call leaves: what waited for no call to be handed over follows it.
  void after_calls_locked() {
    if (exchanging()) return;
    for (auto& fn : after)
      done.push_back({[fn = std::move(fn)]() mutable { after_exchange(std::move(fn)); }, false});
    after.clear();
  }
  // One run of the standing call, taken from the wait with m held; returns with it held.
  void run_standing(std::unique_lock<std::mutex>& l);
  void withdrawn() {
    std::lock_guard<std::mutex> l(m);
    --owed;
  }
  void loop();
  // Runs on the GUI thread what the worker handed back, until none is left, then tells
  // the listener.
  static void drain();
  // The running part of drain: answers how many it ran. With `to_item_end` it stops after
  // an accounting that ends its item when more waits behind it (`more` says so), so that
  // the queue completes that item before what its call was followed by is run.
  static int run_handed_back(bool to_item_end = false, bool* more = nullptr);
  // Runs what waits, each item that ends there completed (the listener told) before what
  // follows it; the listener is told at the end when anything ran.
  static bool run_with_completions();
  // Posts a drain for what waits for the carrying clock, unless one is posted.
  static void send_waiting();
  static void post_after(std::vector<std::function<void()>> waited);
};

void exchange_ticket::settle() {
  std::unique_lock<std::mutex> l(ticket_lock());
  int expected = kWaiting;
  if (state_.compare_exchange_strong(expected, kWithdrawn)) {
    // A withdrawn call owes no accounting: the link is not held for it any longer.
    if (exchange_worker::state* s = worker_in_service().load()) s->withdrawn();
    return;
  }
  ticket_moved().wait(l, [this] { return state_.load() != kCalling; });
}

void exchange_worker::state::loop() {
  for (;;) {
    job j;
    {
      std::unique_lock<std::mutex> l(m);
      // Handed-over calls come first: the queue's order decides them. The standing call
      // runs on its clock only while the queue is idle; gathered answers go when due.
      for (;;) {
        if (stopping) return;
        if (!jobs.empty()) break;
        const clock::time_point now = clock::now();
        if (now >= gather_due) post_drain_locked();
        if (standing_due_at(now)) {
          run_standing(l);
          continue;
        }
        clock::time_point until = gather_due;
        if (standing && idle_for_standing()) until = std::min(until, next_run);
        if (until == clock::time_point::max()) wake.wait(l);
        else wake.wait_until(l, until);
      }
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
    }
    // The accounting first, then what waited for the worker to have nothing handed
    // over, in that order. The job counts as running until this section, so a look
    // deferred by after_exchange is never left behind without a call to bring it back.
    QCoreApplication* app = QCoreApplication::instance();
    bool post = false;
    {
      std::lock_guard<std::mutex> l(m);
      --running;
      if (begun) {
        done.push_back({std::move(j.then), true, j.ends_item});
        if (j.ends_item) ++owed_ending;
      }
      const bool waited_for = !after.empty();
      after_calls_locked();
      post = app && !done.empty() && !drain_posted && !hand_back_waits_for_tick();
      // While the call stands its beat waits for the queue to turn idle, which the
      // accounting makes it; unless the accounting only ends its item, when the beat goes
      // on without it, and a GUI-thread clock that ticks within the frame takes it then.
      if (post && !waited_for && standing && !link_wanted.load() && idle_for_standing() &&
          hand_back_waits_for_frame_tick())
        post = false;
      // Nothing waits for what the call left: it goes back with the frame's other answers.
      if (post && !waited_for && !standing && !link_wanted.load()) {
        const clock::time_point now = clock::now();
        const clock::duration spell = frame();
        if (hand_back_waits_for_frame_tick()) {
          post = false;
        } else if (now - last_gathered_post < spell) {
          post = false;
          if (gather_due == clock::time_point::max()) gather_due = last_gathered_post + spell;
        } else {
          last_gathered_post = now;
        }
      }
      drain_posted = drain_posted || post;
      if (post) gather_due = clock::time_point::max();
    }
    if (post) QMetaObject::invokeMethod(app, &state::drain, Qt::QueuedConnection);
  }
}

void exchange_worker::state::run_standing(std::unique_lock<std::mutex>& l) {
  standing_run_fn run = standing;
  standing_busy = true;
  next_run += period;
  l.unlock();
  std::function<void()> back;
  // Device failures are results; nothing a run throws may end the thread.
  try {
    back = run();
  } catch (...) {
  }
  l.lock();
  standing_busy = false;
  ++standing_runs;
  const clock::time_point now = clock::now();
  // The clock keeps its beat while a run goes on, as a timer on another thread would: a
  // run that took longer than its period is followed at the first beat after its end.
  if (next_run < now && period.count() > 0) next_run += period * ((now - next_run) / period + 1);
  if (back) done.push_back({std::move(back), false});
  const bool waited_for = !after.empty();
  after_calls_locked();
  if (done.empty() || drain_posted) return;
  // A look that waited for the run, or a queue that has work, takes it at once; otherwise
  // what the runs left goes back once per gathering spell. What ends the queue's started
  // items waits for a clock's tick within the frame, never for the gathering spell.
  if (waited_for || !idle_for_standing() || link_wanted.load()) {
    last_gathered_post = now;
    post_drain_locked();
  } else if (hand_back_waits_for_frame_tick()) {
    // The GUI thread's clock ticks within the frame and takes it then.
  } else if (!queue_idle || now - last_gathered_post >= gather) {
    last_gathered_post = now;
    post_drain_locked();
  } else if (gather_due == clock::time_point::max()) {
    gather_due = last_gathered_post + gather;
  }
}

void exchange_worker::state::drain() {
  run_with_completions();
  tell_hand_back();
}

bool exchange_worker::state::run_with_completions() {
  bool ran = false;
  for (bool more = true; more;) {
    more = false;
    if (run_handed_back(true, &more) > 0) ran = true;
    if (more) tell_hand_back();
  }
  return ran;
}

int exchange_worker::state::run_handed_back(bool to_item_end, bool* more) {
  int ran = 0;
  for (;;) {
    // A drain posted before the worker ended finds nothing here: its end posted what was left.
    state* s = worker_in_service().load();
    if (!s) return ran;
    std::function<void()> fn;
    bool ends_item = false;
    {
      std::lock_guard<std::mutex> l(s->m);
      if (s->done.empty()) {
        s->drain_posted = false;
        break;
      }
      fn = std::move(s->done.front().fn);
      if (s->done.front().accounting) --s->owed;
      ends_item = s->done.front().ends_item;
      if (ends_item) --s->owed_ending;
      s->done.pop_front();
      if (ends_item && to_item_end && more) *more = !s->done.empty();
    }
    fn();
    ++ran;
    if (more && *more) break;
  }
  return ran;
}

void exchange_worker::state::send_waiting() {
  QCoreApplication* app = QCoreApplication::instance();
  state* s = worker_in_service().load();
  if (!app || !s) return;
  bool post = false;
  {
    std::lock_guard<std::mutex> l(s->m);
    post = !s->done.empty() && !s->drain_posted;
    s->drain_posted = s->drain_posted || post;
  }
  if (post) QMetaObject::invokeMethod(app, &state::drain, Qt::QueuedConnection);
}

void exchange_hand_back_carrier(bool running) {
  if (carrier_running.exchange(running) != running && !running) exchange_worker::state::send_waiting();
}

void exchange_hand_back_next_tick(std::chrono::steady_clock::time_point next,
                                  std::chrono::steady_clock::duration frame) {
  const int64_t at = next == std::chrono::steady_clock::time_point::max()
                         ? INT64_MAX
                         : std::chrono::duration_cast<std::chrono::nanoseconds>(next.time_since_epoch()).count();
  frame_ns.store(std::chrono::duration_cast<std::chrono::nanoseconds>(frame).count());
  // No clock left to tick: what was left for one goes now.
  if (next_tick_ns.exchange(at) != INT64_MAX && at == INT64_MAX) exchange_worker::state::send_waiting();
}

void exchange_link_wanted(bool wanted) {
  if (link_wanted.exchange(wanted) != wanted && wanted) exchange_worker::state::send_waiting();
}

bool exchange_run_waiting_hand_backs() {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return false;
  {
    std::lock_guard<std::mutex> l(s->m);
    if (s->done.empty()) return false;
    // The worker adds to this run rather than posting a drain of its own meanwhile.
    s->drain_posted = true;
  }
  return exchange_worker::state::run_handed_back() > 0;
}

void exchange_take_hand_backs() {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return;
  {
    std::lock_guard<std::mutex> l(s->m);
    if (s->done.empty()) return;
    s->drain_posted = true;  // as in exchange_run_waiting_hand_backs
  }
  if (exchange_worker::state::run_with_completions()) tell_hand_back();
}

void exchange_worker::state::post_after(std::vector<std::function<void()>> waited) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  for (auto& fn : waited)
    QMetaObject::invokeMethod(
        app,
        [fn = std::move(fn)]() mutable {
          after_exchange(std::move(fn));
          tell_hand_back();
        },
        Qt::QueuedConnection);
}

bool exchange_call_running() {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return false;
  std::lock_guard<std::mutex> l(s->m);
  return s->exchanging();
}

bool exchange_accounting_owed() {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return false;
  std::lock_guard<std::mutex> l(s->m);
  return s->owed > 0;
}

void after_exchange(std::function<void()> fn) {
  if (exchange_worker::state* s = worker_in_service().load()) {
    std::unique_lock<std::mutex> l(s->m);
    if (s->exchanging()) {
      s->after.push_back(std::move(fn));
      return;
    }
  }
  fn();
}

bool defer_while_exchanging(bool& waiting, std::function<void()> again) {
  if (!exchange_call_running()) return false;
  if (!waiting) {
    waiting = true;
    after_exchange([&waiting, again = std::move(again)] {
      waiting = false;
      again();
    });
  }
  return true;
}

void exchange_stand(standing_run_fn run, double period_s, double gather_s) {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return;
  {
    std::lock_guard<std::mutex> l(s->m);
    using std::chrono::duration;
    s->standing = std::move(run);
    s->period = std::chrono::duration_cast<exchange_worker::state::clock::duration>(duration<double>(period_s));
    s->gather = std::chrono::duration_cast<exchange_worker::state::clock::duration>(duration<double>(gather_s));
    s->next_run = exchange_worker::state::clock::now() + s->period;
  }
  s->wake.notify_one();
}

void exchange_stand_down() {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return;
  std::lock_guard<std::mutex> l(s->m);
  if (!s->standing) return;
  s->standing = nullptr;
  s->post_drain_locked();
}

bool exchange_standing() {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return false;
  std::lock_guard<std::mutex> l(s->m);
  return bool(s->standing);
}

long exchange_standing_runs() {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return 0;
  std::lock_guard<std::mutex> l(s->m);
  return s->standing_runs;
}

void exchange_queue_idle(bool idle, int started_on_calls) {
  exchange_worker::state* s = worker_in_service().load();
  if (!s) return;
  if (idle) started_on_calls = 0;
  {
    std::lock_guard<std::mutex> l(s->m);
    if (s->queue_idle == idle && s->started_on_calls == started_on_calls) return;
    const bool was_idle = s->queue_idle || s->started_on_calls > 0;
    s->queue_idle = idle;
    s->started_on_calls = started_on_calls;
    // Work that waits to start, or a hold, takes what was gathered at once.
    if (was_idle && !idle && started_on_calls == 0) s->post_drain_locked();
  }
  s->wake.notify_one();
}

std::function<void()>& exchange_standing_look() {
  static std::function<void()> look;
  return look;
}

exchange_worker::exchange_worker() : s_(std::make_unique<state>()) {
  s_->thread = std::thread([s = s_.get()] {
    // Named, so that a look at the program's threads (scripts/measure_idle) tells it apart.
    pthread_setname_np(pthread_self(), "exchange");
    s->loop();
  });
  replaced_ = exchange_runner();
  exchange_runner() = [s = s_.get()](std::function<void()> call, std::function<void()> then, bool ends_item) {
    auto ticket = std::make_shared<exchange_ticket>();
    {
      std::lock_guard<std::mutex> l(s->m);
      s->jobs.push_back({std::move(call), std::move(then), ticket, ends_item});
      ++s->owed;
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
    for (auto& back : s_->done)
      QMetaObject::invokeMethod(
          app,
          [fn = std::move(back.fn)] {
            fn();
            tell_hand_back();
          },
          Qt::QueuedConnection);
  s_->done.clear();
  state::post_after(std::move(s_->after));
}

int exchange_worker::pending() const {
  std::lock_guard<std::mutex> l(s_->m);
  return int(s_->jobs.size()) + s_->running;
}

}  // namespace vz
