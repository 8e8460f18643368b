// The road every device request takes: a class's start fills the request and submits
// it; submit completes it, fails it or queues it; a dispatch step launches it, which
// posts its work to the GUI thread; the work makes one library call and does the
// success or failure accounting (which feeds the device's link health); a later
// dispatch step runs the finish, which hands the answer to the device record.
//
// A request class is a small subclass of trobot_async_any_modbus_item: it holds its
// request record, implements run() with one library call, and answer() with the
// hand-over to the device record. A class whose call may leave the GUI thread
// implements prepare() instead: it reads on the GUI thread whatever device or list state
// the call needs, and hands over a call that touches only the item's own request data;
// the accounting runs back on the GUI thread once the call has ended (see
// base/queue/exchange_worker.h), and only then is the item done.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "base/queue/async_queue.h"
#include "base/queue/exchange_worker.h"
#include "tessaro.h"

namespace vz {

class trobot_vodudoduz_parameters;
struct routed_list_follow_up;

// What a request class is, where the framework treats classes differently.
struct request_traits {
  bool version_read = false;        // goes first for device 0; passes the demonstration mark
  bool sleep_or_wake = false;       // reaches inactive and sleeping devices; stamps nothing
  bool routed_params = false;       // a routed-device parameter read or write: reaches sleeping devices
  bool routed_ext_write = false;    // also reaches inactive devices
  bool state_read = false;          // runs while the embedded computer is missing
  bool firmware_update = false;     // the same; keeps the current port
  bool ranges_adjust_read = false;  // success stamps no good exchange
  bool ranges_adjust_write = false; // success keeps the back-off
  bool own_port_on_ext_usb = false; // an EXT-USB unit serves it through its own port
};

// One run's posted work. A run that was finished, replaced by a later run, or whose
// item went away no longer counts, and its posted work does nothing.
struct async_run {
  bool current = true;
};

class trobot_async_any_item : public tasync_item {
 public:
  explicit trobot_async_any_item(bool priority_option) : priority(priority_option), at_front(priority_option) {}
  ~trobot_async_any_item() override;

  // The queue's start callback: takes the link and posts the work to the GUI thread.
  virtual void launch();
  // The queue's completion callback: releases the run and the link.
  virtual void finish();
  virtual void work();
  // Puts the item into the queue; false when it is queued already or the queue
  // belongs to a long job. run_now runs one dispatch step at once.
  virtual bool enqueue(bool run_now);

  virtual const request_traits& traits() const;
  // The class's name as journal lines show it.
  virtual std::string class_name() const;

  // Waits for (or withdraws) the library call the item handed over.
  void settle_exchange() override;

  std::shared_ptr<async_run> worker;
  // The call handed over by the current run, and whether its GUI-thread part is still
  // to come (the queue stays busy until it has run).
  std::shared_ptr<exchange_ticket> exchange;
  bool exchange_pending = false;
  bool priority;
  bool at_front;
  uint32_t address = 0;
};

class trobot_async_any_modbus_item : public trobot_async_any_item {
 public:
  trobot_async_any_modbus_item(trobot_vodudoduz_parameters* device_record, bool priority_option);

  // Decides what becomes of the request: true only when it was queued. A request that
  // cannot run is completed or failed here, silently, and its finish does not run.
  bool submit();
  // The usual start: an item that waits in the queue is moved up (prompt run);
  // otherwise it is submitted. True when the item is queued afterwards.
  bool start_or_prompt();
  // From answer(): leaves the queue and submits once more, so that a class can send a
  // further request (the next of several payloads) right after this one.
  bool submit_again();

  void succeed(bool uncounted, bool stamp);
  void fail(bool uncounted);

  void work() final;
  void finish() final;

  int32_t failures = 6;  // consecutive failed runs, up to 6; 0 after a success
  bool ok = false;
  trobot_vodudoduz_parameters* device;
  double last_success;

 protected:
  // The class's exchange on the GUI thread: one library call, then exactly one of
  // succeed or fail.
  virtual void run() {}
  // The off-thread form of run(): call is the library exchange, made off the GUI thread
  // and touching only the item's own request data; then is its accounting (exactly one
  // of succeed or fail), back on the GUI thread.
  struct exchange_job {
    std::function<void()> call;
    std::function<void()> then;
  };
  // Fills the job and answers true to run it that way; false runs run() instead. Runs
  // on the GUI thread, where it reads whatever state the call needs.
  virtual bool prepare(exchange_job& job) { return false; }
  // The class's answer handling, before the run is released. Sees ok false when the
  // run overran its time-out without an answer.
  virtual void answer() {}

  // The usual run: one call with the device's request address while the device is
  // present and awake, then counted and stamped accounting on its ok byte.
  void exchange_when_awake(const std::function<uint8_t(uint8_t address)>& call);
  // The off-thread form of exchange_when_awake: false (run() accounts the failure, with
  // no exchange) when the device is not present and awake.
  bool exchange_when_awake(exchange_job& job, std::function<uint8_t(uint8_t address)> call);
  // Makes the modem's routed devices list read (when `read`) part of the job's call,
  // right after it on the same thread; the list lands in `into` on the GUI thread before
  // the job's accounting. An empty call or accounting stands for none.
  static void follow_with_routed_read(exchange_job& job, routed_list_follow_up& into, bool read = true);
  // Accounting on an ok byte: counted and stamped success, else a counted failure.
  void account(uint8_t ok_byte);

 private:
  // The unit's own port, when the class reaches it through that port; empty otherwise.
  std::string own_port_for_exchange() const;
  void hand_over(exchange_job job);
};

// ---- Item operations ----
void prompt_run(trobot_async_any_item& item);
bool prompt_run_if_queued(trobot_async_any_item& item);
// Sets the item's address to the device's radio address; true when the device is
// active and not sleeping.
bool present_and_awake(trobot_async_any_modbus_item& item);
std::string device_port_name(const trobot_vodudoduz_parameters* device);
std::string device_port_text(const trobot_vodudoduz_parameters* device);
std::string item_port_name(const trobot_async_any_modbus_item& item);
// Sends the next request only through the named port (its first 16 characters); the
// library goes back to the current port after it. Nothing for an empty name.
void select_port_single_exchange(const std::string& port);
double seconds_since_success(const trobot_async_any_modbus_item& item);

// ---- Program-wide counters of the requests ----
struct request_counters {
  int32_t writes_in_flight = 0;   // block writes started and not yet completed
  int32_t redirect_leaks = 0;     // unspent one-request port selections dropped at a launch
  int32_t reader_pause_overruns = 0;
  int32_t firmware_job_device = -1;
  double last_ranges_read = 0;
};
request_counters& requests_state();
void writes_in_flight_inc();
void writes_in_flight_dec();
bool writes_in_flight_any();
bool firmware_write_running();

// Appends "hh:nn:ss <text>" to _def_trace.txt beside the program; never fails.
void def_trace(const std::string& text);

// ---- Exchange options shared by the request classes ----
bool device0_is_modem();
bool any_channel_capable_device();
uint8_t ranges_option();
uint8_t coordinates_options();
// Reads of the unit on the current port (address 255); each answers its ok byte. The
// forms without options read them from the device list (GUI thread only).
uint8_t read_coordinates_pack(devices_coordinates_pack& record);
uint8_t read_coordinates_pack(devices_coordinates_pack& record, uint8_t options);
uint8_t read_last_ranges(last_ultrasound_ranges& record);
uint8_t read_last_ranges(last_ultrasound_ranges& record, uint8_t option);
// No exchange while the library's interface version does not match the program's.
uint8_t read_routed_list(routed_devices_list2& list);

// A read of the modem's routed devices list that rides along with another exchange;
// the list read is applied to the device list in the item's finish.
struct routed_list_follow_up {
  routed_devices_list2 list{};
  uint8_t ok = 0;

  void clear() { ok = 0; }
  void read() { ok = read_routed_list(list); }
  // The device list's verdict on the list, when it was read.
  void apply() const;
};

}  // namespace vz
