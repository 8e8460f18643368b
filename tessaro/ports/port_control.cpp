#include "tessaro/ports/port_control.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <thread>

#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_discovery.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/transport/traffic_log.h"
#include "tessaro/transport/transaction.h"

namespace tessaro {

port_control_state& port_control_state::instance() {
  static port_control_state s;
  return s;
}

void port_control_state::reset() {
  ports_held = false;
  hold_close_pending = false;
  port_busy = false;
  connection_status_callback = nullptr;
  last_search_start = 0;
  last_found = 0;
  reconnect_deadline = 0;
}

namespace {

constexpr double days_from_seconds(double s) { return s / 86400.0; }

constexpr double kFoundQuietSeconds = 0.2;   // a try right after a found port does nothing
constexpr double kSearchStaleSeconds = 15;   // a search running this long no longer blocks
constexpr double kRestartSpacingSeconds = 8;  // per port, between two USB restarts
constexpr double kHoldReleaseRestartSeconds = 15;
constexpr double kStreamQuietSeconds = 5;    // reconnect waits this long after streaming
constexpr int kCloseSettleMs = 100;

void sleep_ms(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

void traffic(const std::string& line) { traffic_log::instance().write_cond(line); }

// The host hears about searches and restarts, but not while one request runs on
// another port.
void notify_connection(int32_t status) {
  if (single_exchange_pending()) return;
  if (auto cb = port_control().connection_status_callback.load()) cb(status);
}

enum class text_kind { friendly, bus };

struct search_pattern {
  const char* text;
  device_class cls;
  text_kind kind;
  bool virtual_port;
};

// The modem's port, in the order the automatic search tries them.
const search_pattern kModemPatterns[] = {
    {"STM32 Virtual ComP", device_class::usb_serial, text_kind::bus, false},
    {"STMicro", device_class::usb_serial, text_kind::friendly, false},
    {"Virtual Ser", device_class::other_serial, text_kind::friendly, true},
};

struct search_result {
  bool found = false;
  uint32_t number = 0;
  tserial_port_item* item = nullptr;
};

// Opens the port's device node; refuses anything that is not a tty.
bool open_handle(tserial_port_item* item) {
  const int e = item->open_device();
  struct stat st {};
  if (e == ENOTTY && ::stat(item->device_path.c_str(), &st) == 0)
    traffic("Port open refused: " + item->device_path + " is not a tty device");
  return e == 0;
}

// Switches the USB device behind a port off and on again, when the system lets us.
bool restart_usb_device(const port_device& dev) {
  if (!usb_authorized_writable(dev)) {
    traffic("USB restart skipped: " + dev.tty + " (no writable authorized switch)");
    return false;
  }
  auto before = [] { notify_connection(1); };
  (void)set_usb_device_enabled(dev, false, before);
  sleep_ms(port_discovery_roots().usb_restart_wait_ms);
  return set_usb_device_enabled(dev, true, before);
}

// Looks through the present devices of one class for the first whose text matches and
// opens its port, restarting the USB device once when the port will not open.
template <typename Match>
search_result search_and_open(device_class cls, Match&& matches, bool virtual_port) {
  search_result r;
  if (port_control().ports_held) return r;
  auto& reg = port_registry();
  for (int pass = 0; pass < 2; ++pass) {
    r = {};
    auto devices = enumerate_port_devices(cls);
    if (!devices) return r;
    const port_device* dev = nullptr;
    for (const auto& d : *devices) {
      if (!matches(d)) continue;
      dev = &d;
      r.found = true;
      r.number = serial_port_number(d.tty);
      reg.main_port = nullptr;  // the found port becomes current and main
      r.item = reg.find_or_add_serial_port(d.tty);
      break;
    }
    if (!r.found) break;
    if (r.item->handle_valid()) {
      r.item->close();
      sleep_ms(kCloseSettleMs);
    }
    r.item->device_path = port_device_path(dev->tty);
    if (open_handle(r.item)) break;
    r.item->close();
    const double now = now_days();
    if (r.item->restart_hold_until.load() > now) break;
    r.item->restart_hold_until = now + days_from_seconds(kRestartSpacingSeconds);
    if (!restart_usb_device(*dev) || pass == 1) break;
  }
  if (r.item) r.item->virtual_port = virtual_port ? 1 : 0;
  notify_connection(0);
  return r;
}

bool configure_opened(tserial_port_item* item, uint32_t number) {
  item->port_number = number;
  item->was_opened = 0;
  item->is_open = item->handle_valid() ? 1 : 0;
  if (!item->is_open) return false;
  item->apply_timeout_profile(kProfileStandard);
  item->was_opened = 1;
  return true;
}

// Sets a flag for the length of a scope.
class busy_scope {
 public:
  busy_scope() { port_control().port_busy = true; }
  ~busy_scope() { port_control().port_busy = false; }
};

}  // namespace

bool single_exchange_pending() { return port_registry().saved_port.load() != nullptr; }

void end_single_exchange() {
  // A port chosen for good meanwhile (kv_select_port, under the same lock) has become the
  // saved one; the hand-back must not fall between its reading and its writing.
  std::lock_guard<std::recursive_mutex> g(transaction_lock());
  auto& reg = port_registry();
  if (tcomm_port_item* saved = reg.saved_port.exchange(nullptr)) {
    reg.current_port = saved;
    reg.main_port = saved;
  }
}

tcomm_port_item* status_port() {
  auto& reg = port_registry();
  tcomm_port_item* current = reg.current_port.load();
  if (!current) return nullptr;
  tcomm_port_item* saved = reg.saved_port.load();
  return saved ? saved : current;
}

uint8_t port_open_try() {
  traffic("Port open try...");
  auto& pc = port_control();
  auto& reg = port_registry();
  const double now = now_days();
  if (now - pc.last_found.load() < days_from_seconds(kFoundQuietSeconds)) return 0;
  const double started = pc.last_search_start.load();
  if (pc.port_busy && (started <= 0 || now - started < days_from_seconds(kSearchStaleSeconds))) return 0;

  tcomm_port_item* main = reg.main_port.load();
  if (main && main->is_serial()) {
    const std::string name = static_cast<tserial_port_item*>(main)->port_name;
    if (port_open_by_name(name)) {
      pc.last_found = now_days();
      return 1;
    }
  }

  std::lock_guard<std::recursive_mutex> g(transaction_lock());
  pc.last_search_start = now_days();
  busy_scope busy;
  search_result r;
  for (const auto& p : kModemPatterns) {
    const std::string pattern = p.text;
    r = search_and_open(
        p.cls,
        [&](const port_device& d) {
          return (p.kind == text_kind::bus ? d.bus_text : d.friendly_text).find(pattern) != std::string::npos;
        },
        p.virtual_port);
    if (r.found) break;
  }
  pc.last_found = now_days();
  if (!r.item) return 0;
  r.item->opened_by_name.clear();
  if (!configure_opened(r.item, r.number)) return 0;
  traffic("Port opened: " + r.item->port_name);
  return 1;
}

uint8_t port_open_by_name(const std::string& given) {
  auto& pc = port_control();
  if (pc.port_busy) return 0;
  const std::string name = short_port_name(given);
  const std::string path = name.empty() ? std::string() : port_device_path(name);
  struct stat st {};
  if (name.empty() || (::stat(path.c_str(), &st) == 0 && !is_tty_device_path(path))) {
    traffic("Port open refused: " + given + " is not a tty device");
    return 0;
  }
  // The known ports change under the lock (a port list made on another thread forgets the
  // ports that went): the item found here must not be freed before it is used.
  std::lock_guard<std::recursive_mutex> g(transaction_lock());
  auto& reg = port_registry();
  tserial_port_item* item = reg.find_or_add_serial_port(name);
  item->opened_by_name = name;
  busy_scope busy;
  if (item->handle_valid()) {
    item->close();
    sleep_ms(kCloseSettleMs);
  }
  search_result r = search_and_open(
      device_class::usb_serial, [&](const port_device& d) { return text_names_port(d.friendly_text, name); },
      false);
  if (!r.found) {
    // Pseudo-terminals and ports of other drivers are not among the USB devices; they
    // open directly, without the USB restart.
    if (pc.ports_held) return 0;
    reg.main_port = nullptr;
    r.item = reg.find_or_add_serial_port(name);
    r.number = serial_port_number(name);
    r.item->virtual_port = 0;
    r.item->device_path = path;
    if (!open_handle(r.item)) {
      r.item->close();
      return 0;
    }
  }
  return configure_opened(r.item, r.number) ? 1 : 0;
}

uint8_t reconnect_main_port() {
  auto& pc = port_control();
  tcomm_port_item* main = port_registry().main_port.load();
  if (!main) return 0;
  const double now = now_days();
  if (pc.default_stream_active && pc.default_stream_active())
    pc.reconnect_deadline = now + days_from_seconds(kStreamQuietSeconds);
  const double deadline = pc.reconnect_deadline.load();
  if (deadline != 0 && deadline > now) return 0;
  pc.reconnect_deadline = 0;
  if (!main->is_serial()) return 0;
  const std::string by_name = static_cast<tserial_port_item*>(main)->opened_by_name;
  // The reopening is the library's answer to a silent unit, not a new port: how long the
  // unit has left its requests unanswered goes on counting unless it answered meanwhile.
  const int64_t silent_since = main->unanswered_since_ns.load();
  const uint32_t answers = main->answers_seen.load();
  const uint8_t opened = by_name.empty() ? port_open_try() : port_open_by_name(by_name);
  if (silent_since != 0 && main->answers_seen.load() == answers) {
    int64_t none = 0;
    main->unanswered_since_ns.compare_exchange_strong(none, silent_since);
  }
  return opened;
}

void sync_stream_channels_locked(size_t name_length_limit) {
  auto& pc = port_control();
  if (!pc.sync_stream_channels) return;
  auto& reg = port_registry();
  tcomm_port_item* main = reg.main_port.load();
  std::vector<std::string> names;
  for (const auto& p : reg.serial_ports)
    if (p.get() != main) names.push_back(p->port_name.substr(0, name_length_limit));
  pc.sync_stream_channels(names);
}

void install_port_hooks() {
  auto& hooks = transaction_hooks::instance();
  hooks.single_exchange_pending = [] { return single_exchange_pending(); };
  hooks.reconnect_main_port = [] { (void)reconnect_main_port(); };
  hooks.apply_pending_hold = [] {
    auto& pc = port_control();
    // Asked twice by every exchange: a plain look answers the usual case, nothing pending.
    if (!pc.hold_close_pending.load() || !pc.hold_close_pending.exchange(false) || !pc.ports_held) return;
    for (const auto& p : port_registry().serial_ports) {
      p->discard_outgoing();
      p->close();
    }
  };
}

}  // namespace tessaro

using tessaro::port_control;
using tessaro::port_registry;
using tessaro::status_port;

extern "C" {

uint8_t robot_port_open_try(void) { return tessaro::port_open_try(); }

uint8_t robot_port_open_by_name(const char* name) {
  return name ? tessaro::port_open_by_name(name) : 0;
}

void robot_port_close(void) {
  tessaro::tcomm_port_item* p = port_registry().current_port.load();
  if (!p) return;
  tessaro::traffic_log::instance().write_cond("robot_port_close");
  std::lock_guard<std::recursive_mutex> g(tessaro::transaction_lock());
  p->close();
}

void robot_port_close_if_usb(uint8_t address) {
  if (address != 255) return;
  tessaro::tcomm_port_item* p = port_registry().current_port.load();
  if (!p) return;
  if (p->version_known.exchange(0)) p->status_changed = 1;
  std::lock_guard<std::recursive_mutex> g(tessaro::transaction_lock());
  p->close();
}

uint8_t robot_port_opened(void) {
  tessaro::tcomm_port_item* p = port_registry().current_port.load();
  if (!p) return 0;
  // A line that hung up (the device went away: a USB unplug, the far end of a
  // pseudo-terminal closed) counts as lost now, not only at its next exchange: the look
  // at the input queue closes a port whose line reports a hang-up or an error. The look
  // takes the port as an operation does, and an exchange that met it would fail at once;
  // so it is made only while no exchange holds the lock (one under way finds a lost line
  // itself), and the caller never waits for it.
  if (p->is_open && p->is_serial()) {
    std::unique_lock<std::recursive_mutex> g(tessaro::transaction_lock(), std::try_to_lock);
    if (g.owns_lock()) (void)p->bytes_available();
  }
  return p->is_open.load();
}

uint8_t get_modem_status_changed(void) {
  tessaro::tcomm_port_item* p = port_registry().current_port.load();
  return p ? p->status_changed.load() : 0;
}

uint8_t set_modem_status_changed(uint8_t flag) {
  if (tessaro::tcomm_port_item* p = port_registry().current_port.load()) p->status_changed = flag;
  return flag;
}

uint8_t get_port_was_opened(void) {
  tessaro::tcomm_port_item* p = status_port();
  return p ? p->was_opened.load() : 0;
}

uint8_t get_modem_version_available(void) {
  tessaro::tcomm_port_item* p = status_port();
  return p ? p->version_known.load() : 0;
}

int32_t get_modem_comport_num(void) {
  tessaro::tcomm_port_item* p = status_port();
  return p ? int32_t(p->port_number) : 1;
}

uint8_t get_modem_port_name(char* name, uint32_t size) {
  if (!name || size == 0) return 0;
  name[0] = 0;
  tessaro::tcomm_port_item* p = status_port();
  if (!p) return 0;
  const std::string text = p->display_name();
  const size_t n = std::min<size_t>(text.size(), size - 1);
  std::memcpy(name, text.data(), n);
  name[n] = 0;
  return 1;
}

uint32_t robot_port_unanswered_ms(void) {
  tessaro::tcomm_port_item* p = status_port();
  if (!p || !p->is_open) return 0;
  const int64_t since = p->unanswered_since_ns.load();
  if (since == 0) return 0;
  const int64_t now =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count();
  const int64_t ms = (now - since) / 1000000;
  return ms <= 0 ? 0 : uint32_t(std::min<int64_t>(ms, UINT32_MAX));
}

void modem_version_success(void) {
  tessaro::tcomm_port_item* p = port_registry().current_port.load();
  if (p && p->version_known.exchange(1) == 0) p->status_changed = 1;
}

void set_connection_status_callback(tessaro_connection_status_callback callback) {
  port_control().connection_status_callback = callback;
}

const char* get_modem_com_id(void) { return ""; }
uint8_t GetResetPort(void) { return 0; }
uint8_t GetRobotPortOpenTry_RobotsListFlag(void) { return 1; }
uint8_t SetRobotPortOpenTry_RobotsListFlag(uint8_t flag) { return flag; }

int32_t kv_ports_open_count(void) {
  int32_t n = 0;
  for (const auto& p : port_registry().serial_ports)
    if (p->handle_valid()) ++n;
  return n;
}

int32_t kv_ports_hold(int32_t flag) {
  auto& reg = port_registry();
  auto& pc = port_control();
  {
    std::unique_lock<std::recursive_mutex> g(tessaro::transaction_lock(), std::try_to_lock);
    if (!g.owns_lock()) {
      // An exchange has the ports: the hold takes effect now (no new search or open), the
      // ports close as soon as that exchange ends. A release waits for the lock as before,
      // since it only sets times.
      if (flag) {
        pc.ports_held = true;
        pc.hold_close_pending = true;
        return kv_ports_open_count();
      }
      g.lock();
    }
    pc.hold_close_pending = false;
    if (flag) {
      port_control().ports_held = true;
      for (const auto& p : reg.serial_ports) {
        p->discard_outgoing();
        p->close();
      }
    } else {
      port_control().ports_held = false;
      // A unit that was just handed back gets time to settle before any USB restart.
      const double until = tessaro::now_days() + tessaro::days_from_seconds(tessaro::kHoldReleaseRestartSeconds);
      for (const auto& p : reg.serial_ports) p->restart_hold_until = until;
    }
  }
  return kv_ports_open_count();
}

}  // extern "C"
