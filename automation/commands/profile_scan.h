// The profile scan: the modem is sent one temporary radio profile of the search list per
// dwell, until the wanted device answers; each profile lasts only until the modem reverts to
// its saved one by itself (at most 12 s after the last it received), so nothing is saved and
// the modem is never left off its own profile. With the hold option the found device's cell
// is kept (the step re-sent every 6 s) for at most 600 s. GUI thread.
#pragma once

#include <string>
#include <vector>

namespace vz {

class command_dispatcher;

// The radio search window's list and its sending of one step. Plugged by the wiring; the
// stand-in the link starts with has no window.
class profile_scan_window {
 public:
  virtual ~profile_scan_window() = default;
  virtual bool exists() = 0;
  // The window is closed when it is shown (its own search stops).
  virtual void close_if_shown() = 0;
  // The search list read again: one entry per usable line, in file order.
  virtual std::vector<std::string> load_search_list() = 0;
  // Entry `index` goes to the modem as a temporary profile for the target; answers the name
  // the scratch profile takes.
  virtual std::string send_scan_step(int index, int target) = 0;
};
profile_scan_window*& profile_scan_window_link();

struct scan_options {
  int target = 0;
  int dwell_ms = 4000;
  bool repeat = false;
  std::string filter;
  bool hold = false;
};

bool rfscan_running();
bool rfscan_held();
int rfscan_target();
// Starts a scan over the list just loaded, after the command's checks (the radio hunt's
// passes start here too).
void rfscan_start(const scan_options& o, const std::vector<std::string>& list);
void rfscan_end(const std::string& text);
bool rfscan_device_answered(int address);
void rfscan_supervisor();
// Forgets a running scan (tests).
void rfscan_reset();

// "rfscan" and "rfscanstop", and the supervisor in its slot.
void add_profile_scan_commands(command_dispatcher& d);

}  // namespace vz
