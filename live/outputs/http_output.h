// The HTTP output: JSON items made on the GUI thread are batched by the current
// trest_stream_thread and posted to the rest_server address. The REST window restarts the
// sender after each change and runs the watchdog once a second, which replaces a sender
// that fails or stops making passes.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "live/outputs/http_client.h"
#include "live/outputs/json_batch_sender.h"

namespace vz {

struct global_params;

class trest_stream_thread : public json_batch_sender {
 public:
  trest_stream_thread(bool enabled, json_sender_counters& counters, class rest_output& owner,
                      http_post_limits limits)
      : json_batch_sender(enabled, counters), owner_(owner), limits_(limits) {}
  ~trest_stream_thread() override { stop(false); }

 protected:
  bool deliver(const json_batch& batch, std::stop_token stop) override;

 private:
  rest_output& owner_;
  const http_post_limits limits_;
};

class rest_output {
 public:
  // The settings are read on the GUI thread only: at restart and when items are made.
  explicit rest_output(const global_params& settings);
  ~rest_output();

  // Replaces the sender: the old one is cancelled (a POST in progress gives up) and ends
  // on its own, the GUI thread does not wait for it; its queued items join the backlog;
  // the failure flag is cleared.
  void rest_output_restart();
  // Program exit: the current sender delivers its open batch and ends.
  void shutdown();

  // Item making (GUI thread): the item goes to the current sender, to rest_server.
  void enqueue(json_item item);

  // Read by the window's timer.
  uint64_t rest_items_sent() const { return counters_.items_sent; }
  bool rest_post_failed() const { return counters_.failed; }
  bool rest_sender_alive() const { return counters_.alive; }
  uint64_t rest_sender_passes() const { return counters_.passes; }
  // How many senders were started, the first included.
  uint64_t sender_generation() const { return generation_; }

  // The REST window's once-a-second check: more than 10 ticks in a row that find the
  // output failing or its sender making no passes restart it.
  void watchdog_tick();
  // Told when the output fails to post and when it posts again (from watchdog_tick).
  void set_notice_hook(std::function<void(const std::string& text, bool failure)> hook) {
    notices_.hook = std::move(hook);
  }
  size_t backlog_batches() const { return counters_.backlog.size(); }

  // When a new response arrived: its lines into `lines`, true.
  bool rest_show_response(std::vector<std::string>& lines);

  // Limits of each POST; tests shorten them.
  void set_limits(const http_post_limits& limits) { limits_ = limits; }

 private:
  friend class trest_stream_thread;
  void store_response(std::vector<std::string> lines);
  // The address in force (the settings' as of the last restart or item made): every batch,
  // a kept one included, goes there when it goes out, not where it went when it was made.
  std::string destination() const;

  const global_params& settings_;
  http_post_limits limits_;
  json_sender_counters counters_;
  std::mutex sender_lock_;
  std::unique_ptr<trest_stream_thread> sender_;
  std::vector<std::unique_ptr<json_batch_sender>> retired_;
  uint64_t generation_ = 0;
  output_notices notices_;
  mutable std::mutex destination_lock_;
  std::string destination_;

  std::mutex response_lock_;
  std::vector<std::string> rest_response_lines_;
  bool new_response_ = false;

  int stall_count_ = 0;
  uint64_t last_passes_ = 0;
};

}  // namespace vz
