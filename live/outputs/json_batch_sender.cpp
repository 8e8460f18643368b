/*
 * Batches queued items and delivers them in order from a thread of its own, holding back what the
 * receiver does not take. run pops items from the ring into the batcher; a completed batch goes to
 * the shared backlog first, and send_backlog delivers from its front, so new data cannot overtake
 * older data. The backlog and counters outlive a single sender, which lets a successor continue
 * where the old one stopped.
 */
#include "live/outputs/json_batch_sender.h"

#include "base/util/stop_wait.h"

namespace vz {

namespace {
json_batch close_envelope(std::string text, int count, std::string destination) {
  text += kBatchClose;
  return json_batch{std::move(text), count, std::move(destination)};
}
}  // namespace

json_batch json_batcher::close() {
  json_batch b = close_envelope(std::move(text_), count_, std::move(destination_));
  // A moved-from string has an unspecified value, so both are cleared before the next batch.
  text_.clear();
  destination_.clear();
  count_ = 0;
  return b;
}

std::optional<json_batch> json_batcher::add(const std::string& item_text, const std::string& destination,
                                            clock::time_point now) {
  if (count_ == 0)
    text_ = kBatchOpen;
  else
    text_ += ",";
  text_ += item_text;
  destination_ = destination;
  ++count_;
  // The gap is measured to the item just added: items at 0 s and 1.5 s leave together when the
  // second arrives.
  const bool complete = text_.size() > kTextLimit || now - previous_ > kItemGap;
  previous_ = now;
  if (complete) return close();
  return std::nullopt;
}

std::optional<json_batch> json_batcher::idle(clock::time_point now) {
  if (count_ == 0 || now - previous_ < kIdleFlush) return std::nullopt;
  // The flush restarts the gap. After one at 2 s, an item at 2.5 s stays open for others, while
  // one at 4 s completes its batch alone.
  previous_ = now;
  return close();
}

std::optional<json_batch> json_batcher::take_open() {
  if (count_ == 0) return std::nullopt;
  return close();
}

void json_backlog::trim(clock::time_point now) {
  // The front is the oldest, so trimming stops at the first batch within both bounds; the 5001st
  // batch pushes out the first.
  while (!batches_.empty() && (batches_.size() > kMaxBatches || now - batches_.front().at > kMaxAge)) {
    batches_.pop_front();
    ++dropped_;
  }
}

void json_backlog::keep(json_batch batch, clock::time_point now) {
  std::lock_guard g(lock_);
  batches_.push_back(kept{next_number_++, now, std::move(batch)});
  trim(now);
}

std::optional<std::pair<uint64_t, json_batch>> json_backlog::oldest(clock::time_point now) {
  std::lock_guard g(lock_);
  trim(now);
  if (batches_.empty()) return std::nullopt;
  return std::pair{batches_.front().number, batches_.front().batch};
}

void json_backlog::done(uint64_t number) {
  std::lock_guard g(lock_);
  // The batch was copied out and sent without the lock, so trimming may have dropped it meanwhile.
  // The number keeps its successor from being removed unsent.
  if (!batches_.empty() && batches_.front().number == number) batches_.pop_front();
}

size_t json_backlog::size() const {
  std::lock_guard g(lock_);
  return batches_.size();
}

uint64_t json_backlog::dropped() const {
  std::lock_guard g(lock_);
  return dropped_;
}

// The thread calls the derived deliver, so it has to be joined before the derived part is gone; by
// this point that is too late.
json_batch_sender::~json_batch_sender() = default;

void json_batch_sender::start() {
  if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void json_batch_sender::stop(bool deliver_open) {
  // Set before the stop request, so the loop sees it when it ends.
  deliver_open_at_stop_ = deliver_open;
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void json_batch_sender::hand_over(json_batch batch, std::stop_token stop) {
  counters_.backlog.keep(std::move(batch), json_batcher::clock::now());
  send_backlog(stop);
}

void json_batch_sender::send_backlog(std::stop_token stop) {
  constexpr auto kRetryPause = std::chrono::seconds(1);
  // The pause counts from the start of the last try, so after a try that took longer than a second
  // the next one may follow at once.
  if (counters_.down && json_batcher::clock::now() - last_try_ < kRetryPause) return;
  std::unique_lock sending(counters_.backlog.sending, std::try_to_lock);
  if (!sending) return;  // the sender being replaced is still delivering
  while (auto kept = counters_.backlog.oldest(json_batcher::clock::now())) {
    last_try_ = json_batcher::clock::now();
    if (!deliver(kept->second, stop)) {
      counters_.failed = true;
      counters_.down = true;
      return;
    }
    counters_.backlog.done(kept->first);
    counters_.items_sent += uint64_t(kept->second.count);
    counters_.failed = false;
    counters_.down = false;
    // Whatever is left stays in the backlog for the successor.
    if (stop.stop_requested()) return;
    take_queued();
  }
}

void json_batch_sender::take_queued() {
  while (auto entry = ring_.pop()) {
    const auto now = json_batcher::clock::now();
    if (auto batch = batcher_.add(entry->item.dump(), entry->destination, now))
      counters_.backlog.keep(std::move(*batch), now);
  }
}

void json_batch_sender::run(std::stop_token stop) {
  // An idle loop still makes a pass this often, for the watchdog, the open batch's time
  // limit and the backlog's retries; items wake it at once.
  constexpr auto kIdleWait = std::chrono::milliseconds(50);
  counters_.alive = false;
  if (!enabled_) {
    // Queued items are never sent; the watchdog still sees the passes.
    while (!stop.stop_requested()) {
      ++counters_.passes;
      wait_for_stop(stop, kIdleWait);
    }
    finished_ = true;
    return;
  }
  json_batcher& batcher = batcher_;
  while (!stop.stop_requested()) {
    ++counters_.passes;
    // Set on each pass because a replaced sender that ends late clears the shared flag.
    counters_.alive = true;
    auto entry = ring_.pop();
    const auto now = json_batcher::clock::now();
    if (!entry) {
      if (auto batch = batcher.idle(now)) {
        hand_over(std::move(*batch), stop);
      } else {
        if (counters_.backlog.size() > 0) send_backlog(stop);
        ring_.wait_for_item(stop, kIdleWait);
      }
      continue;
    }
    if (auto batch = batcher.add(entry->item.dump(), entry->destination, now)) hand_over(std::move(*batch), stop);
  }
  // Nothing queued is lost: it waits in the backlog for the next sender or the exit.
  take_queued();
  if (auto batch = batcher.take_open()) counters_.backlog.keep(std::move(*batch), json_batcher::clock::now());
  // At the exit delivery ignores the stop it was asked for.
  if (deliver_open_at_stop_ && !counters_.down) send_backlog(std::stop_token{});
  counters_.alive = false;
  finished_ = true;
}

void retire_sender(std::unique_ptr<json_batch_sender> old, std::vector<std::unique_ptr<json_batch_sender>>& retired) {
  // Erasing a sender joins its thread, which is brief once finished() is true; the others stay
  // until a later call.
  std::erase_if(retired, [](const auto& s) { return s->finished(); });
  if (!old) return;
  old->request_stop();
  retired.push_back(std::move(old));
}

void output_notices::check(const json_sender_counters& counters, const std::string& name, const std::string& where) {
  const bool down = counters.down;
  if (down == told_down_ && (!down || where == told_where_)) return;
  // Recorded even without a hook, so one set during an outage is not told of it until the state or
  // the receiver changes.
  told_down_ = down;
  told_where_ = where;
  if (!hook) return;
  if (down)
    hook(name + " output: " + where + " does not take the data; it is kept and sent when " + where + " answers again",
         true);
  else
    hook(name + " output: " + where + " answers again; the kept data is being sent", false);
}

}  // namespace vz
