#include "automation/command_file/command_file_unit.h"

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <stop_token>
#include <thread>

#include "automation/command_file/command_dispatcher.h"
#include "automation/command_file/command_files.h"
#include "automation/command_file/identity_gate.h"
#include "automation/crash/crash_log.h"
#include "automation/journal/events_journal.h"
#include "base/state/global_state.h"
#include "base/timers/action_timers.h"
#include "base/util/radio_change_log.h"
#include "base/util/replace_file.h"
#include "base/util/stop_wait.h"
#include "devices/blocks/main_modem_guard.h"

namespace vz {

namespace {

constexpr int kProbeTimer = 1;
constexpr int kTickSubscriber = 44;
constexpr auto kProbePeriod = std::chrono::milliseconds(250);

std::atomic<bool> g_seen{false};
std::stop_source g_probe_stop;
std::atomic<bool> g_probe_finished{true};
std::thread g_probe;

std::function<void()> g_watchdog;
std::array<std::function<void()>, size_t(supervisor_slot::count)> g_supervisors;
std::function<bool()> g_main_window_exists;
std::function<std::string()> g_view_report;
std::chrono::steady_clock::time_point g_boot_start{};
bool g_boot_started = false;
bool g_boot_note_written = false;

// The file taken last, kept while it is still on disk: one that could not be deleted is not
// run again, and a refused one is answered once, not every tick.
file_identity g_taken;
bool g_taken_set = false;

void probe_loop(std::stop_token stop) {
  pthread_setname_np(pthread_self(), "tcmd_probe");
  const std::string path = command_file_path();
  // The pause ends at once when the program closes, so the thread sleeps the whole period.
  do {
    struct stat st {};
    g_seen = ::lstat(path.c_str(), &st) == 0;
  } while (!wait_for_stop(stop, kProbePeriod));
  g_probe_finished = true;
}

void boot_note() {
  try {
    const auto now = std::chrono::steady_clock::now();
    if (!g_boot_started) {
      g_boot_started = true;
      g_boot_start = now;
    }
    if (g_boot_note_written || now - g_boot_start <= std::chrono::seconds(3)) return;
    if (!g_main_window_exists || !g_main_window_exists()) return;
    g_boot_note_written = true;
    events_journal_write("VIEW MENU (boot): " + (g_view_report ? g_view_report() : std::string()));
  } catch (...) {
  }
}

void run_supervisors() {
  // One guard for the whole sequence: an exception ends this tick's remaining supervisors.
  try {
    for (const auto& step : g_supervisors)
      if (step) step();
  } catch (...) {
  }
}

// The radio-change actor is "API" while a command runs, also when its handler raises.
struct command_scope {
  command_scope() {
    try {
      radio_change_log_set_actor("API");
    } catch (...) {
    }
  }
  ~command_scope() {
    try {
      radio_change_log_set_actor("");
    } catch (...) {
    }
  }
};

void run_command(const std::string& raw) {
  const std::string cmd = lower_ascii(raw);
  const std::string word = command_word(cmd);
  command_scope scope;
  const std::string problem = command_line_problem(raw);
  if (!problem.empty()) {
    write_command_result("ERROR " + word + ": " + problem + " - nothing done");
    return;
  }
  if (identity_gate_applies(cmd) && !check_main_modem_changed()) {
    const std::string unit = bound_unit_identity_text();
    write_command_result("ERROR identity: the bound unit is not the confirmed MAIN modem (" + unit +
                         ") - the command \"" + cmd +
                         "\" is refused (identity gate); run \"status\" / \"usbscan\", then \"usbconnect <COMn>\" "
                         "of the modem");
    events_journal_write("IDENTITY GATE: refused \"" + cmd + "\" - bound unit: " + unit);
    return;
  }
  if (!command_handlers().dispatch(cmd, raw)) write_command_result(unknown_command_answer(cmd));
}

void take_command() {
  if (!g_seen) return;
  const std::string path = command_file_path();
  const command_file_read file = read_command_line(path);
  if (file.kind == command_file_read::absent) {
    g_seen = false;
    g_taken_set = false;
    return;
  }
  // Read again next tick: held by its writer, or its line not finished yet.
  if (file.kind == command_file_read::unreadable || file.kind == command_file_read::unfinished) return;
  if (g_taken_set && file.identity == g_taken) return;   // already run or refused
  if (file.kind == command_file_read::refused) {
    g_taken = file.identity;
    g_taken_set = true;
    write_command_result("ERROR command file: " + file.reason);
    events_journal_write("COMMAND FILE: " + file.reason);
    return;
  }
  if (file.line.empty()) return;  // left in place, read again next tick
  // The name goes at once; the file is freed on the flushing thread, off the GUI thread.
  if (remove_file_behind(path) != 0) {
    g_taken = file.identity;
    g_taken_set = true;
    events_journal_write("COMMAND FILE: cannot delete " + path + " - its command runs once");
  } else {
    g_taken_set = false;
  }
  g_seen = false;
  run_command(file.line);
}

void tick_callback() { command_file_tick(); }

}  // namespace

void set_supervisor(supervisor_slot slot, std::function<void()> step) {
  g_supervisors[size_t(slot)] = std::move(step);
}
void set_flash_watchdog(std::function<void()> step) { g_watchdog = std::move(step); }
void set_boot_note_source(std::function<bool()> main_window_exists, std::function<std::string()> view_report) {
  g_main_window_exists = std::move(main_window_exists);
  g_view_report = std::move(view_report);
}

bool command_file_seen() { return g_seen; }

void command_file_tick() {
  if (!app_running() || app_closing()) return;
  if (g_watchdog) g_watchdog();
  boot_note();
  run_supervisors();
  take_command();
}

void command_probe_start() {
  if (g_probe.joinable()) return;
  g_probe_stop = std::stop_source();
  g_probe_finished = false;
  g_probe = std::thread(probe_loop, g_probe_stop.get_token());
}

void command_probe_stop() {
  if (!g_probe.joinable()) return;
  g_probe_stop.request_stop();
  // At most 3 s; a probe that does not finish is left to the process's end.
  for (int waited = 0; waited < 3000 && !g_probe_finished; waited += 10)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  if (g_probe_finished)
    g_probe.join();
  else
    g_probe.detach();
}

void command_file_unit_init() {
  command_probe_start();
  action_timers().subscribe(kProbeTimer, &tick_callback, kTickSubscriber, timer_subscriber_name(kTickSubscriber));
  install_crash_hook();
}

void command_file_unit_finish() {
  command_probe_stop();
  events_journal_finish();
}

}  // namespace vz
