#include "app/shell/port_connection.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <memory>
#include <vector>

#include "app/shell/control_handover.h"
#include "app/shell/device_change_watch.h"
#include "app/shell/port_menu_hooks.h"
#include "base/queue/async_queue_db.h"
#include "base/settings/global_params.h"
#include "base/settings/settings_writer.h"
#include "base/queue/exchange_worker.h"
#include "base/state/busy_predicates.h"
#include "base/state/global_state.h"
#include "base/state/ports_left.h"
#include "base/strings/string_table.h"
#include "base/util/scoped_flag.h"
#include "wire/tty_names.h"

namespace vz {

namespace {

constexpr int32_t kDeviceChangeTicks = 3;
constexpr uint8_t kReconnectEveryTicks = 5;
constexpr int32_t kQueuePassesPerTick = 7;
constexpr float kQueueClearSeconds = 2;
constexpr uint16_t kUdpAnswerTimeoutMs = 700;

struct listener_lists {
  std::vector<port_listener> connection_lost;
  std::vector<port_listener> port_opened;
  std::vector<port_health_fn> health;
  std::vector<port_listener> device_change;
  std::vector<port_listener> port_change;
  std::vector<unit_silence_listener> silence;
};

listener_lists& lists() {
  static listener_lists l;
  return l;
}

std::string& status_text() {
  static std::string text;
  return text;
}

std::unique_ptr<device_change_watch>& device_watch() {
  static std::unique_ptr<device_change_watch> w;
  return w;
}

// By index: a listener may register another one while the list runs.
void run_listeners(const std::vector<port_listener>& list) {
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]) list[i]();
}

void publish_status(const std::string& text) {
  status_text() = text;
  if (const auto& hook = connection_status_hook()) hook(text);
}

void notify(const std::string& text) { port_connection_link().notices->notice(text); }

bool is_path_form(const std::string& name) {
  return name.rfind('/', 0) == 0 || name.rfind("./", 0) == 0 || name.rfind("../", 0) == 0;
}

std::string trimmed_spaces(const std::string& text) {
  const size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// " <name> <address>:<port>" of the selected network modem.
std::string udp_modem_text() {
  const global_params& p = gparams();
  std::string name;
  if (p.udp_modem_sel >= 0 && p.udp_modem_sel < p.udp_modems_count && p.udp_modem_sel < kUdpModemsMax)
    name = p.udp_modems[size_t(p.udp_modem_sel)].name;
  return name + " " + p.udp_modem_ip + ":" + std::to_string(p.udp_modem_port);
}

bool open_by_name(const std::string& name) {
  const std::string target = port_name_for_library(name);
  // A port this copy left (for another modem, or to another copy of the program) opens
  // again only once it is taken back: reopened by its name on the next attempt, it would be
  // snatched back from the copy it was given to.
  if (target.empty() || port_was_left(target.rfind("/dev/", 0) == 0 ? target.substr(5) : target)) return false;
  return robot_port_open_by_name(target.c_str()) != 0;
}

// The library calls this from within its port-opening calls, also from the middle of
// its own reopening of the port after a run of unanswered exchanges, when the port is
// closed for a moment only. The status is therefore looked at once the library's call is
// over, on the GUI thread: taken at once, that moment would count as a lost port and
// every device would be dropped (their pending writes with them) and read anew.
void library_status_callback(int32_t status) {
  QCoreApplication* app = QCoreApplication::instance();
  if (app) {
    QMetaObject::invokeMethod(
        app, [status] { on_library_connection_status(status); }, Qt::QueuedConnection);
    return;
  }
  on_library_connection_status(status);
}

// The silence of the unit on the port: it begins once the library has seen the unit leave
// its requests unanswered for long enough (a look at a counter, taken at every 100 ms check
// even while an exchange runs); it ends when the port is looked at between calls and either
// the unit answered since or the port is gone.
void tell_unit_silence(unit_silence change) {
  port_connection_state& s = port_connection();
  const bool silent = change == unit_silence::began;
  if (s.unit_silent == silent) return;
  s.unit_silent = silent;
  const auto& list = lists().silence;
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i]) list[i](change);
}

void look_for_unit_silence() {
  if (!port_connection().unit_silent && robot_port_unanswered_ms() >= kUnitSilentMs)
    tell_unit_silence(unit_silence::began);
}

void reset_state(const std::string& name) {
  port_connection_state& s = port_connection();
  s = port_connection_state{};
  s.chosen_port_name = name;
  lists() = listener_lists{};
  status_text().clear();
}

}  // namespace

port_connection_state& port_connection() {
  static port_connection_state s;
  return s;
}

void port_notices_stand_in::notice(const std::string& text) { std::fprintf(stderr, "vodudoduz: %s\n", text.c_str()); }

port_connection_links& port_connection_link() {
  static port_connection_links l;
  return l;
}

std::function<void(const std::string&)>& connection_status_hook() {
  static std::function<void(const std::string&)> hook;
  return hook;
}

const std::string& connection_status_text() { return status_text(); }

void add_connection_status_listener(port_listener fn) { lists().connection_lost.push_back(std::move(fn)); }
void add_port_opened_listener(port_listener fn) { lists().port_opened.push_back(std::move(fn)); }
void add_port_health_check(port_health_fn fn) { lists().health.push_back(std::move(fn)); }
void add_device_change_listener(port_listener fn) { lists().device_change.push_back(std::move(fn)); }
void add_port_change_listener(port_listener fn) { lists().port_change.push_back(std::move(fn)); }
void add_unit_silence_listener(unit_silence_listener fn) { lists().silence.push_back(std::move(fn)); }
bool unit_on_port_silent() { return port_connection().unit_silent; }

std::string port_name_for_library(const std::string& name) {
  if (!is_path_form(name)) return name;
  char resolved[PATH_MAX];
  if (!::realpath(name.c_str(), resolved)) return {};
  return tessaro::is_tty_device_path(resolved) ? std::string(resolved) : std::string();
}

namespace {

// The name the library gives a port in its list and texts (pts/3, ttyACM0) for a name as
// the operator gives it: a path, a link to follow, or that short name itself.
std::string short_port_name(const std::string& name) {
  const std::string target = port_name_for_library(name);
  return target.rfind("/dev/", 0) == 0 ? target.substr(5) : target;
}

}  // namespace

bool port_name_acceptable(const std::string& name) {
  if (name.empty()) return true;
  const std::string path = is_path_form(name) ? name : "/dev/" + name;
  struct stat st {};
  // A port that is not there yet may come; one that is there must be a tty.
  if (::stat(path.c_str(), &st) != 0) return true;
  return tessaro::is_tty_device_path(path);
}

void port_connection_init(const std::string& command_line_port) {
  std::string name = command_line_port;
  if (!port_name_acceptable(name)) {
    notify("Port " + name + " is not a tty device: not opened");
    name.clear();
  }
  reset_state(name);
  port_connection().command_line_port = name;
  port_connection_subscribe_timers();
}

void port_connection_finish() {
  set_connection_status_callback(nullptr);
  device_watch().reset();
  reset_state({});
}

void modem_link_start() {
  if (!device_watch()) device_watch() = std::make_unique<device_change_watch>([] { device_change_notice(); });
  device_watch()->start();
  const global_params& p = gparams();
  if (p.udp_modem_keep && !p.udp_modem_ip.empty()) port_connection().udp_mode = true;
  modem_port_open();
  refresh_connection_status();
  set_connection_status_callback(&library_status_callback);
}

bool modem_port_open() {
  if (control_with_3d_program() || busy_any()) return false;
  const port_connection_state& s = port_connection();
  const global_params& p = gparams();
  bool ok = false;
  if (s.udp_mode) {
    if (!p.udp_modem_ip.empty())
      ok = robot_port_open_udp(p.udp_modem_ip.c_str(), uint16_t(p.udp_modem_port), kUdpAnswerTimeoutMs) != 0;
  } else if (!s.chosen_port_name.empty()) {
    ok = open_by_name(s.chosen_port_name);
  } else {
    const std::string hint = trimmed_spaces(p.main_modem_port_hint);
    if (p.startup_prefer_known_modem && !hint.empty()) ok = open_by_name(hint);
    if (!ok) ok = robot_port_open_try() != 0;
  }
  if (robot_port_opened()) run_listeners(lists().port_opened);
  return ok;
}

bool modem_via_udp() { return port_connection().udp_mode; }

std::string modem_port_name() {
  char name[256];
  get_modem_port_name(name, sizeof name);
  return name;
}

bool port_name_chosen() { return !port_connection().chosen_port_name.empty(); }

namespace {

void run_waiting_port_choice() {
  port_connection_state& s = port_connection();
  if (defer_while_exchanging(s.choice_waiting, [] { run_waiting_port_choice(); })) return;
  std::function<void()> choice = std::move(s.waiting_choice);
  s.waiting_choice = nullptr;
  if (choice) choice();
}

void when_port_free(std::function<void()> choice) {
  // Closing or opening the port takes the library's lock, which an exchange on the worker
  // holds until its answer or its time-out (seconds, with a silent device): a choice made
  // meanwhile is made once that exchange is over, the last one made holding, so the window
  // that asked never waits for it.
  port_connection().waiting_choice = std::move(choice);
  run_waiting_port_choice();
}

}  // namespace

void plug_copy_port_links(handover_links& links) {
  links.modem_port = [] {
    return port_connection().udp_mode || !robot_port_opened() ? std::string() : modem_port_name();
  };
  links.chosen_port = [] {
    const std::string& chosen = port_connection().chosen_port_name;
    if (chosen.empty()) return std::string();
    // A port that is gone (its device unplugged) keeps its name: asked for by an empty
    // name, the other copy would give up whatever modem it has.
    const std::string shown = short_port_name(chosen);
    if (!shown.empty()) return shown;
    return chosen.rfind("/dev/", 0) == 0 ? chosen.substr(5) : chosen;
  };
  links.release_port = [](const std::string& port) {
    when_port_free([port] {
      if (port_connection().udp_mode || !robot_port_opened() || modem_port_name() != port) return;
      robot_port_close();
      note_port_left(port);
      tell_unit_silence(unit_silence::port_gone);
      refresh_connection_status();
    });
  };
  links.take_port_back = [](const std::string& port) { take_port_back(port); };
}

void set_modem_udp_mode(bool on) {
  when_port_free([on] {
    port_connection_state& s = port_connection();
    if (on || s.udp_mode) robot_port_close();
    s.udp_mode = on;
    tell_unit_silence(unit_silence::port_gone);
    run_listeners(lists().port_change);
    modem_port_open();
    refresh_connection_status();
  });
}

void refresh_connection_status() {
  if (app_closing()) return;
  port_connection_state& s = port_connection();
  // A call on the exchange worker may be inside the library's own reopening of the port
  // (as the library callback above may be), when the port is closed for a moment only:
  // the port is looked at once that call is over, or the moment would count as a lost
  // port and every device would be dropped, the operator's waiting edits with them.
  if (defer_while_exchanging(s.refresh_waiting, [] { refresh_connection_status(); })) return;
  std::string text;
  if (robot_port_opened()) {
    if (s.unit_silent && robot_port_unanswered_ms() < kUnitSilentMs) tell_unit_silence(unit_silence::answers_again);
    async_queue_cancel_clear();
    text = ml_string(s_con_linked);
    if (s.udp_mode)
      text += "UDP " + udp_modem_text();
    else
      text += modem_port_name();
    if (!get_modem_version_available() && !port_connection_link().live->main_stream_active())
      text += ml_string(s_con_not_connected);
    publish_status(text);
    return;
  }
  tell_unit_silence(unit_silence::port_gone);
  text = ml_string(s_con_nolink);
  const std::string control = control_status_text();
  if (!control.empty()) text = control;
  if (s.udp_mode)
    text += ": UDP " + udp_modem_text();
  else if (!s.chosen_port_name.empty())
    text += ": " + s.chosen_port_name;
  // The first refresh that finds the port closed sets the deadline and later ones leave
  // it: were each of them to move it on, the 1 s refresh would keep it 2 s ahead for as
  // long as the port stays away, and requests for the lost port would never be dropped.
  if (!async_queue_clear_pending()) async_queue_clear_after(kQueueClearSeconds);
  run_listeners(lists().connection_lost);
  publish_status(text);
}

void on_library_connection_status(int32_t status) {
  if (!app_running() || app_closing()) return;
  if (status == 1)
    publish_status("reset port");
  else
    refresh_connection_status();
}

void device_change_notice() {
  if (app_closing()) return;
  port_connection().device_change_countdown = kDeviceChangeTicks;
}

void usb_connection_check() {
  look_for_unit_silence();
  reconnect_attempt();
  if (!get_modem_version_available()) check_port_health();
  int32_t& countdown = port_connection().device_change_countdown;
  if (countdown > 0 && --countdown == 0) run_listeners(lists().device_change);
  if (!fw_job_busy_any()) async_queue_run_passes(kQueuePassesPerTick);
}

void usb_refresh_low_rate() {
  check_port_health();
  refresh_connection_status();
}

void reconnect_attempt() {
  port_connection_state& s = port_connection();
  // A port closed by the library inside a running call is the library's to reopen.
  if (s.reconnect_guard || busy_any() || exchange_call_running()) return;
  scoped_flag guard(s.reconnect_guard);  // cleared however the attempt ends
  if (++s.reconnect_ticks < kReconnectEveryTicks) return;
  s.reconnect_ticks = 0;
  if (!robot_port_opened() && modem_port_open() && robot_port_opened()) refresh_connection_status();
}

void check_port_health() {
  // Looked at between calls: inside one the port may be closed for a moment only (the
  // status-changed mark stays for the next look).
  if (exchange_call_running()) return;
  if (get_modem_status_changed()) {
    set_modem_status_changed(0);
    refresh_connection_status();
  }
  if (!robot_port_opened() || fw_job_busy_any()) return;
  const auto& checks = lists().health;
  for (size_t i = 0; i < checks.size(); ++i) {
    const int32_t answer = checks[i] ? checks[i]() : 0;
    if (answer == 0) continue;
    // The library forgets the unit's version and closes the port; the next
    // reconnection attempt opens it afresh.
    if (answer == 1) robot_port_close_if_usb(255);
    break;
  }
}

void port_menu_apply(int32_t tag) {
  port_connection_state& s = port_connection();
  if (tag >= kPortTagUdpFirst && tag <= kPortTagUdpLast) {
    gparams().select_udp_modem(tag - kPortTagUdpFirst);
    // The choice holds for this run even when the file cannot be written.
    write_settings_file();
    set_modem_udp_mode(true);
    return;
  }
  std::string name = s.chosen_port_name;
  if (tag == kPortTagAutoSearch) {
    name.clear();
  } else if (tag >= 0 && tag <= kPortTagLastSerial) {
    const char* field = s.ports_list.entries[tag].name;
    name.assign(field, strnlen(field, sizeof(s.ports_list.entries[tag].name)));
  }
  port_choose_serial(name);
}

void port_choose_serial(const std::string& name, bool close_first) {
  when_port_free([name, close_first] {
    port_connection_state& s = port_connection();
    // The serial port left for another named one is closed, and the program opens it
    // by itself no more: left open, or opened again as a unit on a port of its own, it
    // would stay on beside the chosen modem.
    const std::string chosen = name.empty() ? std::string() : short_port_name(name);
    const std::string left = !s.udp_mode && robot_port_opened() ? modem_port_name() : std::string();
    const bool leaves_open_port = !chosen.empty() && !left.empty() && chosen != left;
    if (s.udp_mode || close_first || leaves_open_port) robot_port_close();
    if (leaves_open_port) note_port_left(left);
    take_port_back(chosen);
    s.udp_mode = false;
    s.chosen_port_name = name;
    tell_unit_silence(unit_silence::port_gone);
    run_listeners(lists().port_change);
    modem_port_open();
    kv_get_ports_list(&s.ports_list);
    if (close_first) refresh_connection_status();
  });
}

bool port_list_for_menu(port_list_buffer& list, int32_t& com_number) {
  com_number = -1;
  port_connection_state& s = port_connection();
  // The library makes the list under its transaction lock, which an exchange on the worker
  // holds until its answer or its time-out: while one runs, a menu opened now shows the list
  // made last instead of holding the window that long.
  if (exchange_call_running() && s.ports_list.entries[0].state != 0xFF && s.ports_list.entries[0].name[0]) {
    list = s.ports_list;
    if (robot_port_opened()) com_number = get_modem_comport_num();
    return true;
  }
  kv_get_ports_list(&s.ports_list);
  if (const auto& fn = port_connection_link().process_events)
    fn();
  else if (QCoreApplication::instance())
    QCoreApplication::processEvents();
  if (!kv_get_ports_list(&s.ports_list)) return false;
  list = s.ports_list;
  if (robot_port_opened()) com_number = get_modem_comport_num();
  return true;
}

}  // namespace vz
