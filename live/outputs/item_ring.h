// The queue between the GUI thread and one output's sender thread: N slots of which N - 1
// hold items, so a full ring is told from an empty one by the indices alone. Producers
// take the lock; the one reader takes none. A producer fills a slot completely before it
// publishes the advanced write index (release), and the reader reads the index before the
// slot (acquire), so the reader never sees a half-written item. A full ring drops the new
// item: queueing never waits for the network. The reader sleeps on the ring between
// items and a push wakes it, so an idle sender costs nothing and an item goes at once.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>

namespace vz {

template <typename T, size_t N = 64>
class item_ring {
 public:
  static constexpr size_t capacity = N - 1;

  // Producers. False when the ring was full and the item was dropped.
  bool push(T item) {
    std::lock_guard lock(mutex_);
    const size_t w = write_.load(std::memory_order_relaxed);
    const size_t next = (w + 1) % N;
    if (next == read_.load(std::memory_order_acquire)) return false;
    slots_[w] = std::move(item);
    write_.store(next, std::memory_order_release);
    pushed_.notify_one();
    return true;
  }

  // The reader: waits until an item is queued, a stop is requested or the time is up;
  // true when an item is there. The check runs under the producers' lock, so a push made
  // while the reader decides to sleep still wakes it.
  template <typename Rep, typename Period>
  bool wait_for_item(std::stop_token stop, std::chrono::duration<Rep, Period> limit) {
    std::unique_lock lock(mutex_);
    return pushed_.wait_for(lock, stop, limit, [this] {
      return read_.load(std::memory_order_acquire) != write_.load(std::memory_order_acquire);
    });
  }

  // The one reader: the oldest item, or nothing when the ring is empty.
  std::optional<T> pop() {
    const size_t r = read_.load(std::memory_order_relaxed);
    if (r == write_.load(std::memory_order_acquire)) return std::nullopt;
    std::optional<T> item(std::move(slots_[r]));
    slots_[r] = T{};
    read_.store((r + 1) % N, std::memory_order_release);
    return item;
  }

  size_t size() const {
    const size_t w = write_.load(std::memory_order_acquire), r = read_.load(std::memory_order_acquire);
    return (w + N - r) % N;
  }

 private:
  std::mutex mutex_;
  std::condition_variable_any pushed_;
  std::array<T, N> slots_{};
  std::atomic<size_t> write_{0};
  std::atomic<size_t> read_{0};
};

}  // namespace vz
