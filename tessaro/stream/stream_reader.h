// The stream reader: one channel per streaming port, each with a reader thread that
// owns a full set of decoders, so callbacks are registered per port and per type. The
// main port is read by the default channel; every other known serial port by a named
// channel that the port exports keep in step with the port registry.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_parser.h"

namespace tessaro {

class tcomm_port_item;

// Monotonic millisecond ticks behind the reader's gap, summary and callback timings.
using stream_tick_source = uint64_t (*)();
// Replaces the tick source (tests); null restores the monotonic clock.
void set_stream_tick_source(stream_tick_source source);
uint64_t stream_tick_ms();

// A set-and-wait flag: the caller's bounded acknowledgement from the reader thread.
class stream_event {
 public:
  void set();
  void reset();
  bool wait_for_ms(int ms);

 private:
  std::mutex lock_;
  std::condition_variable cv_;
  bool set_ = false;
};

class tread_stream_thread final : private stream_packet_sink {
 public:
  static constexpr size_t kReadBufferSize = 1024;
  static constexpr uint32_t kMaxSerialRead = 1000;
  static constexpr size_t kArraySlice = 512;
  static constexpr int kIdleMs = 20;
  static constexpr int kTimedPauseStepMs = 200;
  static constexpr uint64_t kNoDataMs = 300;
  static constexpr uint64_t kSummaryMs = 10000;
  static constexpr uint64_t kSlowCallbackMs = 50;

  // Created running and paused; the thread keeps itself alive until it ends.
  static std::shared_ptr<tread_stream_thread> start(bool is_default, std::string port_name);
  ~tread_stream_thread();

  const uint8_t is_default;
  const std::string port_name;
  std::atomic<uint8_t> paused{1};
  std::atomic<uint8_t> pause_request{0};
  // Counts the starts, so that a pause the thread takes up while a start comes in yields to
  // the start.
  std::atomic<uint32_t> starts{0};
  stream_event pause_event;
  std::atomic<double> pause_until{0};          // days; 0 = no timed pause
  std::atomic<double> pause_until_request{0};  // days; 0 = none
  stream_event pause_until_event;
  tparse_stream_packets decoders;
  // The raw-packet callback of the channel.
  void set_raw_callback(stream_raw_packet_callback callback, void* user_data) {
    std::lock_guard<std::recursive_mutex> g(raw_lock_);
    raw_callback_ = callback;
    raw_user_ = user_data;
  }
  // This port's error callback; without one, errors go to the library-wide callback.
  stream_callback_slot error_callback;

  // Removes every callback of this thread, waiting out a call in progress.
  void clear_callbacks();
  // Asks the loop to notice a request now rather than after its idle wait.
  void wake();
  void terminate();
  bool finished() const { return finished_; }
  // Waits at most ms for the thread to end; true when it has.
  bool wait_finished(int ms) { return ended_.wait_for_ms(ms); }

 private:
  tread_stream_thread(bool is_default, std::string port_name);
  void run();
  void read_pass();
  bool resolve_port();
  void note_data(size_t n);
  // Waits ms (kUntilWoken: without a limit) or until woken.
  static constexpr int kUntilWoken = -1;
  void idle(int ms);
  void on_stream_error(uint16_t code) override;
  void on_stream_packet(tparse_stream_packet& decoder, const void* record) override;
  void on_raw_packet(const uint8_t* packet, size_t length) override;

  std::recursive_mutex raw_lock_;
  stream_raw_packet_callback raw_callback_ = nullptr;
  void* raw_user_ = nullptr;
  std::atomic<bool> terminate_{false};
  std::atomic<bool> finished_{false};
  stream_event ended_;
  std::mutex wake_lock_;
  std::condition_variable wake_cv_;
  bool woken_ = false;

  // Reader-thread state.
  stream_packet_parser parser_{decoders};
  uint8_t read_buffer_[kReadBufferSize] = {};
  double next_port_lookup_ = 0;
  tcomm_port_item* port_ = nullptr;
  uint64_t port_generation_ = 0;
  uint64_t last_data_tick_ = 0;
  uint64_t longest_gap_ = 0;
  uint64_t period_bytes_ = 0;
  int32_t period_packets_ = 0;
  uint64_t period_start_ = 0;
};

struct tread_stream_channel {
  uint8_t is_default = 0;
  std::shared_ptr<tread_stream_thread> thread;
  std::string port_name;
  uint8_t marked = 0;
};

// The named channels. Changed by the port exports under transaction_lock; looked up by
// the stream exports from any thread.
class tread_stream_channels {
 public:
  void clear_marks();
  // Marks the channel of that port, creating it (paused) when missing.
  void mark_port(const std::string& name);
  // Ends the thread and closes the port of every unmarked channel, and forgets it. The
  // port is closed once the thread has left it (or after 500 ms), so that no read is
  // still waiting on a descriptor that the close hands back to the system.
  void remove_unmarked();
  // The thread of the channel of that name (ASCII case ignored), or null.
  std::shared_ptr<tread_stream_thread> find(const std::string& name) const;
  std::vector<std::string> names() const;
  // Ends every thread (unload).
  void terminate_all();

 private:
  mutable std::mutex lock_;
  std::vector<std::unique_ptr<tread_stream_channel>> channels_;
};

tread_stream_channels& stream_channels();
tread_stream_channel& default_stream_channel();

// Whether the main port's channel reports itself active (reading, or fed by the array
// source): the reconnect rule leaves a streaming main port alone.
bool default_stream_channel_active();

// Load: default channel (paused), no named channels, offline decoders, no error callback,
// empty array source; the registry pauses a newly adopted main port's channel. Unload:
// every reader thread is asked to end; waits at most 3 s for them.
void stream_reader_init();
void stream_reader_unload();

}  // namespace tessaro
