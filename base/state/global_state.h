// Program-wide state flags that every part may read without depending on the main window.
// Setters run on the GUI thread; other threads (request workers) only read, and a stale
// read there delays their reaction by one pass at most.
#pragma once

#include <cstdint>
#include <functional>

namespace vz {

bool app_running();               // start-up finished and the message loop runs
void set_app_running(bool b);
bool app_closing();               // the main window began closing: timer callbacks stop
void set_app_closing(bool b);
bool dialogs_enabled();           // modal message dialogs may be shown
void set_dialogs_enabled(bool b);
bool app_is_foreground();         // a window of this program is active
void set_app_is_foreground(bool b);

// 0 user, 1 advanced, 2 admin. Storing the value applies nothing: the interface-mode
// switch re-applies menus and windows.
int32_t get_interface_mode();
void set_interface_mode_value(int32_t m);

// The library's interface version as the program found it at start-up (-1 when the query
// failed) and whether it differs from the version this program was written against.
constexpr int32_t kExpectedTessaroApi = 67;
int32_t tessaro_api_version();
bool tessaro_api_mismatch();

// Asks the library for its interface version: fills values[0..3], returns false on failure.
using api_version_query = std::function<bool(int32_t values[4])>;
void check_tessaro_api(const api_version_query& query);

// Puts every flag to its start value and runs the version check. The foreground flag
// comes from the window system, which the widgets shell samples.
void global_state_init(const api_version_query& query);

}  // namespace vz
