// Where a request's library call runs. With the worker on, calls run one at a time on
// a thread of their own, in the order they were handed over, and what follows each call
// (its accounting on the device records) is posted back to the GUI thread: the window
// never waits for a device. Without it (unit tests, tools) a call and what follows run
// at once on the caller's thread, as a plain function call.
#pragma once

#include <atomic>
#include <functional>
#include <memory>

namespace vz {

// One handed-over call, for its owner to wait on or to withdraw.
class exchange_ticket {
 public:
  // Withdraws a call that has not begun (it will not run); waits for one that is running
  // to end. After it returns the call touches nothing of its owner's.
  void settle();
  bool over() const { return state_.load() >= kOver; }

 private:
  friend class exchange_worker;
  friend std::shared_ptr<exchange_ticket> run_exchange(std::function<void()> call, std::function<void()> then,
                                                       bool ends_item);
  static constexpr int kWaiting = 0, kCalling = 1, kOver = 2, kWithdrawn = 3;
  std::atomic<int> state_{kWaiting};
};

// call: the library exchange (worker thread, or at once); then: the GUI thread's part
// once the call has ended; ends_item: that part only ends the call's request (no later
// call of the same request follows it), so the link is free once the call is over.
// Answers the ticket of the call.
using exchange_runner_fn = std::function<std::shared_ptr<exchange_ticket>(
    std::function<void()> call, std::function<void()> then, bool ends_item)>;
// The runner in use; empty = at once on the caller's thread.
exchange_runner_fn& exchange_runner();
// Hands a call over through the runner in use.
std::shared_ptr<exchange_ticket> run_exchange(std::function<void()> call, std::function<void()> then,
                                              bool ends_item);
// The same for a call that a later call of its request may follow.
std::shared_ptr<exchange_ticket> run_exchange(std::function<void()> call, std::function<void()> then);

// Runs on the GUI thread once the worker's hand-back has run (a batch of accountings
// and deferred looks, or what a stopping worker posted): whoever waits on what those
// free looks again. Empty: nothing.
std::function<void()>& exchange_hand_back_listener();

// A GUI-thread clock that ticks within a few milliseconds anyway can carry the worker's
// hand-backs, so that an exchange wakes the GUI thread once, not twice: while such a
// clock runs and nothing else waits for the link, a call that ends leaves its hand-back
// for the clock's next tick, which takes it first thing (exchange_take_hand_backs). The
// clock says when it runs or stops; the queue says when an item waits for the link. When
// either stops holding, what waits is posted at once.
void exchange_hand_back_carrier(bool running);
void exchange_link_wanted(bool wanted);
// Runs on the GUI thread what the worker handed back and left for the tick, as its
// posted drain would, then tells the hand-back listener; nothing when none waits.
void exchange_take_hand_backs();
// The same without telling the listener: true when anything ran.
bool exchange_run_waiting_hand_backs();

// Whether a call handed to the worker has not yet ended, begun or not: the library may
// be anywhere inside it (or about to be), its own reopening of the port included, so
// what the GUI thread would read of the port meanwhile need not hold once it is over.
bool exchange_call_running();
// Whether a call handed over still owes its accounting on the GUI thread (one withdrawn
// owes nothing): until it has run, the link belongs to that call's run.
bool exchange_accounting_owed();
// Runs fn on the GUI thread once no handed-over call is left: at once when none is,
// otherwise after the last call's accounting (looked at again then, so a call handed
// over meanwhile is waited for too). Without a worker, at once.
void after_exchange(std::function<void()> fn);
// For a look at the port that must not come while a call runs: false when none runs
// (look now); otherwise true, and `again` runs once the calls are over. `waiting` marks
// a look already deferred, so that repeated asks defer one look only; it must outlive
// the deferral.
bool defer_while_exchanging(bool& waiting, std::function<void()> again);

// The worker thread. While one exists (and only one may) the runner hands calls to it;
// `then` reaches the GUI thread as a queued call on the application object (a `then`
// posted after the application has gone is dropped). Its end withdraws the calls that
// have not begun, waits for the running one and restores the runner it replaced.
class exchange_worker {
 public:
  exchange_worker();
  ~exchange_worker();
  exchange_worker(const exchange_worker&) = delete;
  exchange_worker& operator=(const exchange_worker&) = delete;

  // Calls handed over and not yet ended (the running one included).
  int pending() const;

  struct state;  // the thread's own; defined beside it

 private:
  friend class exchange_ticket;
  std::unique_ptr<state> s_;
  exchange_runner_fn replaced_;
};

}  // namespace vz
