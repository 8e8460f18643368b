// A USB virtual serial port of a modem or another unit.
#pragma once

#include <array>
#include <atomic>
#include <mutex>

#include "tessaro/ports/port_item.h"
#include "tessaro/ports/serial_line.h"

namespace tessaro {

// The five time-out profiles, in the order of the serial time-out record: read interval,
// read per byte, read constant, write per byte, write constant (milliseconds).
enum timeout_profile_id : uint8_t {
  kProfileStandard = 0,
  kProfileSlowAnswer = 1,
  kProfileMovement = 2,
  kProfileFirmwareLong = 3,
  kProfileFirmwareMedium = 4,
};
extern const std::array<serial_timeouts, 5> kTimeoutProfiles;
// A port found as a virtual serial port waits this much longer.
constexpr uint32_t kVirtualPortExtraMs = 500;

class tserial_port_item final : public tcomm_port_item {
 public:
  static constexpr size_t kOutgoingCapacity = 1024;

  explicit tserial_port_item(std::string name);
  ~tserial_port_item() override;

  std::string port_name;      // the short name, matched ignoring ASCII case
  std::string device_path;    // the tty device it opens
  std::string opened_by_name; // empty when found by the automatic search
  std::atomic<uint8_t> virtual_port{0};
  std::atomic<double> restart_hold_until;
  std::atomic<uint64_t> outgoing_dropped{0};
  // How often the input queue was counted (a system call each time).
  std::atomic<uint64_t> queue_counts{0};

  // Opens device_path with the port's settings and the standard profile. 0 or errno.
  int open_device();

  // Set after every answered request: a release store, no locked write (readers only load it).
  void set_restart_hold(double until_days) override {
    restart_hold_until.store(until_days, std::memory_order_release);
  }
  uint8_t write(const uint8_t* data, size_t capacity, size_t length) override;
  uint8_t read(uint8_t* buffer, size_t capacity, size_t& count,
               answer_complete_fn complete = nullptr) override;
  uint8_t read_rest(uint8_t* buffer, size_t capacity, size_t& count) override;
  void next_read_counts_from(std::chrono::steady_clock::time_point sent) override { line_.next_read_counts_from(sent); }
  uint32_t bytes_available() override;
  uint32_t bytes_to_drain() override;
  void close() override;
  bool apply_timeout_profile(uint8_t profile) override;
  bool is_serial() const override { return true; }
  uint32_t read_wait_ms(size_t count) const override { return line_.timeouts().read_total_ms(count); }
  std::string display_name() const override { return port_name; }
  bool handle_valid() const { return line_.is_open(); }
  // Releases the handle without the close bookkeeping (the port is being forgotten).
  void drop_handle() { line_.close_fd_only(); }

  // Raw bytes queued by any thread, sent by the stream reader before its next read.
  uint8_t queue_outgoing(const uint8_t* data, size_t length);
  void flush_outgoing();
  size_t outgoing_count() const;
  // Forgets the queued raw bytes (the ports are being held closed).
  void discard_outgoing();

  const serial_timeouts& applied_timeouts() const { return line_.timeouts(); }

 private:
  // A second concurrent operation on the same port fails at once instead of waiting.
  bool try_enter() { return !busy_.test_and_set(std::memory_order_acquire); }
  void leave() { busy_.clear(std::memory_order_release); }
  uint8_t read_line(uint8_t* buffer, size_t capacity, size_t& count, answer_complete_fn complete,
                    bool under_way);
  // The input queue's count by one of the line's ways, at most 255; a failed count is 0
  // and closes the port when the line is lost.
  uint32_t counted(long (serial_line::*count)(int*) const);

  std::atomic_flag busy_ = ATOMIC_FLAG_INIT;
  serial_line line_;
  mutable std::mutex outgoing_lock_;
  std::array<uint8_t, kOutgoingCapacity> outgoing_{};
  size_t outgoing_count_ = 0;
};

}  // namespace tessaro
