// The one queue that every device read, write and command passes through. It starts at
// most one item at a time, notices when a started item has done its work, runs the
// item's completion and drops items that overran their time-out. Everything here runs
// on the GUI thread; a dispatch step is plain C++ so that tests drive it step by step.
#pragma once

#include <cstdint>
#include <functional>
#include <list>
#include <vector>

#include "base/util/mono_clock.h"

namespace vz {

class tasync_queue;

// The fields of a request that the queue reads and writes. What an item does when it
// is started or completed is given to the queue as two callbacks.
class tasync_item {
 public:
  tasync_item() = default;
  tasync_item(const tasync_item&) = delete;
  tasync_item& operator=(const tasync_item&) = delete;
  // An item that is destroyed while queued leaves the queue first.
  virtual ~tasync_item();

  bool is_queued() const { return queued; }
  // Waits until no library call of this item runs off the GUI thread; its owner calls
  // it before destroying the item, while the item is still whole.
  virtual void settle_exchange() {}

  bool started = false;    // the queue has started it (cleared after its completion)
  bool done = false;       // its work has ended, whatever the outcome
  bool finishing = false;  // its completion is running
  double not_before = 0;   // mono_now() seconds; 0 = at once
  bool queued = false;     // in the queue
  double start_time = 0;   // when the queue started it; 0 = not started
  int32_t timeout_s = 10;  // seconds after start_time at which the queue gives up on it
  // Diagnostic marks: the work began; the run's worker ran; the work was handed to the
  // GUI thread.
  bool work_entered = false;
  bool thread_ran = false;
  bool synchronised = false;
  // The last run was completed because it overran its time-out.
  bool timed_out = false;

 private:
  friend class tasync_queue;
  tasync_queue* queue_ = nullptr;
};

class tasync_queue {
 public:
  using callback = std::function<void()>;

  // clock: seconds; empty = mono_now.
  explicit tasync_queue(seconds_clock clock = {});
  virtual ~tasync_queue();
  tasync_queue(const tasync_queue&) = delete;
  tasync_queue& operator=(const tasync_queue&) = delete;

  // Appends the item, or puts it first. Callers have refused items that are queued.
  void add(tasync_item* item, callback on_start, callback on_finish, bool at_front);
  // Takes the item out without running its completion; nothing when it is not queued.
  void remove(tasync_item* item);
  // Removes every item, head first.
  void clear();
  // One dispatch step: starts at most one item or completes at most one item.
  virtual void dispatch();
  // Seconds from now until a dispatch step could next do something: 0 when one can at
  // once; infinity when only an event can give it work (an item added or removed, the
  // link given back, a work or a handed-over call ended). It marks the start of a busy
  // spell as a step would, so that the release of a stuck link counts from here.
  double next_step_in();

  // Run when the last item leaves.
  void set_on_empty(callback fn) { on_empty_ = std::move(fn); }
  // Run whenever an item is added or taken out (the pump looks again).
  void set_on_waiting(callback fn) { on_waiting_ = std::move(fn); }

  int32_t count() const { return int32_t(nodes_.size()); }
  // Whether a queued item has not been started: it waits for the link.
  bool start_waiting() const;
  // The queued items in queue order.
  std::vector<tasync_item*> items() const;

  bool running = false;          // a dispatch step is in progress
  bool exclusive = false;        // a long job owns the link: no adds, no 2-second release
  bool busy = false;             // an item runs or a holder owns the link: no starts
  bool clear_requested = false;  // clear as soon as no dispatch step runs
  double busy_since = 0;         // when a dispatch step first found busy set; 0 = not

 private:
  struct node {
    tasync_item* item;
    callback on_start;
    callback on_finish;
    uint64_t id;
  };
  using node_list = std::list<node>;

  double now() const { return clock_ ? clock_() : mono_now(); }
  void remove_node(node_list::iterator it);
  void complete(node_list::iterator it);
  // Completes the first item whose work has ended; false when there is none.
  bool complete_first_done();

  seconds_clock clock_;
  node_list nodes_;
  uint64_t next_id_ = 1;
  callback on_empty_;
  callback on_waiting_;
};

// Marks the queue exclusive for as long as it lives, and clears the mark however the
// holder's work ends (early return included).
class async_queue_exclusive {
 public:
  explicit async_queue_exclusive(tasync_queue& q) : q_(q) { q_.exclusive = true; }
  ~async_queue_exclusive() { q_.exclusive = false; }
  async_queue_exclusive(const async_queue_exclusive&) = delete;
  async_queue_exclusive& operator=(const async_queue_exclusive&) = delete;

 private:
  tasync_queue& q_;
};

}  // namespace vz
