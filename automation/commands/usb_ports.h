// The workstation's USB serial ports as the command file sees them: the port list, the
// bound port, the units on ports of their own; the supervisor that brings the program back
// to the main modem's port, and the USB hold that catches a board in its bootloader.
// GUI thread only.
//
// A probe of a silent port takes one exchange time-out. The probes' library calls go
// through the exchange worker, so the window goes on meanwhile; every probe pass (the hold,
// the auto-prefer probe, "usbscan") stops at the first port that did not answer and goes on
// from the port after it at a later tick, so one pass never spends more than one time-out,
// however many silent ports are plugged in, and no pass starts while another is in flight.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vz {

class command_dispatcher;

// One named entry of the library's port list.
struct usb_port_entry {
  int index = 0;
  int state = 0;  // 1 the current (bound) port, 0 another known port
  std::string name;
};
// The named entries in list order; none when the library could not give the list.
std::optional<std::vector<usb_port_entry>> usb_port_entries();
// The bound port's own short name (ttyACM0, pts/3); empty without one. Linux names carry
// no COM number, so ports are told apart by name throughout.
std::string bound_port_name();
bool is_bound_port(const usb_port_entry& entry);

// The first active port unit on that port: its name and version as the status report
// gives them; empty when none.
std::string port_in_use_text(const std::string& port);
bool port_used_by_device(const std::string& port);

// Set by "usbconnect" when the operator switched ports; the auto-prefer supervisor then
// leaves the binding alone until the operator's port is the main modem.
bool& port_bound_by_operator();

// One check of the auto-prefer supervisor (first supervisor of the tick).
void main_modem_auto_prefer_supervisor();
// One pass of the USB hold (ninth supervisor of the tick), then the next step of a
// running "usbscan".
void usb_hold_supervisor();
// The hold's stay condition: a bootloader found by a probe is left waiting.
bool usb_hold_stay();

// "usbscan", "usbconnect", "usbhold" and both supervisors.
void add_usb_port_commands(command_dispatcher& d);

// Forgets the supervisors' and the hold's state, the operator latch and a running scan
// (tests).
void usb_ports_reset();

}  // namespace vz
