#include "tessaro/stream/stream_reader.h"

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstring>
#include <shared_mutex>
#include <thread>

#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/stream/stream_diag.h"

namespace tessaro {

namespace {

constexpr double kPortLookupDays = 3000.0 / kMsPerDay;
constexpr int kAckWaitMs = 500;
constexpr int kUnloadWaitMs = 3000;
constexpr size_t kMaxNameLength = 255;

uint64_t monotonic_ms() {
  using namespace std::chrono;
  return uint64_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

std::atomic<stream_tick_source> g_tick_source{nullptr};

// Bytes pushed in by the caller in place of the main port's data. Only the default
// channel reads them, so a slice never goes to two threads.
class array_source {
 public:
  void assign(const uint8_t* bytes, size_t length) {
    std::lock_guard<std::mutex> g(lock_);
    bytes_.assign(bytes, bytes + length);
    pos_ = 0;
    holds_ = !bytes_.empty();
  }
  bool holds_data() const { return holds_; }
  // The next slice; at the end the array is emptied and nothing is returned.
  size_t take(uint8_t* out, size_t max) {
    std::lock_guard<std::mutex> g(lock_);
    if (pos_ >= bytes_.size()) {
      bytes_.clear();
      bytes_.shrink_to_fit();
      pos_ = 0;
      holds_ = false;
      return 0;
    }
    size_t n = std::min(max, bytes_.size() - pos_);
    std::memcpy(out, bytes_.data() + pos_, n);
    pos_ += n;
    return n;
  }

 private:
  std::mutex lock_;
  std::vector<uint8_t> bytes_;
  size_t pos_ = 0;
  std::atomic<bool> holds_{false};
};

// The offline decoders of parse_streaming_packet, with a buffer that bounds what they
// read to what the caller handed in.
struct offline_parser {
  std::mutex lock;
  tparse_stream_packets decoders;
  uint8_t packet[kStreamPacketBufferSize] = {};
};

struct reader_state {
  tread_stream_channel default_channel;
  tread_stream_channels channels;
  offline_parser offline;
  stream_callback_slot error_callback;
  array_source array;

  std::mutex live_lock;
  std::condition_variable live_cv;
  int live_threads = 0;
};

// Never destroyed: a thread that outlives the unload's wait still finds its state.
reader_state& state() {
  static reader_state* s = new reader_state;
  return *s;
}

std::string name_from(const char* port_name) {
  if (!port_name) return {};
  return std::string(port_name, strnlen(port_name, kMaxNameLength));
}

const char* true_false(bool b) { return b ? "True" : "False"; }

std::string hex4(uint16_t v) {
  static const char digits[] = "0123456789ABCDEF";
  std::string s(4, '0');
  for (int i = 3; i >= 0; --i, v >>= 4) s[size_t(i)] = digits[v & 0xF];
  return s;
}

// Seconds with two decimals, whatever the process locale says.
std::string seconds_text(float tenths) {
  char buf[48];
  auto r = std::to_chars(buf, buf + sizeof(buf), double(tenths) / 10.0, std::chars_format::fixed, 2);
  return std::string(buf, r.ptr);
}

std::shared_ptr<tread_stream_thread> default_thread() { return state().default_channel.thread; }

}  // namespace

void set_stream_tick_source(stream_tick_source source) { g_tick_source = source; }

uint64_t stream_tick_ms() {
  stream_tick_source s = g_tick_source.load();
  return s ? s() : monotonic_ms();
}

// ---- stream_event --------------------------------------------------------------------

void stream_event::set() {
  {
    std::lock_guard<std::mutex> g(lock_);
    set_ = true;
  }
  cv_.notify_all();
}

void stream_event::reset() {
  std::lock_guard<std::mutex> g(lock_);
  set_ = false;
}

bool stream_event::wait_for_ms(int ms) {
  std::unique_lock<std::mutex> g(lock_);
  return cv_.wait_for(g, std::chrono::milliseconds(ms), [this] { return set_; });
}

// ---- tread_stream_thread --------------------------------------------------------------

tread_stream_thread::tread_stream_thread(bool is_default, std::string port_name)
    : is_default(is_default ? 1 : 0), port_name(std::move(port_name)) {}

tread_stream_thread::~tread_stream_thread() = default;

std::shared_ptr<tread_stream_thread> tread_stream_thread::start(bool is_default, std::string port_name) {
  std::shared_ptr<tread_stream_thread> t(new tread_stream_thread(is_default, std::move(port_name)));
  auto& s = state();
  {
    std::lock_guard<std::mutex> g(s.live_lock);
    ++s.live_threads;
  }
  std::thread([t] {
    t->run();
    t->finished_ = true;
    t->ended_.set();
    auto& s = state();
    {
      std::lock_guard<std::mutex> g(s.live_lock);
      --s.live_threads;
    }
    s.live_cv.notify_all();
  }).detach();
  return t;
}

void tread_stream_thread::wake() {
  {
    std::lock_guard<std::mutex> g(wake_lock_);
    woken_ = true;
  }
  wake_cv_.notify_all();
}

void tread_stream_thread::terminate() {
  terminate_ = true;
  wake();
}

void tread_stream_thread::idle(int ms) {
  std::unique_lock<std::mutex> g(wake_lock_);
  const auto woken = [this] { return woken_ || terminate_.load(); };
  if (ms < 0) wake_cv_.wait(g, woken);
  else wake_cv_.wait_for(g, std::chrono::milliseconds(ms), woken);
  woken_ = false;
}

void tread_stream_thread::run() {
  while (!terminate_) {
    // A pause whose caller stopped waiting for it (the thread sat in a slow read or
    // callback) may meet a start given since: the start is the later word.
    const uint32_t starts_seen = starts.load();
    if (pause_request.exchange(0)) {
      paused = 1;
      if (starts.load() != starts_seen) paused = 0;
      pause_event.set();
    }
    if (double request = pause_until_request.exchange(0); request != 0) {
      pause_until = request;
      pause_until_event.set();
    }
    if (paused && !(is_default && state().array.holds_data())) {
      // Whatever ends the pause (start, pause requests, pushed bytes, the end) wakes it.
      idle(kUntilWoken);
      continue;
    }
    if (pause_until == 0) {
      try {
        read_pass();
      } catch (...) {
        parser_.reset();
        idle(kIdleMs);
      }
    } else {
      idle(kTimedPauseStepMs);
      if (now_days() > pause_until) pause_until = 0;
    }
  }
}

bool tread_stream_thread::resolve_port() {
  auto& reg = port_registry();
  if (is_default) {
    port_ = reg.main_port.load();
    return true;
  }
  // The registry's arrays change under transaction_lock. Waiting for it would stall the
  // stream behind a slow request, so a busy lock only postpones the lookup.
  std::unique_lock<std::recursive_mutex> g(transaction_lock(), std::try_to_lock);
  if (!g.owns_lock()) return false;
  port_ = reg.find_port_by_name(port_name);
  return true;
}

void tread_stream_thread::read_pass() {
  auto& reg = port_registry();
  size_t n = 0;
  bool waited = false;  // whether the pass blocked in a read (else it idles below)
  {
    std::shared_lock<std::shared_mutex> in_use(reg.item_use_lock());
    const uint64_t generation = reg.items_generation.load();
    if (generation != port_generation_) {  // an item was forgotten: the kept one may be gone
      port_ = nullptr;
      next_port_lookup_ = 0;
      port_generation_ = generation;
    }
    const double now = now_days();
    if (now > next_port_lookup_ && resolve_port()) next_port_lookup_ = now + kPortLookupDays;

    if (!is_default && port_ && port_ == reg.main_port.load()) {
      // The default channel serves the main port.
    } else if (is_default && state().array.holds_data()) {
      n = state().array.take(read_buffer_, kArraySlice);
      waited = true;
    } else if (port_ && port_->is_open) {
      size_t count = 1;
      size_t take = sizeof(read_buffer_);
      if (auto* serial = dynamic_cast<tserial_port_item*>(port_)) {
        count = std::clamp<size_t>(serial->bytes_available(), 1, kMaxSerialRead);
        take = count;  // a serial read would take more of what is there
        serial->flush_outgoing();
      }
      // A busy port fails at once; otherwise the read waits out the port's time-outs.
      waited = port_->read(read_buffer_, take, count) != 0;
      n = waited ? count : 0;
      if (n > 0) port_->line_touches.fetch_add(1);
    }
  }
  if (!waited) {
    idle(kIdleMs);
    return;
  }
  if (n == 0) return;
  note_data(n);
  parser_.feed(read_buffer_, n, *this);
}

void tread_stream_thread::note_data(size_t n) {
  const uint64_t t = stream_tick_ms();
  if (last_data_tick_ != 0) {
    const uint64_t gap = t - last_data_tick_;
    longest_gap_ = std::max(longest_gap_, gap);
    if (gap > kNoDataMs)
      stream_diag_write("NO DATA " + port_name + " for " + std::to_string(gap) +
                        " ms (now paused=" + true_false(paused) +
                        " pause4time=" + true_false(pause_until != 0) + ")");
  }
  last_data_tick_ = t;
  period_bytes_ += n;
  if (period_start_ == 0) period_start_ = t;
  if (t - period_start_ >= kSummaryMs) {
    stream_diag_write("SUMMARY " + port_name + " " + std::to_string(t - period_start_) +
                      " ms: bytes " + std::to_string(period_bytes_) + " packets " +
                      std::to_string(period_packets_) + " longest no-data " +
                      std::to_string(longest_gap_) + " ms");
    period_start_ = t;
    period_bytes_ = 0;
    period_packets_ = 0;
    longest_gap_ = 0;
  }
}

void tread_stream_thread::on_stream_error(uint16_t code) {
  // The port's own callback; a port without one reports to the library-wide one.
  if (!error_callback.call_error(code)) state().error_callback.call_error(code);
}

void tread_stream_thread::clear_callbacks() {
  error_callback.set(stream_callback_pair{});
  for (size_t i = 0; i < decoders.size(); ++i) decoders.at(i).callback.set(stream_callback_pair{});
  set_raw_callback(nullptr, nullptr);
}

void tread_stream_thread::on_stream_packet(tparse_stream_packet& decoder, const void* record) {
  const uint64_t t0 = stream_tick_ms();
  decoder.callback.call_packet(decoder.type_code, record);
  ++period_packets_;
  const uint64_t took = stream_tick_ms() - t0;
  if (took > kSlowCallbackMs)
    stream_diag_write("CALLBACK " + port_name + " code 0x" + hex4(decoder.type_code) + " took " +
                      std::to_string(took) + " ms");
}

void tread_stream_thread::on_raw_packet(const uint8_t* packet, size_t length) {
  // Called under the lock, as the other callbacks are entered as running calls: whoever
  // replaces the callback waits until this call is over and may free its user data at once.
  // The lock is recursive so that a callback may remove itself.
  std::lock_guard<std::recursive_mutex> g(raw_lock_);
  if (raw_callback_) raw_callback_(raw_user_, packet, int32_t(length));
}

// ---- tread_stream_channels ------------------------------------------------------------

void tread_stream_channels::clear_marks() {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& c : channels_) c->marked = 0;
}

void tread_stream_channels::mark_port(const std::string& name) {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& c : channels_) {
    if (equal_ignoring_ascii_case(c->port_name, name)) {
      c->marked = 1;
      return;
    }
  }
  auto c = std::make_unique<tread_stream_channel>();
  c->thread = tread_stream_thread::start(false, name);
  c->port_name = name;
  c->marked = 1;
  channels_.push_back(std::move(c));
}

void tread_stream_channels::remove_unmarked() {
  std::vector<std::unique_ptr<tread_stream_channel>> gone;
  {
    std::lock_guard<std::mutex> g(lock_);
    auto keep = std::stable_partition(channels_.begin(), channels_.end(),
                                      [](const auto& c) { return c->marked != 0; });
    std::move(keep, channels_.end(), std::back_inserter(gone));
    channels_.erase(keep, channels_.end());
  }
  for (auto& c : gone) {
    if (c->thread) {
      c->thread->terminate();
      c->thread->wait_finished(kAckWaitMs);
      // A thread still inside a read finishes its pass: it must find no caller's
      // callback there, whose owner may be gone once the channel is.
      c->thread->clear_callbacks();
    }
    if (c->is_default) {
      port_registry().close_main_port();
      continue;
    }
    // A port that has just become the main port loses its named channel because the
    // default channel serves it now; closing it would undo the selection that was made.
    auto& reg = port_registry();
    tcomm_port_item* port = reg.find_port_by_name(c->port_name);
    if (port && port == reg.main_port.load()) continue;
    reg.close_port_by_name(c->port_name);
  }
}

std::shared_ptr<tread_stream_thread> tread_stream_channels::find(const std::string& name) const {
  std::lock_guard<std::mutex> g(lock_);
  for (const auto& c : channels_)
    if (equal_ignoring_ascii_case(c->port_name, name)) return c->thread;
  return nullptr;
}

std::vector<std::string> tread_stream_channels::names() const {
  std::lock_guard<std::mutex> g(lock_);
  std::vector<std::string> out;
  for (const auto& c : channels_) out.push_back(c->port_name);
  return out;
}

void tread_stream_channels::terminate_all() {
  std::lock_guard<std::mutex> g(lock_);
  for (auto& c : channels_)
    if (c->thread) c->thread->terminate();
}

tread_stream_channels& stream_channels() { return state().channels; }
tread_stream_channel& default_stream_channel() { return state().default_channel; }

bool default_stream_channel_active() { return is_serial_stream_active_name("") != 0; }

void stream_reader_init() {
  auto& s = state();
  s.default_channel.is_default = 1;
  s.default_channel.thread = tread_stream_thread::start(true, "");
  s.error_callback.set(stream_callback_pair{});
  s.default_channel.thread->error_callback.set(stream_callback_pair{});
  // A port that has just become the main port settles before its stream is read.
  port_registry().on_main_port_adopted = [](const std::string& name) {
    serial_stream_read_pause_4time_name(name.c_str(), 3.0f);
  };
  // The port layer holds a reconnect back while the modem streams, and keeps one named
  // channel per known serial port other than the main one.
  port_control().default_stream_active = default_stream_channel_active;
  port_control().sync_stream_channels = [](const std::vector<std::string>& names) {
    auto& channels = stream_channels();
    channels.clear_marks();
    for (const auto& n : names) channels.mark_port(n);
    channels.remove_unmarked();
  };
}

void stream_reader_unload() {
  auto& s = state();
  if (auto t = s.default_channel.thread) t->terminate();
  s.channels.terminate_all();
  std::unique_lock<std::mutex> g(s.live_lock);
  s.live_cv.wait_for(g, std::chrono::milliseconds(kUnloadWaitMs), [&s] { return s.live_threads == 0; });
}

}  // namespace tessaro

// ---- Exports -----------------------------------------------------------------------------

using tessaro::state;

namespace {

// The thread of the named channel, or of the default channel for an empty name.
std::shared_ptr<tessaro::tread_stream_thread> thread_of(const std::string& name) {
  return name.empty() ? tessaro::default_thread() : tessaro::stream_channels().find(name);
}

}  // namespace

extern "C" {

void serial_stream_read_start_name(const char* port_name) {
  const std::string name = tessaro::name_from(port_name);
  auto t = thread_of(name);
  if (!t) return;
  // A pause the thread has not taken up yet is withdrawn.
  t->pause_request = 0;
  ++t->starts;
  if (name.empty()) {
    t->paused = 0;
  } else {
    if (t->paused) tessaro::stream_diag_write("START " + name);
    t->paused = 0;
    t->pause_until_request = 0;
    t->pause_until = 0;
  }
  t->wake();
}

void serial_stream_read_pause_name(const char* port_name) {
  const std::string name = tessaro::name_from(port_name);
  auto t = thread_of(name);
  if (!t || (name.empty() && t->paused)) return;
  t->pause_event.reset();
  t->pause_request = 1;
  t->wake();
  if (!name.empty()) tessaro::stream_diag_write("PAUSE " + name);
  t->pause_event.wait_for_ms(tessaro::kAckWaitMs);
  t->pause_event.reset();
}

void serial_stream_read_pause_4time_name(const char* port_name, float tenths) {
  const std::string name = tessaro::name_from(port_name);
  if (name.empty()) return;
  auto t = tessaro::stream_channels().find(name);
  if (!t) return;
  t->pause_until_event.reset();
  t->pause_until_request = tessaro::now_days() + double(tenths) / 864000.0;
  t->wake();
  tessaro::stream_diag_write("PAUSE4TIME " + name + " " + tessaro::seconds_text(tenths) + " s");
  t->pause_until_event.wait_for_ms(tessaro::kAckWaitMs);
  t->pause_until_event.reset();
}

uint8_t is_serial_stream_active_name(const char* port_name) {
  const std::string name = tessaro::name_from(port_name);
  auto t = thread_of(name);
  if (!t) return 0;
  if (name.empty()) return (!t->paused || state().array.holds_data()) ? 1 : 0;
  return t->paused ? 0 : 1;
}

uint8_t serial_stream_add_callback_name(const char* port_name, uint16_t type_code,
                                        const stream_callback_pair* pair) {
  auto t = thread_of(tessaro::name_from(port_name));
  if (!t) return 0;
  if (auto* decoder = t->decoders.find(type_code))
    decoder->callback.set(pair ? *pair : stream_callback_pair{});
  return 0;
}

uint8_t serial_stream_set_raw_callback_name(const char* port_name, stream_raw_packet_callback callback,
                                            void* user_data) {
  auto t = thread_of(tessaro::name_from(port_name));
  if (!t) return 0;
  t->set_raw_callback(callback, user_data);
  return 1;
}

uint8_t serial_stream_add_error_callback(const stream_callback_pair* pair) {
  state().error_callback.set(pair ? *pair : stream_callback_pair{});
  return 1;
}

uint8_t serial_stream_add_error_callback_name(const char* port_name, const stream_callback_pair* pair) {
  auto t = thread_of(tessaro::name_from(port_name));
  if (!t) return 0;
  t->error_callback.set(pair ? *pair : stream_callback_pair{});
  return 1;
}

const void* parse_streaming_packet(uint16_t type_code, const uint8_t* packet, int32_t index_bound) {
  auto& offline = state().offline;
  std::lock_guard<std::mutex> g(offline.lock);
  tessaro::tparse_stream_packet* decoder = offline.decoders.find(type_code);
  if (!decoder) return nullptr;
  // The decoders read at fixed offsets; they see the caller's bytes up to the bound and
  // zeros after it, never memory beyond the caller's packet.
  size_t readable = 0;
  if (packet && index_bound >= 0)
    readable = std::min(size_t(index_bound) + 1, tessaro::kStreamPacketBufferSize);
  if (readable) std::memcpy(offline.packet, packet, readable);
  std::memset(offline.packet + readable, 0, sizeof(offline.packet) - readable);
  return decoder->decode(offline.packet, index_bound);
}

void serial_stream_set_arr_source(const uint8_t* bytes, int32_t, uint32_t length) {
  state().array.assign(bytes, bytes ? length : 0);
  if (auto t = tessaro::default_thread()) t->wake();
}

}  // extern "C"
