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
  const bool complete = text_.size() > kTextLimit || now - previous_ > kItemGap;
  previous_ = now;
  if (complete) return close();
  return std::nullopt;
}

std::optional<json_batch> json_batcher::idle(clock::time_point now) {
  if (count_ == 0 || now - previous_ < kIdleFlush) return std::nullopt;
  previous_ = now;
  return close();
}

std::optional<json_batch> json_batcher::take_open() {
  if (count_ == 0) return std::nullopt;
  return close();
}

json_batch_sender::~json_batch_sender() = default;

void json_batch_sender::start() {
  if (!thread_.joinable()) thread_ = std::jthread([this](std::stop_token stop) { run(stop); });
}

void json_batch_sender::stop(bool deliver_open) {
  deliver_open_at_stop_ = deliver_open;
  thread_.request_stop();
  if (thread_.joinable()) thread_.join();
}

void json_batch_sender::hand_over(const json_batch& batch, std::stop_token stop) {
  if (deliver(batch, stop)) {
    counters_.items_sent += uint64_t(batch.count);
    counters_.failed = false;
  } else {
    counters_.failed = true;  // the batch is lost; later items form new batches
  }
}

void json_batch_sender::run(std::stop_token stop) {
  // An idle loop still makes a pass this often, for the watchdog and the open batch's
  // time limit; items wake it at once.
  constexpr auto kIdleWait = std::chrono::milliseconds(50);
  counters_.alive = false;
  if (!enabled_) {
    // Queued items are never sent; the watchdog still sees the passes.
    while (!stop.stop_requested()) {
      ++counters_.passes;
      wait_for_stop(stop, kIdleWait);
    }
    return;
  }
  json_batcher batcher(json_batcher::clock::now());
  while (!stop.stop_requested()) {
    ++counters_.passes;
    counters_.alive = true;
    auto entry = ring_.pop();
    const auto now = json_batcher::clock::now();
    if (!entry) {
      if (auto batch = batcher.idle(now))
        hand_over(*batch, stop);
      else
        ring_.wait_for_item(stop, kIdleWait);
      continue;
    }
    if (auto batch = batcher.add(entry->item.dump(), entry->destination, now)) hand_over(*batch, stop);
  }
  if (deliver_open_at_stop_) {
    // Items already queued join the last batch; delivery ignores the stop it was asked for.
    while (auto entry = ring_.pop()) {
      if (auto batch = batcher.add(entry->item.dump(), entry->destination, json_batcher::clock::now()))
        hand_over(*batch, std::stop_token{});
    }
    if (auto batch = batcher.take_open()) hand_over(*batch, std::stop_token{});
  }
  counters_.alive = false;
}

}  // namespace vz
