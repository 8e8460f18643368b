/*
 * Runs a tty line as a communication port, letting one read, write or queue count at a time onto
 * it through a busy flag; a caller that finds the flag taken gets 0 at once. The flag is released
 * before an error that means the device is lost closes the port. Raw bytes take a second path:
 * they collect in a small buffer under its own mutex, and flush_outgoing later sends them through
 * the same write.
 */
#include "tessaro/ports/serial_port_item.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "tessaro/transport/usb_trace.h"

namespace tessaro {

const std::array<serial_timeouts, 5> kTimeoutProfiles = {{
    {100, 0, 100, 0, 100},     // standard
    {3500, 0, 300, 0, 300},    // slow answer
    {3500, 0, 1000, 0, 1000},  // movement
    {3100, 0, 3100, 0, 1000},  // firmware long
    {500, 0, 500, 0, 1000},    // firmware medium
}};

double now_days() {
  using namespace std::chrono;
  double ms = double(duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count());
  return 25569.0 + ms / kMsPerDay;  // 1970-01-01 is day 25569 of the 1899-12-30 epoch
}

tserial_port_item::tserial_port_item(std::string name) : port_name(std::move(name)) {
  restart_hold_until = now_days();
  line_.set_timeouts(kTimeoutProfiles[kProfileStandard]);
}

tserial_port_item::~tserial_port_item() { line_.close_fd_only(); }

int tserial_port_item::open_device() {
  int e = line_.open(device_path);
  if (e != 0) return e;
  timeout_profile = kProfileStandard;
  apply_timeout_profile(kProfileStandard);
  was_opened = 1;
  is_open = 1;
  line_touches.fetch_add(1);
  // A port opened afresh has not been asked anything yet (the library's own reopening
  // after unanswered exchanges keeps the count: see reconnect_main_port).
  unanswered_since_ns = 0;
  return 0;
}

bool tserial_port_item::apply_timeout_profile(uint8_t profile) {
  if (profile >= kTimeoutProfiles.size()) return false;
  timeout_profile = profile;
  // Works on a copy, so the shared table keeps its values. A virtual port on the standard profile
  // gets a read interval, read constant and write constant of 600 ms each (100 + 500).
  serial_timeouts t = kTimeoutProfiles[profile];
  if (virtual_port) {
    t.read_interval += kVirtualPortExtraMs;
    t.read_constant += kVirtualPortExtraMs;
    t.write_constant += kVirtualPortExtraMs;
  }
  line_.set_timeouts(t);
  return line_.is_open();
}

uint8_t tserial_port_item::write(const uint8_t* data, size_t, size_t length) {
  if (!try_enter()) return 0;
  usb_trace::global().record_write(port_name, data, length);
  serial_io_result r = line_.write(data, length);
  uint8_t result = 0;
  if (!r.ok) {
    if (serial_error_is_fatal(r.error)) {
      // Returning here keeps leave() from running twice: a second call could clear the flag after
      // another thread has taken it.
      leave();
      close();
      return 0;
    }
  } else {
    // A write that timed out part way reports 0 but leaves the port open.
    result = r.count == length ? 1 : 0;
  }
  leave();
  return result;
}

uint8_t tserial_port_item::read(uint8_t* buffer, size_t capacity, size_t& count, answer_complete_fn complete) {
  return read_line(buffer, capacity, count, complete, false);
}

uint8_t tserial_port_item::read_rest(uint8_t* buffer, size_t capacity, size_t& count) {
  return read_line(buffer, capacity, count, nullptr, true);
}

// On entry count is the number of bytes wanted, on return the number that arrived, which may be
// larger, up to capacity. A failed read returns 1 with count 0, as a silent line does; 0 means
// only that the port was busy, and count is then untouched.
uint8_t tserial_port_item::read_line(uint8_t* buffer, size_t capacity, size_t& count, answer_complete_fn complete,
                                     bool under_way) {
  if (!try_enter()) return 0;
  serial_io_result r = line_.read(buffer, count, complete, capacity, under_way);
  if (!r.ok) {
    count = 0;
    leave();
    if (serial_error_is_fatal(r.error)) close();
    return 1;
  }
  count = r.count;
  leave();
  return 1;
}

uint32_t tserial_port_item::bytes_available() { return counted(&serial_line::bytes_waiting); }

uint32_t tserial_port_item::bytes_to_drain() { return counted(&serial_line::bytes_queued); }

uint32_t tserial_port_item::counted(long (serial_line::*count)(int*) const) {
  if (!try_enter()) return 0;
  queue_counts.fetch_add(1, std::memory_order_relaxed);
  int error = 0;
  long n = (line_.*count)(&error);
  leave();
  if (n < 0) {
    if (serial_error_is_fatal(error)) close();
    return 0;
  }
  // With 300 bytes waiting the caller sees 255, so that result means 255 or more.
  return uint32_t(std::min<long>(n, 255));
}

void tserial_port_item::close() {
  if (line_.is_open()) {
    // Failed closes are retried 10 ms apart, for about 110 ms at most, before the descriptor is
    // dropped without a result. The state below is reset even when the line was closed already.
    for (int attempt = 0; attempt < 11; ++attempt) {
      if (line_.close() == 0) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    line_.close_fd_only();
  }
  is_open = 0;
  line_touches.fetch_add(1);
  version_known = 0;
  status_changed = 1;
}

uint8_t tserial_port_item::queue_outgoing(const uint8_t* data, size_t length) {
  std::lock_guard<std::mutex> g(outgoing_lock_);
  // A block is queued whole or not at all: with 1000 bytes held, 30 more are refused. The counter
  // goes up by one per refused call, not per byte.
  if (length < 1 || outgoing_count_ + length > kOutgoingCapacity) {
    ++outgoing_dropped;
    return 0;
  }
  std::copy(data, data + length, outgoing_.begin() + outgoing_count_);
  outgoing_count_ += length;
  return 1;
}

void tserial_port_item::flush_outgoing() {
  std::array<uint8_t, kOutgoingCapacity> local;
  size_t n;
  {
    // The bytes are copied out so that the lock is free during the write, which can block until
    // its time-out; other threads can go on queueing meanwhile.
    std::lock_guard<std::mutex> g(outgoing_lock_);
    n = outgoing_count_;
    if (n == 0) return;
    std::copy(outgoing_.begin(), outgoing_.begin() + n, local.begin());
    outgoing_count_ = 0;
  }
  // Bytes the exchange did not send: whatever the device says to them is not an answer it
  // waits for.
  line_touches.fetch_add(1);
  write(local.data(), local.size(), n);
}

void tserial_port_item::discard_outgoing() {
  std::lock_guard<std::mutex> g(outgoing_lock_);
  outgoing_count_ = 0;
}

size_t tserial_port_item::outgoing_count() const {
  std::lock_guard<std::mutex> g(outgoing_lock_);
  return outgoing_count_;
}

}  // namespace tessaro
