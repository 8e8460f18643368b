// The modem port connection manager: keeps the one port to the modem open, over UDP to
// the selected network modem or on a serial port, and tells the rest of the program
// about it. It decides how and when to open (a port named on the command line or chosen
// in a port menu, the UDP modem of the settings, the remembered port, the library's
// automatic search), retries every half second while the port is closed, follows the
// system's device-change notices, writes the connection text of the status bar and
// applies the choices of the port menus. The port itself belongs to the library; this
// unit only decides when to call it. Everything here runs on the GUI thread.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/state/stand_ins.h"
#include "tessaro.h"

namespace vz {

struct port_connection_state {
  bool udp_mode = false;                // the modem is reached over UDP
  std::string chosen_port_name;         // serial port chosen; empty = automatic search
  std::string command_line_port;        // the port named on the command line, as given
  int32_t device_change_countdown = 0;  // 100 ms ticks left before the device-change listeners run
  bool reconnect_guard = false;         // a reconnection attempt runs
  uint8_t reconnect_ticks = 0;          // eligible ticks since the last attempt
  bool refresh_waiting = false;         // a status refresh waits for a worker call's end
  bool choice_waiting = false;          // a port choice waits for a worker call's end
  std::function<void()> waiting_choice; // the last port choice made while a call ran
  bool unit_silent = false;             // the unit on the open port leaves its requests unanswered
  port_list_buffer ports_list{};        // the library's port list as last read
};
port_connection_state& port_connection();

// What the manager needs of the live data.
class port_live_data {
 public:
  // The library's stream reader of the main port runs; counted as a live link.
  virtual bool main_stream_active() = 0;

 protected:
  ~port_live_data() = default;
};

// Where the operator hears of a refusal (a port name that is no tty device).
class port_notices {
 public:
  virtual void notice(const std::string& text) = 0;

 protected:
  ~port_notices() = default;
};

class port_live_data_stand_in : public port_live_data, public stand_in {
 public:
  port_live_data_stand_in() : stand_in("port connection -> live data") {}
  bool main_stream_active() override { return false; }
};

// Until the wiring plugs the operator's view: the notice goes to standard error.
class port_notices_stand_in : public port_notices, public stand_in {
 public:
  port_notices_stand_in() : stand_in("port connection -> notices") {}
  void notice(const std::string& text) override;
};

// The manager's links: each its stand-in until the wiring plugs the part's own.
struct port_connection_links {
  port_live_data* live = &shared_stand_in<port_live_data_stand_in>();
  port_notices* notices = &shared_stand_in<port_notices_stand_in>();
  // Lets the application handle its pending events once (between two port-list reads);
  // the application's own when empty.
  std::function<void()> process_events;
};
port_connection_links& port_connection_link();

// Where the connection text goes: the main window shows it in its status bar.
std::function<void(const std::string&)>& connection_status_hook();
// The last text handed to the hook.
const std::string& connection_status_text();

using port_listener = std::function<void()>;
using port_health_fn = std::function<int32_t()>;

// The unit on the open port (the modem) and its own requests: it began leaving them
// unanswered, it answers again, or the silence ended with the port itself (lost, closed or
// another one chosen), which the port's own listeners tell.
enum class unit_silence { began, answers_again, port_gone };
using unit_silence_listener = std::function<void(unit_silence)>;
// How long the unit must have left its requests unanswered before it counts as silent: a
// few time-outs and the library's own reopening of the port fit in it, a silence the
// operator would notice does not.
constexpr uint32_t kUnitSilentMs = 3000;
void add_unit_silence_listener(unit_silence_listener fn);
// Whether the unit on the open port counts as silent now.
bool unit_on_port_silent();
// Five lists kept in registration order for the whole run.
void add_connection_status_listener(port_listener fn);  // a refresh found the port closed
void add_port_opened_listener(port_listener fn);        // an open attempt left the port open
// Asked in order while the port is open: 0 fine, 1 release the port, other values stop
// the asking and release nothing.
void add_port_health_check(port_health_fn fn);
void add_device_change_listener(port_listener fn);  // devices came or went
void add_port_change_listener(port_listener fn);    // before a reopen after a choice

// Unit start: clears the state, takes the port named on the command line (empty: none),
// registers the timer subscribers 11 "USB connection check" (100 ms) and 5 "USB refresh
// (low rate)" (1 s), empties the listener lists. A name that
// exists but is no tty device is refused: the notice tells, and the manager searches
// as if no name was given.
void port_connection_init(const std::string& command_line_port);
// Unit end: forgets the name and the listeners, stops the device watch and removes the
// library's callback.
void port_connection_finish();

// Start-up after dialogs were enabled: starts the device-change watch, switches to UDP
// when the settings keep the network modem, opens the port, shows the status and gives
// the library its connection-status callback.
void modem_link_start();

// One open attempt by the policy; the library's result. Refused while the 3D viewer has
// control or a busy predicate holds.
bool modem_port_open();
bool modem_via_udp();
// The open port's own name for texts (pts/3, ttyACM0); empty without a port.
std::string modem_port_name();
bool port_name_chosen();
struct handover_links;
// This copy's serial modem port, as the hand-over between two copies of the program asks
// for it, gives it to the other copy and takes it back.
void plug_copy_port_links(handover_links& links);
// Switches between UDP and serial and reopens; a serial-to-serial change keeps the port.
void set_modem_udp_mode(bool on);
// Rebuilds the connection text; while the port is closed also pushes the queue's
// clearing deadline 2 s ahead and runs the connection-lost listeners.
void refresh_connection_status();
// The library's connection-status callback: 1 announces a USB reset, anything else a
// finished search or open.
void on_library_connection_status(int32_t status);
// A device came or went: the device-change listeners run three 100 ms ticks after the
// last notice of a burst.
void device_change_notice();

// Timer subscriber bodies, and their registration (part of the unit start).
void usb_connection_check();  // 100 ms; also looks whether the unit on the port fell silent
void usb_refresh_low_rate();  // 1 s
void port_connection_subscribe_timers();
void reconnect_attempt();
void check_port_health();

// The implementations behind port_menu_choose and port_list_get.
void port_menu_apply(int32_t tag);
// A serial port becomes the choice (empty: automatic search), leaving UDP, and is opened;
// close_first closes the open port even when it is serial. While an exchange runs, the
// choice is made once it is over (as is a switch to or from UDP).
void port_choose_serial(const std::string& name, bool close_first = false);
bool port_list_for_menu(port_list_buffer& list, int32_t& com_number);

// How a port name reaches the library: a path (absolute, or starting with ./ or ../) is
// followed through its links, so that a stable link keeps naming a device whose node
// changes; a short name (ttyACM0, pts/3) goes as it is. Empty when the path leads
// nowhere now or to something that is no tty device.
std::string port_name_for_library(const std::string& name);
// Whether a port name may be taken: false when it names an existing file or device
// that is no tty device.
bool port_name_acceptable(const std::string& name);

}  // namespace vz
