// The shape most request classes share: one record, one library call on it, and the
// answered record kept on the device record. A class names its record, how far the
// call reaches, and the call itself.
#pragma once

#include <cstdint>
#include <optional>

#include "devices/params/parameter_row.h"
#include "devices/records/device_record.h"
#include "devices/requests/async_items.h"

namespace vz {

// Where a class's call goes and when it is made.
enum class request_reach : uint8_t {
  awake,      // the device's request address, only while the device is present and awake
  always,     // the device's request address, whatever the device's state
  port_unit,  // the unit on the port (address 255)
};

template <class Record>
class record_request : public trobot_async_any_modbus_item {
 public:
  using record_type = Record;

  // Copies the caller's record, then starts. The copy also reaches an item that waits
  // in the queue: it runs with the latest record. A run under way keeps the record it
  // sends; the newest record waits and goes out once that run has ended, so that the
  // device ends with what was written last.
  bool start_with(const Record& r) {
    if (is_queued() && started) {
      waiting_ = r;
      waiting_changes_ = row_changes_so_far();
      return true;
    }
    record = r;
    return start();
  }
  // A waiting item is moved up; otherwise the item is submitted. Block writes count
  // themselves in flight from a successful submit to their finish.
  bool start() {
    // The record as it stands now is what goes out, unless the run under way already took it.
    if (!(is_queued() && started)) changes_taken_ = row_changes_so_far();
    if (prompt_run_if_queued(*this)) return true;
    if (!submit()) return false;
    if (counts_in_flight_) writes_in_flight_inc();
    return true;
  }

  Record record{};

 protected:
  record_request(trobot_vodudoduz_parameters* device_record, bool priority_option, request_reach reach,
                 bool counts_in_flight = false)
      : trobot_async_any_modbus_item(device_record, priority_option),
        reach_(reach),
        counts_in_flight_(counts_in_flight) {}

  // The one library call on `record`, the run's own copy of the request record (the
  // item's record, or off the GUI thread a copy that the item takes back after the call);
  // answers the ok byte.
  virtual uint8_t call(uint8_t address, Record& record) = 0;
  // Whether the call may leave the GUI thread: it reads nothing but its record, the
  // address and what prepare_call put on the item, and nothing writes those meanwhile.
  virtual bool off_thread() const { return false; }
  // On the GUI thread before an off-thread call: the device or list state the call needs
  // goes into the record or onto the item.
  virtual void prepare_call() {}
  // Whether a successful answer is kept on the device record.
  virtual bool keeps_answer() const { return true; }
  // Runs after the answer was kept (or the run failed).
  virtual void answered() {}
  // The rows' changes (row_changes_so_far()) the record of the run that ended carried: a
  // write's answer clears only those rows (write_answer_scope).
  uint64_t changes_sent() const { return changes_taken_; }

  // The run's outcome says nothing about the link: it counts neither way.
  bool uncounted = false;

  uint8_t target_address() const {
    if (reach_ == request_reach::port_unit || !device) return 255;
    return device->request_address();
  }

  void run() override {
    if (reach_ == request_reach::awake) {
      exchange_when_awake([this](uint8_t a) { return call_and_hold(a); });
    } else {
      account_call(call_and_hold(target_address()));
    }
  }
  // A device that is not present and awake is not called: run() accounts the failure.
  bool prepare(exchange_job& job) override {
    if (!off_thread()) return false;
    if (reach_ == request_reach::awake && !(device && present_and_awake(*this))) return false;
    prepare_call();
    const uint8_t address = target_address();
    struct exchanged {
      Record record;
      uint8_t ok_byte = 0;
    };
    auto run = std::make_shared<exchanged>(exchanged{record});
    job.call = [this, address, run] { run->ok_byte = call(address, run->record); };
    job.then = [this, run] {
      record = run->record;
      exchanged_ = run->record;
      if (reach_ == request_reach::awake) {
        account(run->ok_byte);
      } else {
        account_call(run->ok_byte);
      }
    };
    return true;
  }
  void answer() override {
    if (counts_in_flight_) writes_in_flight_dec();
    if (ok && device && keeps_answer()) device->keep_answer(exchanged_);
    answered();
    send_waiting();
  }

 private:
  // A start between the work and the finish copies its record over the item's: the
  // record kept is the one the exchange sent or brought back.
  uint8_t call_and_hold(uint8_t address) {
    const uint8_t result = call(address, record);
    exchanged_ = record;
    return result;
  }

  void account_call(uint8_t ok_byte) {
    if (!uncounted) {
      account(ok_byte);
    } else if (ok_byte) {
      succeed(true, true);
    } else {
      fail(true);
    }
  }

  // The record that waited for the run that has just ended: it goes out next.
  void send_waiting() {
    if (!waiting_) return;
    record = *waiting_;
    waiting_.reset();
    changes_taken_ = waiting_changes_;
    if (submit_again() && counts_in_flight_) writes_in_flight_inc();
  }

  Record exchanged_{};
  std::optional<Record> waiting_;
  // The rows' changes (row_changes_so_far()) the record going out carries, and those the
  // waiting record carries.
  uint64_t changes_taken_ = 0, waiting_changes_ = 0;
  request_reach reach_;
  bool counts_in_flight_;
};

// Calls an export whose last argument is its ok byte; answers the ok byte.
template <class F, class... A>
uint8_t ok_of(F export_call, A... args) {
  uint8_t ok_byte = 0;
  export_call(args..., &ok_byte);
  return ok_byte;
}

// The exports' raw blocks, as types of their own so that each is kept apart.
template <int N, int Tag = 0>
struct raw_block {
  uint8_t bytes[N];
};

}  // namespace vz
