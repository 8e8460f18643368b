// Finding the devices' serial ports on Linux: a walk over sysfs that gives each tty the
// texts the port search looks for, the USB device behind it (for a restart through its
// `authorized` switch), and the mapping from port names to device paths and numbers.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "wire/tty_names.h"

namespace tessaro {

// Where the walk looks. Tests point both roots at a temporary tree (in process, or for a
// whole program run through TESSARO_SYSFS_ROOT and TESSARO_DEV_ROOT) and shorten the pause
// of a USB restart.
struct discovery_roots {
  std::string sysfs = "/sys";
  std::string dev = "/dev";
  uint32_t usb_restart_wait_ms = 2000;  // between switching a device off and on again
};
discovery_roots& port_discovery_roots();

// The two classes a search enumerates: ttys of USB devices, and ttys whose device is
// not on USB (platform or virtual serial drivers).
enum class device_class { usb_serial, other_serial };

struct port_device {
  std::string tty;             // short port name, e.g. ttyACM0
  std::string friendly_text;   // "<manufacturer> <product> (<tty>)"
  std::string bus_text;        // "<product>: <friendly text>"
  std::string usb_device_dir;  // sysfs folder of the USB device; empty when not on USB
};

// The present ttys of the class in a stable order (natural order of their names);
// nullopt when the tty class of sysfs cannot be read.
std::optional<std::vector<port_device>> enumerate_port_devices(device_class cls);
// How often the tty class folder was read (process-wide): the enumeration reads it again
// only when a tty may have come or gone.
uint64_t tty_class_listings();

// The name rules of wire/tty_names.h under the device folder of the walk: what a host
// passes to opening by name as a short name, and the device node of a short name.
std::string short_port_name(const std::string& name);
std::string port_device_path(const std::string& short_name);

// Switches a USB device off (0) or on (1) through its sysfs `authorized` attribute.
// Returns false without touching anything when the attribute is missing or not
// writable; `before_switch` runs right before the attribute is written.
template <typename F>
bool set_usb_device_enabled(const port_device& dev, bool enable, F&& before_switch);
bool usb_authorized_writable(const port_device& dev);
bool write_usb_authorized(const port_device& dev, bool enable);

template <typename F>
bool set_usb_device_enabled(const port_device& dev, bool enable, F&& before_switch) {
  if (!usb_authorized_writable(dev)) return false;
  before_switch();
  return write_usb_authorized(dev, enable);
}

}  // namespace tessaro
