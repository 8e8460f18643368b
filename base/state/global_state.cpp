/*
 * Holds the program-wide flags as separate atomics, so a read needs no lock. Setters only store
 * and trigger nothing. The version and its mismatch flag have no setter: only the check writes
 * them, and global_state_init runs it last.
 */
#include "base/state/global_state.h"

#include <atomic>

#include "base/timers/action_timers.h"

namespace vz {

namespace {
std::atomic<bool> g_running{false};
std::atomic<bool> g_closing{false};
std::atomic<bool> g_dialogs{false};
std::atomic<bool> g_foreground{false};
std::atomic<int32_t> g_mode{1};
std::atomic<int32_t> g_api_version{-1};
// Counts as a mismatch until a check clears it.
std::atomic<bool> g_api_mismatch{true};
}  // namespace

bool app_running() { return g_running; }
void set_app_running(bool b) { g_running = b; }
bool app_closing() { return g_closing; }
void set_app_closing(bool b) { g_closing = b; }
bool dialogs_enabled() { return g_dialogs; }
void set_dialogs_enabled(bool b) { g_dialogs = b; }
bool app_is_foreground() { return g_foreground; }
void set_app_is_foreground(bool b) { g_foreground = b; }
int32_t get_interface_mode() { return g_mode; }
void set_interface_mode_value(int32_t m) { g_mode = m; }
int32_t tessaro_api_version() { return g_api_version; }
bool tessaro_api_mismatch() { return g_api_mismatch; }

void check_tessaro_api(const api_version_query& query) {
  int32_t values[4] = {0, 0, 0, 0};
  // An empty query counts as a failed one: -1 differs from 67, so the mismatch flag is set; 67 in
  // values[0] clears it.
  const int32_t version = (query && query(values)) ? values[0] : -1;
  g_api_version = version;
  g_api_mismatch = version != kExpectedTessaroApi;
}

void global_state_init(const api_version_query& query) {
  set_app_running(false);
  set_app_closing(false);
  set_dialogs_enabled(false);
  set_app_is_foreground(false);
  set_interface_mode_value(1);
  check_tessaro_api(query);
}

}  // namespace vz
