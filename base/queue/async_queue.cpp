#include "base/queue/async_queue.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <typeinfo>

#include "base/queue/async_queue_db.h"
#include "base/queue/exchange_worker.h"
#include "base/queue/running_work.h"
#include "base/util/type_name.h"

namespace vz {

namespace {
// A link held this long by a run that owes nothing on the worker is taken back.
constexpr double kStuckLinkSeconds = 2.0;
// A long job gives the link back by plain assignments, which wake nothing: while it owns
// the link a step looks again this often.
constexpr double kLongJobLookSeconds = 0.25;
}  // namespace

tasync_item::~tasync_item() {
  if (queued && queue_) queue_->remove(this);
}

tasync_queue::tasync_queue(seconds_clock clock) : clock_(std::move(clock)) {}

tasync_queue::~tasync_queue() {
  for (auto& n : nodes_) {
    n.item->queued = false;
    n.item->queue_ = nullptr;
  }
}

void tasync_queue::add(tasync_item* item, callback on_start, callback on_finish, bool at_front) {
  if (!item) return;
  item->started = false;
  item->done = false;
  item->queued = true;
  item->start_time = 0;
  item->timed_out = false;
  item->queue_ = this;
  node n{item, std::move(on_start), std::move(on_finish), next_id_++};
  if (at_front) {
    nodes_.push_front(std::move(n));
  } else {
    nodes_.push_back(std::move(n));
  }
  if (on_waiting_) on_waiting_();
}

void tasync_queue::remove_node(node_list::iterator it) {
  tasync_item* item = it->item;
  nodes_.erase(it);
  item->queued = false;
  if (nodes_.empty() && on_empty_) on_empty_();
  if (on_waiting_) on_waiting_();
}

void tasync_queue::remove(tasync_item* item) {
  auto it = std::find_if(nodes_.begin(), nodes_.end(), [&](const node& n) { return n.item == item; });
  if (it != nodes_.end()) remove_node(it);
}

namespace {

std::vector<const tasync_item*>& running_items() {
  static std::vector<const tasync_item*> items;
  return items;
}

}  // namespace

running_work::running_work(const tasync_item* item) : item_(item) { running_items().push_back(item); }

running_work::~running_work() {
  auto& items = running_items();
  const auto at = std::find(items.begin(), items.end(), item_);
  if (at != items.end()) items.erase(at);
}

bool work_running(const tasync_item* item) {
  const auto& items = running_items();
  return std::find(items.begin(), items.end(), item) != items.end();
}

void tasync_queue::clear() {
  // An item whose work runs keeps its node: its completion must still come when it ends.
  bool kept = false;
  std::vector<tasync_item*> going;
  for (const node& n : nodes_) {
    if (work_running(n.item)) kept = true;
    else going.push_back(n.item);
  }
  for (tasync_item* item : going) remove(item);
  // A long job that held the link is gone with its node; one still running keeps it.
  if (!kept) exclusive = false;
}

bool tasync_queue::start_waiting() const {
  return std::any_of(nodes_.begin(), nodes_.end(), [](const node& n) { return !n.item->started; });
}

std::vector<tasync_item*> tasync_queue::items() const {
  std::vector<tasync_item*> out;
  out.reserve(nodes_.size());
  for (const auto& n : nodes_) out.push_back(n.item);
  return out;
}

// Runs the item's completion and takes out the node that was completed. The node is
// found again by its id afterwards: a completion may put its item back into the queue
// (a new node), and that new entry must survive. A completion that throws is logged
// and its node goes all the same: left in place, it would run again at every step.
void tasync_queue::complete(node_list::iterator it) {
  tasync_item* item = it->item;
  const uint64_t id = it->id;
  callback on_finish = it->on_finish;  // the node may go away during the callback
  if (!item->finishing) {
    item->finishing = true;
    struct reset_finishing {
      tasync_item* i;
      ~reset_finishing() { i->finishing = false; }
    } guard{item};
    try {
      if (on_finish) on_finish();
    } catch (const std::exception& e) {
      async_queue_log_exception("finish", type_name(typeid(e)).c_str(), e.what());
    } catch (...) {
      async_queue_log_exception("finish", "unknown", "");
    }
  }
  item->started = false;
  if (item->finishing) return;  // completed from inside its own completion
  auto again = std::find_if(nodes_.begin(), nodes_.end(), [&](const node& n) { return n.id == id; });
  if (again != nodes_.end()) remove_node(again);
}

void tasync_queue::dispatch() {
  if (running) return;
  running = true;
  struct reset_running {
    bool& r;
    ~reset_running() { r = false; }
  } guard{running};

  if (nodes_.empty()) return;

  if (!busy) {
    busy_since = 0;
    // A long job runs part by part: its finished part is completed first, which queues the
    // next part at the front. Started before that, an item waiting behind the job would
    // take the link between two of its parts.
    if (exclusive && complete_first_done()) return;
    const double t0 = now();
    for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
      tasync_item* item = it->item;
      if (item->start_time != 0 && item->start_time + item->timeout_s < t0) {
        // A work that is still running (a nested event loop inside it) is left alone.
        if (item->work_entered && !item->done) continue;
        // An overrun item is completed rather than dropped: an answer that did arrive
        // is not lost, and the owner learns of a run that never answered.
        item->timed_out = true;
        complete(it);
        return;
      }
      if (t0 < item->not_before || item->started) continue;
      if (!it->on_start) break;
      item->started = true;
      item->done = false;
      item->start_time = t0;
      item->work_entered = false;
      item->thread_ran = false;
      item->synchronised = false;
      item->timed_out = false;
      callback on_start = it->on_start;
      on_start();
      return;
    }
  } else {
    const double t = now();
    if (busy_since == 0) {
      busy_since = t;
    } else if (t - busy_since > kStuckLinkSeconds && !exclusive && !exchange_accounting_owed()) {
      // A call handed to the worker is the run's work still going (on the GUI thread it
      // would have kept this step from running at all): its accounting frees the link.
      busy_since = 0;
      busy = false;
    }
  }

  complete_first_done();
}

bool tasync_queue::complete_first_done() {
  for (auto it = nodes_.begin(); it != nodes_.end(); ++it) {
    if (it->item->started && it->item->done) {
      complete(it);
      return true;
    }
  }
  return false;
}

// Follows dispatch's own order of looks, so that a step it calls due does something and
// one it calls idle would have done nothing.
double tasync_queue::next_step_in() {
  constexpr double kNever = std::numeric_limits<double>::infinity();
  if (nodes_.empty()) return kNever;
  if (running || clear_requested) return 0;
  for (const node& n : nodes_)
    if (n.item->started && n.item->done) return 0;
  const double t = now();
  if (busy) {
    if (busy_since == 0) busy_since = t;
    // A call on the worker owes its accounting: its hand-back brings the next look.
    if (exchange_accounting_owed()) return kNever;
    if (exclusive) return kLongJobLookSeconds;
    return std::max(0.0, busy_since + kStuckLinkSeconds - t);
  }
  double due = kNever;
  for (const node& n : nodes_) {
    const tasync_item* item = n.item;
    // An overrun whose work still runs is left alone; its end brings the next look.
    if (item->start_time != 0 && !(item->work_entered && !item->done))
      due = std::min(due, item->start_time + item->timeout_s - t);
    if (item->started) continue;
    if (t < item->not_before) {
      due = std::min(due, item->not_before - t);
      continue;
    }
    if (!n.on_start) break;
    return 0;
  }
  return std::max(0.0, due);
}

}  // namespace vz
