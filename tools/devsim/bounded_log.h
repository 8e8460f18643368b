// The latest entries of a log together with the count of every entry ever added: a
// devsim that serves for hours keeps a fixed amount, and a test still looks at what
// happened since a count it took.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <vector>

namespace devsim {

template <typename T>
class bounded_log {
 public:
  explicit bounded_log(size_t capacity) : capacity_(std::max<size_t>(capacity, 1)) {}

  void add(T entry) {
    if (kept_.size() == capacity_) kept_.pop_front();
    kept_.push_back(std::move(entry));
    ++total_;
  }
  // Entries ever added.
  size_t total() const { return total_; }
  // The entries still kept, oldest first.
  std::vector<T> kept() const { return {kept_.begin(), kept_.end()}; }
  // The kept entries added after the first `count` ones, oldest first.
  std::vector<T> since(size_t count) const {
    const size_t first_kept = total_ - kept_.size();
    const size_t skip = count > first_kept ? std::min(count - first_kept, kept_.size()) : 0;
    return {kept_.begin() + std::ptrdiff_t(skip), kept_.end()};
  }

 private:
  size_t capacity_;
  size_t total_ = 0;
  std::deque<T> kept_;
};

}  // namespace devsim
