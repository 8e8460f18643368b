// The start of the device model in the program: the one device list with its records,
// and what the model does when the connection manager reports the main port open.
#pragma once

#include <cstdint>

namespace vz {

class trobots_list;

// Makes the program's device list (once; it stays until exit). Device 0, the unit on the
// main port, is reached as the unit on the port (address 255) and counts as active.
trobots_list& device_model_start();

// The main port was opened: device 0's version and identity read goes into the queue.
// Nothing while no device list exists.
void device_model_port_opened();

// The connection manager's health check of the open port (asked every 100 ms while the
// unit's version is unknown, and every second): device 0's version is read again, so a
// modem that did not answer at the opening is asked until it does; not while the map
// window captures the stream. Answers 0: the port stays open.
int32_t device_model_modem_watchdog();

}  // namespace vz
