/*
 * Posts batches of JSON items to the REST address and replaces a sender that stalls. An item
 * passes from enqueue into the current sender's ring; that sender's thread later calls deliver,
 * which asks for the address in force and leaves the receiver's reply for the window to collect.
 * Sender, address and response each have their own lock, and none is taken while another is held.
 * deliver does not need sender_lock_, which shutdown holds while it joins the thread.
 */
#include "live/outputs/http_output.h"

#include <thread>

#include "base/settings/global_params.h"
#include "live/outputs/json_items.h"

namespace vz {

namespace {
constexpr auto kBeforePost = std::chrono::milliseconds(10);
constexpr int kWatchdogTicks = 10;  // restarted on the tick after this many stalled ones
}  // namespace

bool trest_stream_thread::deliver(const json_batch& batch, std::stop_token stop) {
  std::this_thread::sleep_for(kBeforePost);
  http_post_result r = http_post_json(owner_.destination(), pad_to_eight(batch.text), stop, limits_);
  // A failed post that brought no lines leaves the previous response in place.
  if (r.ok || !r.lines.empty()) owner_.store_response(std::move(r.lines));
  return r.ok;
}

rest_output::rest_output(const global_params& settings) : settings_(settings) {}

rest_output::~rest_output() {
  std::lock_guard lock(sender_lock_);
  // The sender threads call back into this object, so they are joined before the locks and strings
  // they use are destroyed as members.
  sender_.reset();
  retired_.clear();
}

std::string rest_output::destination() const {
  std::lock_guard lock(destination_lock_);
  return destination_;
}

void rest_output::rest_output_restart() {
  {
    std::lock_guard lock(destination_lock_);
    destination_ = rest_destination_url(settings_.rest_server);
  }
  std::lock_guard lock(sender_lock_);
  retire_sender(std::move(sender_), retired_);  // a POST in progress gives up
  counters_.failed = false;
  sender_ = std::make_unique<trest_stream_thread>(settings_.rest_enabled, counters_, *this, limits_);
  sender_->start();
  ++generation_;
}

void rest_output::shutdown() {
  std::lock_guard lock(sender_lock_);
  retired_.clear();  // joined first: what they leave joins the backlog the last sender delivers
  if (sender_) sender_->stop(true);
  sender_.reset();
}

void rest_output::enqueue(json_item item) {
  std::string where = rest_destination_url(settings_.rest_server);
  {
    std::lock_guard lock(destination_lock_);
    // Set even when no sender runs, because kept batches go to this address as well.
    destination_ = where;
  }
  std::lock_guard lock(sender_lock_);
  if (!sender_) return;
  sender_->enqueue(std::move(item), std::move(where));
}

void rest_output::watchdog_tick() {
  notices_.check(counters_, "HTTP", rest_destination_url(settings_.rest_server));
  const uint64_t passes = counters_.passes;
  if (counters_.failed || passes == last_passes_) {
    // The stalled ticks must be consecutive: nine stalled, one good and nine more stalled restart
    // nothing.
    if (++stall_count_ > kWatchdogTicks) {
      stall_count_ = 0;
      rest_output_restart();
    }
  } else {
    stall_count_ = 0;
  }
  last_passes_ = counters_.passes;
}

void rest_output::store_response(std::vector<std::string> lines) {
  std::lock_guard lock(response_lock_);
  rest_response_lines_ = std::move(lines);
  new_response_ = true;
}

bool rest_output::rest_show_response(std::vector<std::string>& lines) {
  std::lock_guard lock(response_lock_);
  if (!new_response_) return false;
  lines = rest_response_lines_;
  new_response_ = false;
  return true;
}

}  // namespace vz
