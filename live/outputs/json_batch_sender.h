// What the HTTP and MQTT senders share: the ring of JSON items made on the GUI thread,
// the batching rule and the sender thread's loop. Each output derives a sender that only
// says how one complete batch is delivered.
//
// Batching: items are joined into one envelope; a batch is complete when its text passes
// 1000 characters, or when an item arrives more than 1 s after the previous one (that
// item still joins it). A batch left open with no further item is complete 2 s after its
// last item, so the last data of a quiet stream is delivered, not held until the next
// datum; 2 s keeps an item that follows within that time in the same batch.
//
// Outages: a batch that cannot be delivered is kept in the output's backlog, and every
// later batch joins it behind, so the receiver gets them in order once it answers again;
// while the receiver is down the oldest is tried again once a second. A sender that is
// replaced hands its queued items and open batch to the backlog instead of dropping them.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>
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

// The batches an output could not deliver, oldest first, kept across its senders until
// they go out in their order. Bounded by count and by age: past either bound the oldest
// batches are dropped (and counted), so an outage costs a known amount of memory and a
// receiver never gets data older than kMaxAge.
class json_backlog {
 public:
  using clock = std::chrono::steady_clock;
  static constexpr size_t kMaxBatches = 5000;
  static constexpr auto kMaxAge = std::chrono::minutes(5);

  void keep(json_batch batch, clock::time_point now);
  // The oldest batch still young enough, with its number for done().
  std::optional<std::pair<uint64_t, json_batch>> oldest(clock::time_point now);
  // The batch of that number went out.
  void done(uint64_t number);
  size_t size() const;
  uint64_t dropped() const;

  // Held by the one sender that delivers from the backlog, so a sender that is being
  // replaced and its successor never send the same batch.
  std::mutex sending;

 private:
  struct kept {
    uint64_t number;
    clock::time_point at;
    json_batch batch;
  };
  void trim(clock::time_point now);

  mutable std::mutex lock_;
  std::deque<kept> batches_;
  uint64_t next_number_ = 0;
  uint64_t dropped_ = 0;
};

// The state of an output shared by its senders (an old sender may still be finishing its
// delivery while its successor runs), read by the window's timer.
struct json_sender_counters {
  std::atomic<uint64_t> items_sent{0};
  std::atomic<bool> failed{false};
  std::atomic<bool> alive{false};
  std::atomic<uint64_t> passes{0};
  // Set by a failed delivery, cleared only by one that went out (a restart leaves it).
  std::atomic<bool> down{false};
  json_backlog backlog;
};

class json_batch_sender {
 public:
  json_batch_sender(bool enabled, json_sender_counters& counters) : enabled_(enabled), counters_(counters) {}
  virtual ~json_batch_sender();  // derived senders call stop() in their destructors
  json_batch_sender(const json_batch_sender&) = delete;
  json_batch_sender& operator=(const json_batch_sender&) = delete;

  void start();
  // Ends the loop and joins the thread. Queued items and the open batch join the backlog;
  // with deliver_open (program exit) the backlog is then delivered unless the receiver is
  // down, so the exit never waits on a dead receiver.
  void stop(bool deliver_open);
  // Asks the loop to end without waiting for it; finished() tells when it has.
  void request_stop() { thread_.request_stop(); }
  bool finished() const { return finished_; }

  // Slots between the GUI thread and the sender: room for ten seconds of the fullest
  // stream (about 100 items a second), so a sender held up by one slow POST on a busy
  // machine loses nothing; a sender stuck for longer still drops rather than grow.
  static constexpr size_t kRingSlots = 1024;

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
  void hand_over(json_batch batch, std::stop_token stop);
  // Delivers kept batches in order until one fails; while the receiver is down, at most
  // one try per retry pause.
  void send_backlog(std::stop_token stop);
  // Takes the queued items into the open batch (its completed batches join the backlog),
  // so a long catch-up never lets the queue overflow.
  void take_queued();

  const bool enabled_;
  json_sender_counters& counters_;
  item_ring<json_ring_entry, kRingSlots> ring_;
  std::atomic<bool> deliver_open_at_stop_{false};
  std::atomic<bool> finished_{false};
  json_batcher batcher_{json_batcher::clock::now()};
  json_batcher::clock::time_point last_try_{};
  std::jthread thread_;
};

// Replaces an output's sender without waiting for the old one on the GUI thread: it is
// asked to stop and kept until its thread has ended (it may be finishing a delivery).
// Senders that have ended are let go here.
void retire_sender(std::unique_ptr<json_batch_sender> old, std::vector<std::unique_ptr<json_batch_sender>>& retired);

// What the program's messages say of an output: once when it cannot deliver (again when the
// operator names another receiver meanwhile), once when it delivers again. GUI thread.
class output_notices {
 public:
  // failure: the text tells of an outage, else of the recovery.
  std::function<void(const std::string& text, bool failure)> hook;
  // name: "HTTP" or "MQTT"; where: the receiver as the operator set it.
  void check(const json_sender_counters& counters, const std::string& name, const std::string& where);

 private:
  bool told_down_ = false;
  std::string told_where_;  // the receiver named by the outage told
};

}  // namespace vz
