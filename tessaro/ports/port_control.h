// Opening, choosing and holding the serial ports: the automatic search for the modem,
// opening by name, the single-exchange switch, the hold of all ports and the reconnect
// that the transaction asks for after repeated failures.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tessaro.h"
#include "tessaro/ports/port_item.h"

namespace tessaro {

using connection_status_fn = tessaro_connection_status_callback;

// Library-wide port flags, times and hooks (one copy).
struct port_control_state {
  std::atomic<bool> ports_held{false};
  // A hold asked for while an exchange had the ports: they close when it ends, so the
  // caller (the window, at its close) never waits out a device's silence.
  std::atomic<bool> hold_close_pending{false};
  std::atomic<bool> port_busy{false};  // an automatic, by-name or UDP open is running
  std::atomic<connection_status_fn> connection_status_callback{nullptr};
  std::atomic<double> last_search_start{0};  // days; 0 = never
  std::atomic<double> last_found{0};
  std::atomic<double> reconnect_deadline{0};

  // Set by the stream reader: whether the default stream channel is active now (a
  // reconnect is held back while the modem streams).
  std::function<bool()> default_stream_active;
  // Set by the stream reader: makes its named channels exactly the given ports (the
  // known serial ports other than the main port). Runs under transaction_lock.
  std::function<void(const std::vector<std::string>& names)> sync_stream_channels;

  // Clears flags and times (library start-up, tests); the hooks stay.
  void reset();
  static port_control_state& instance();
};
inline port_control_state& port_control() { return port_control_state::instance(); }

// Wires the transaction's port hooks to this module (library start-up).
void install_port_hooks();

// Every request export calls this after its tries: a port chosen for one exchange
// hands back to the port that was current before.
void end_single_exchange();
bool single_exchange_pending();

// Reopens the main port after repeated failures unless the modem streams.
uint8_t reconnect_main_port();

// Opening, as the exports do it (kept callable from inside the library).
uint8_t port_open_try();
uint8_t port_open_by_name(const std::string& name);

// Makes the stream channels follow the known serial ports other than the main port.
void sync_stream_channels_locked(size_t name_length_limit);

// The port whose flags the status queries report: the saved port while a single
// exchange is pending, else the current port; null when there is no current port.
tcomm_port_item* status_port();

}  // namespace tessaro
