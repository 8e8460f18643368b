#include "live/log/log_cache.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/settings/global_params.h"
#include "base/state/global_state.h"
#include "live/stream/live_clock.h"

namespace vz {

namespace {
constexpr double kFlushAfterDays = 10.0 / 86400.0;
}

log_cache::log_cache(log_file_context& context) : context_(context) {
  context_.set_oldest_pending([this] { return items_.empty() ? 0.0 : items_.front().time; });
}

log_cache::~log_cache() { context_.set_oldest_pending({}); }

bool log_writing_enabled() { return gparams().csv_log_mode == 0; }

void log_cache::insert(log_item&& item) {
  if (app_closing() || !log_writing_enabled()) return;
  const double now = live_now();
  const bool new_day = last_insert_ != 0 && std::floor(last_insert_) != std::floor(now);
  last_insert_ = now;
  place(std::move(item));
  if (!new_day) return;
  // The day's file ends with every line of that day pending, and the new day's file
  // starts with the new day's lines only.
  const double midnight = std::floor(now);
  if (items_.front().time < midnight) write_before(midnight);
  context_.new_file({});
}

void log_cache::place(log_item&& item) {
  // Mostly in time order: the line goes at the end. A late one goes after every line of
  // its time or earlier, so equal times keep their insert order.
  if (items_.empty() || item.time >= items_.back().time) {
    items_.push_back(std::move(item));
    return;
  }
  auto at = std::upper_bound(items_.begin(), items_.end(), item.time,
                             [](double t, const log_item& i) { return t < i.time; });
  items_.insert(at, std::move(item));
}

void log_cache::write_front(size_t count) {
  const bool open = context_.is_open();
  for (size_t i = 0; i < count; ++i) {
    if (open) context_.write_record(items_[i]);
  }
  items_.erase(items_.begin(), items_.begin() + std::ptrdiff_t(count));
}

void log_cache::write_out(double hold_seconds) {
  if (items_.empty()) return;
  const double newest = items_.back().time;
  write_before(newest - hold_seconds / 86400.0);
  if (!context_.finished() && newest - context_.last_flush_time() > kFlushAfterDays) context_.flush();
  context_.tell_write_losses();
}

void log_cache::write_out_all() { write_before(std::numeric_limits<double>::infinity()); }

void log_cache::write_before(double limit) {
  if (items_.empty() || context_.finished()) return;
  if (log_writing_enabled())
    context_.open({});
  else
    context_.close();
  size_t count = 0;
  while (count < items_.size() && items_[count].time < limit) ++count;
  write_front(count);
  context_.show_count();
}

}  // namespace vz
