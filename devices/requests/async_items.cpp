#include "devices/requests/async_items.h"

#include <cmath>
#include <exception>
#include <typeinfo>

#include "base/queue/async_queue_db.h"
#include "base/queue/running_work.h"
#include "base/settings/global_params.h"
#include "base/state/busy_predicates.h"
#include "base/state/global_state.h"
#include "base/state/gui_activity.h"
#include "base/util/mono_clock.h"
#include "base/util/program_folder.h"
#include "base/util/stamped_line.h"
#include "base/util/type_name.h"
#include "devices/blocks/main_modem_guard.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "tessaro.h"

namespace vz {

namespace {

// Repeated diagnostics are told at their 1st, 10th, 100th, 1000th and 10000th time.
bool is_milestone(int32_t count) {
  return count == 1 || count == 10 || count == 100 || count == 1000 || count == 10000;
}

// A stream reader that does not acknowledge its pause within this time is stuck.
constexpr int kReaderPauseOverrunMs = 450;

// Pauses the port's stream reader for an exchange; answers how long the reader took to
// acknowledge, in ms. Safe off the GUI thread: it tells nothing itself.
long pause_reader_for_exchange(const std::string& port) {
  const double t = mono_now();
  device_links().port->pause_stream_reader(port, 5.0f);
  return std::lround((mono_now() - t) * 1000.0);
}

void tell_reader_pause(const std::string& port, const std::string& class_name, long elapsed) {
  if (elapsed < kReaderPauseOverrunMs) return;
  const int32_t count = ++requests_state().reader_pause_overruns;
  if (!is_milestone(count)) return;
  journal("READER " + port + ": stream reader did NOT acknowledge the pause within " + std::to_string(elapsed) +
          " ms (bounded wait, tessaro 59) - exchange " + class_name +
          " proceeds; the reader thread of this port is dead or stuck (count=" + std::to_string(count) + ")");
}

// The link (the queue's busy mark) is given back only by the run that took it last. A
// run's finish comes after its accounting, and the queue may start the next item in
// between: were the finish to free the link then, the item after would start too, its
// call would wait behind the one already handed to the worker (calls pile up there
// during a silence) and a GUI-thread request could run while they wait.
const trobot_async_any_item*& link_holder() {
  static const trobot_async_any_item* holder = nullptr;
  return holder;
}

void take_link(const trobot_async_any_item* item) {
  link_holder() = item;
  get_async_queue()->busy = true;
}

void give_back_link(const trobot_async_any_item* item) {
  if (link_holder() != item) return;
  link_holder() = nullptr;
  get_async_queue()->busy = false;
}

}  // namespace

void select_port_single_exchange(const std::string& port) {
  if (port.empty()) return;
  std::array<uint8_t, 16> name{};
  for (size_t i = 0; i < port.size() && i < name.size(); ++i) name[i] = uint8_t(port[i]);
  device_links().port->select_port_single_exchange(name);
}

// ---- trobot_async_any_item ----

trobot_async_any_item::~trobot_async_any_item() {
  if (worker) worker->current = false;
  settle_exchange();
  // The GUI-thread part of its call will do nothing now, so it cannot free the link.
  if (exchange_pending) give_back_link(this);
  if (link_holder() == this) link_holder() = nullptr;
}

void trobot_async_any_item::settle_exchange() {
  if (exchange) exchange->settle();
}

const request_traits& trobot_async_any_item::traits() const {
  static const request_traits plain;
  return plain;
}

std::string trobot_async_any_item::class_name() const { return short_type_name(typeid(*this)); }

namespace {

// The request writes to the device or commands it (a read does neither): the classes say
// it in their names, the writes, the commands and the sleep or reset.
bool changes_device(const trobot_async_any_item& item) {
  const std::string name = item.class_name();
  return name.find("write") != std::string::npos || name.find("force_") != std::string::npos;
}

}  // namespace

bool trobot_async_any_item::enqueue(bool run_now) {
  if (queued) return false;
  at_front = address != 0 ? priority : (priority || traits().version_read);
  tasync_queue* q = get_async_queue();
  if (q->exclusive) return false;
  q->add(this, [this] { launch(); }, [this] { finish(); }, at_front);
  if (run_now) q->dispatch();
  static bool on_empty_set = false;
  if (!on_empty_set) {
    on_empty_set = true;
    q->set_on_empty([] { requests_state().writes_in_flight = 0; });
  }
  return true;
}

void trobot_async_any_item::launch() {
  port_link& port = *device_links().port;
  if (gparams().redirect_leak_guard && port.single_exchange_pending() && port.single_exchange_cancel()) {
    const int32_t count = ++requests_state().redirect_leaks;
    if (is_milestone(count)) {
      journal("REDIRECT LEAK dropped before " + class_name() +
              " (an armed one-request port redirect was left unspent by the previous item; count=" +
              std::to_string(count) + ")");
    }
  }
  take_link(this);
  // A run that the queue gave up on may still have its work posted: it stops counting.
  if (worker) worker->current = false;
  worker = std::make_shared<async_run>();
  exchange_pending = false;
  async_work_poster()([this, run = worker] {
    if (!run->current) return;
    // While the program closes the work is not run; the queue releases busy itself.
    if (app_closing()) return;
    thread_ran = true;
    synchronised = true;
    gui_activity_scope activity(typeid(*this).name());
    try {
      work();
    } catch (const std::exception& e) {
      async_queue_log_exception("work", type_name(typeid(e)).c_str(), e.what());
    } catch (...) {
      async_queue_log_exception("work", "unknown", "");
    }
    // A call handed over keeps the link until its GUI-thread part has run.
    if (!exchange_pending) give_back_link(this);
  });
}

void trobot_async_any_item::work() { work_entered = true; }

void trobot_async_any_item::finish() {
  if (worker) {
    worker->current = false;
    worker.reset();
  }
  give_back_link(this);
}

void prompt_run(trobot_async_any_item& item) {
  item.priority = true;
  get_async_queue()->remove(&item);
  item.enqueue(true);
}

bool prompt_run_if_queued(trobot_async_any_item& item) {
  if (!item.is_queued()) return false;
  if (!item.started) prompt_run(item);
  return true;
}

// ---- trobot_async_any_modbus_item ----

trobot_async_any_modbus_item::trobot_async_any_modbus_item(trobot_vodudoduz_parameters* device_record,
                                                           bool priority_option)
    : trobot_async_any_item(priority_option), device(device_record), last_success(mono_now()) {}

bool trobot_async_any_modbus_item::submit() {
  const request_traits& t = traits();
  address = 255;
  if (device_links().port->main_stream_active()) {
    succeed(false, true);
    return false;
  }
  if (!device) return enqueue(false);
  if (device->owner && device->owner->device0()->demo_mark && !t.version_read) return false;
  address = uint32_t(device->radio_address);
  if (busy_any()) {
    succeed(false, true);
    return false;
  }
  if (!device->active && address != 0 && !t.sleep_or_wake && !t.routed_ext_write) {
    fail(false);
    return false;
  }
  if (device->sleeping && !t.sleep_or_wake && !t.routed_params) {
    fail(false);
    return false;
  }
  if ((device->type_code == 46 || device->type_code == 54) && device->embedded_absent && !t.version_read &&
      !t.state_read && !t.firmware_update) {
    succeed(false, false);
    return false;
  }
  if ((device->type_code == 255 || device->type_code == 127) && device->active) {
    succeed(false, true);
    return false;
  }
  return enqueue(false);
}

bool trobot_async_any_modbus_item::start_or_prompt() {
  if (is_queued()) {
    prompt_run_if_queued(*this);
    return true;
  }
  return submit();
}

bool trobot_async_any_modbus_item::submit_again() {
  get_async_queue()->remove(this);
  return submit();
}

void trobot_async_any_modbus_item::succeed(bool uncounted, bool stamp) {
  ok = true;
  failures = 0;
  if (!device) return;
  const request_traits& t = traits();
  if (!uncounted && !t.sleep_or_wake && !t.ranges_adjust_read && stamp) device->record_good_exchange();
  if (device->radio_address == 0 || (!uncounted && !t.ranges_adjust_write)) device->reset_backoff();
  if (stamp) last_success = mono_now();
}

void trobot_async_any_modbus_item::fail(bool uncounted) {
  const device_link_set& links = device_links();
  // Requests refused by a down UDP link say nothing about the device.
  if (links.port->udp_link_down_refused()) return;
  if (failures <= 5) ++failures;
  if (!device) return;
  if (!uncounted) device->count_failed_exchange();
  if (!device->owner) return;
  if (device->is_device0()) {
    links.live->log_empty_record();
  } else if (links.port->port_opened()) {
    // A failed exchange with any device re-checks the modem.
    links.device_list->restart_modem_version_read();
  }
}

std::string trobot_async_any_modbus_item::own_port_for_exchange() const {
  const request_traits& t = traits();
  const auto* rhr = dynamic_cast<const trobot_vodudoduz_parameters_ext_rhr*>(device);
  const bool own_port = (is_ext_usb_unit(device) && t.own_port_on_ext_usb) || (rhr && rhr->main_unit);
  return own_port ? device_port_name(device) : std::string{};
}

namespace {
struct mark_done {
  tasync_item* item;
  ~mark_done() { item->done = true; }
};
}  // namespace

void trobot_async_any_modbus_item::work() {
  trobot_async_any_item::work();
  // A call of an earlier run (one the queue let go of) ends before this run touches
  // the item's data.
  if (exchange) {
    exchange->settle();
    exchange.reset();
  }
  ok = false;
  // However the work ends (an exception included) the item is done, unless its call
  // was handed over: then the call's GUI-thread part marks it.
  struct done_unless_handed_over {
    trobot_async_any_modbus_item* item;
    ~done_unless_handed_over() {
      if (!item->exchange_pending) item->done = true;
    }
  } guard{this};
  // Another modem than the one the operator chose answers on the port: nothing is written
  // to it, or through it to its network, until the operator takes it.
  if (foreign_unit_on_main_port() && changes_device(*this) && own_port_for_exchange().empty() &&
      write_refused_for_foreign_unit(class_name()))
    return;  // not ok: the class's answer takes it as not written; the link is not to blame
  exchange_job job;
  if (prepare(job)) {
    hand_over(std::move(job));
    return;
  }
  if (const std::string port = own_port_for_exchange(); !port.empty()) {
    tell_reader_pause(port, class_name(), pause_reader_for_exchange(port));
    if (!traits().firmware_update) select_port_single_exchange(port);
  }
  const running_work running(this);
  run();
}

// The call and the port it needs go to the exchange runner together, so that the
// one-request port choice is spent by this call and no other.
void trobot_async_any_modbus_item::hand_over(exchange_job job) {
  if (!worker) worker = std::make_shared<async_run>();
  const std::string port = own_port_for_exchange();
  const bool select = !port.empty() && !traits().firmware_update;
  auto paused_ms = std::make_shared<long>(-1);
  exchange_pending = true;
  // A call that throws where it runs at once never reaches its GUI-thread part.
  struct pending_if_handed_over {
    trobot_async_any_modbus_item* item;
    bool handed = false;
    ~pending_if_handed_over() {
      if (!handed) item->exchange_pending = false;
    }
  } handing{this};
  exchange = run_exchange(
      [port, select, paused_ms, call = std::move(job.call)] {
        if (!port.empty()) {
          *paused_ms = pause_reader_for_exchange(port);
          if (select) select_port_single_exchange(port);
        }
        if (call) call();  // a run with nothing to send has only its accounting
      },
      [this, run = worker, port, paused_ms, then = std::move(job.then)] {
        // The item is gone, or the queue let go of this run: nothing is accounted.
        if (!run->current || app_closing()) return;
        exchange_pending = false;
        {
          mark_done guard{this};
          gui_activity_scope activity(typeid(*this).name());
          try {
            if (*paused_ms >= 0) tell_reader_pause(port, class_name(), *paused_ms);
            then();
          } catch (const std::exception& e) {
            async_queue_log_exception("work", type_name(typeid(e)).c_str(), e.what());
          } catch (...) {
            async_queue_log_exception("work", "unknown", "");
          }
        }
        give_back_link(this);
      },
      true);  // the item is done once its accounting has run
  handing.handed = true;
}

void trobot_async_any_modbus_item::finish() {
  if (!done) ok = false;  // the run overran its time-out without an answer
  answer();
  trobot_async_any_item::finish();
}

void trobot_async_any_modbus_item::account(uint8_t ok_byte) {
  if (ok_byte) {
    succeed(false, true);
  } else {
    fail(false);
  }
}

void trobot_async_any_modbus_item::exchange_when_awake(const std::function<uint8_t(uint8_t)>& call) {
  uint8_t ok_byte = 0;
  if (device && present_and_awake(*this)) ok_byte = call(device->request_address());
  account(ok_byte);
}

bool trobot_async_any_modbus_item::exchange_when_awake(exchange_job& job, std::function<uint8_t(uint8_t)> call) {
  if (!device || !present_and_awake(*this)) return false;
  auto ok_byte = std::make_shared<uint8_t>(0);
  job.call = [ok_byte, address = device->request_address(), call = std::move(call)] { *ok_byte = call(address); };
  job.then = [this, ok_byte] { account(*ok_byte); };
  return true;
}

void trobot_async_any_modbus_item::follow_with_routed_read(exchange_job& job, routed_list_follow_up& into,
                                                            bool read) {
  into.clear();
  auto list = std::make_shared<routed_list_follow_up>();
  job.call = [call = std::move(job.call), list, read] {
    if (call) call();
    if (read) list->read();
  };
  job.then = [then = std::move(job.then), list, &into] {
    into = *list;
    if (then) then();
  };
}

// ---- Item operations ----

bool present_and_awake(trobot_async_any_modbus_item& item) {
  if (!item.device) return false;
  item.address = uint32_t(item.device->radio_address);
  return item.device->is_awake();
}

std::string device_port_name(const trobot_vodudoduz_parameters* device) {
  if (const auto* usb = dynamic_cast<const trobot_vodudoduz_parameters_ext_usb*>(device)) return usb->port_name;
  if (const auto* rhr = dynamic_cast<const trobot_vodudoduz_parameters_ext_rhr*>(device))
    return rhr->main_unit ? rhr->main_unit->port_name : std::string{};
  return {};
}

// The main port is named by its own name as the library gives it.
std::string device_port_text(const trobot_vodudoduz_parameters* device) {
  std::string name = device_port_name(device);
  if (!name.empty()) return name;
  char bound[256];
  get_modem_port_name(bound, sizeof bound);
  return std::string(*bound ? bound : "none") + " (the bound port)";
}

std::string item_port_name(const trobot_async_any_modbus_item& item) { return device_port_name(item.device); }

double seconds_since_success(const trobot_async_any_modbus_item& item) { return mono_now() - item.last_success; }

// ---- Program-wide counters ----

request_counters& requests_state() {
  static request_counters counters;
  return counters;
}

void writes_in_flight_inc() { ++requests_state().writes_in_flight; }

void writes_in_flight_dec() {
  if (requests_state().writes_in_flight > 0) --requests_state().writes_in_flight;
}

bool writes_in_flight_any() { return requests_state().writes_in_flight != 0; }

bool firmware_write_running() { return requests_state().firmware_job_device >= 0; }

void def_trace(const std::string& text) {
  append_stamped_line(program_file("_def_trace.txt"), "%H:%M:%S", " " + text);
}

// ---- Exchange options ----

bool device0_is_modem() {
  trobots_list* list = robots_list();
  return list && device_type_is_modem(list->device0()->type_code);
}

bool any_channel_capable_device() {
  trobots_list* list = robots_list();
  return list && list->any_channel_capable_device();
}

uint8_t ranges_option() { return any_channel_capable_device() ? 1 : 0; }

uint8_t coordinates_options() {
  uint8_t options = 4;
  if (trobots_list* list = robots_list(); list && list->device0()->firmware_version_short() >= 614) options += 2;
  if (any_channel_capable_device()) options += 1;
  return options;
}

uint8_t read_coordinates_pack(devices_coordinates_pack& record, uint8_t options) {
  uint8_t ok_byte = 0;
  mb_read_devices_coordinates_pack_ext(255, options, &record, &ok_byte);
  return ok_byte;
}

uint8_t read_coordinates_pack(devices_coordinates_pack& record) {
  return read_coordinates_pack(record, coordinates_options());
}

uint8_t read_last_ranges(last_ultrasound_ranges& record, uint8_t option) {
  uint8_t ok_byte = 0;
  mb_read_last_ultrasound_ranges(255, option, &record, &ok_byte);
  return ok_byte;
}

uint8_t read_last_ranges(last_ultrasound_ranges& record) { return read_last_ranges(record, ranges_option()); }

uint8_t read_routed_list(routed_devices_list2& list) {
  if (tessaro_api_mismatch()) return 0;
  uint8_t ok_byte = 0;
  mb_read_routed_devices_list2(255, &list, &ok_byte);
  return ok_byte;
}

void routed_list_follow_up::apply() const {
  if (!ok) return;
  if (trobots_list* devices = robots_list()) devices->modem_verdict(list);
}

}  // namespace vz
