// What the HTTP and MQTT senders share: the ring of JSON items made on the GUI thread,
// the batching rule and the sender thread's loop. Each output derives a sender that only
// says how one complete batch is delivered.
//
// Batching: items are joined into one envelope; a batch is complete when its text passes
// 1000 characters, or when an item arrives more than 1 s after the previous one (that
// item still joins it). A batch left open with no further item is complete 2 s after its
// last item, so the last data of a quiet stream is delivered, not held until the next
// datum; 2 s keeps an item that follows within that time in the same batch.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>

#include "live/outputs/item_ring.h"
#include "live/outputs/json_items.h"

namespace vz {

struct json_ring_entry {
  json_item item;
  std::string destination;  // HTTP: the URL the item goes to; MQTT: empty
};

struct json_batch {
  std::string text;  // the closed envelope, unpadded
  int count = 0;
  std::string destination;  // of the item that completed the batch
};

class json_batcher {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr size_t kTextLimit = 1000;
  static constexpr auto kItemGap = std::chrono::seconds(1);
  static constexpr auto kIdleFlush = std::chrono::seconds(2);

  explicit json_batcher(clock::time_point now) : previous_(now) {}
  // Adds an item's text; the batch it completed, if any.
  std::optional<json_batch> add(const std::string& item_text, const std::string& destination, clock::time_point now);
  // The open batch once it has waited kIdleFlush since its last item.
  std::optional<json_batch> idle(clock::time_point now);
  // The open batch closed as it stands (the sender is ending).
  std::optional<json_batch> take_open();

 private:
  json_batch close();

  std::string text_;
  std::string destination_;
  int count_ = 0;
  clock::time_point previous_;
};

// Counters of an output, written by its senders (an old sender may still be finishing its
// delivery while its successor runs) and read by the window's timer.
struct json_sender_counters {
  std::atomic<uint64_t> items_sent{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> alive{false};
  std::atomic<uint64_t> passes{0};
};

class json_batch_sender {
 public:
  json_batch_sender(bool enabled, json_sender_counters& counters) : enabled_(enabled), counters_(counters) {}
  virtual ~json_batch_sender();  // derived senders call stop() in their destructors
  json_batch_sender(const json_batch_sender&) = delete;
  json_batch_sender& operator=(const json_batch_sender&) = delete;

  void start();
  // Ends the loop and joins the thread. With deliver_open, an open batch is delivered
  // first (program exit); otherwise queued and open items are lost (a restart).
  void stop(bool deliver_open);

  // GUI thread: false when the ring was full and the item was dropped.
  bool enqueue(json_item item, std::string destination) {
    return ring_.push(json_ring_entry{std::move(item), std::move(destination)});
  }

 protected:
  // Delivers one batch on the sender thread; true when it went out. The stop token lets a
  // long delivery give up when the sender is stopped.
  virtual bool deliver(const json_batch& batch, std::stop_token stop) = 0;
  json_sender_counters& counters() { return counters_; }

 private:
  void run(std::stop_token stop);
  void hand_over(const json_batch& batch, std::stop_token stop);

  const bool enabled_;
  json_sender_counters& counters_;
  item_ring<json_ring_entry> ring_;
  std::atomic<bool> deliver_open_at_stop_{false};
  std::jthread thread_;
};

}  // namespace vz
