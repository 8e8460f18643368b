// Serial ports by name: recognising a tty device node before anything opens it, and the
// rules for port names that the library and the program share (short names such as
// ttyACM0 or pts/3, their device paths, their numbers and their order).
#pragma once

#include <cstdint>
#include <string>

namespace tessaro {

// Whether the path (symbolic links followed) names a character device of one of the
// kernel's tty drivers.
bool is_tty_device_path(const std::string& path);

// ttyACM2 before ttyACM10: names compare by their text, runs of digits by value.
bool tty_name_less(const std::string& a, const std::string& b);

// True when the device text names the port: "(<name>)" occurs in it.
bool text_names_port(const std::string& text, const std::string& name);

// The port number that hosts ask for: the decimal digits of the short port name read as
// one number (ttyACM12 -> 12, pts/3 -> 3; 0 when the name has no digits). Different tty
// families may share a number; the name stays the port's identity.
uint32_t serial_port_number(const std::string& name);

// Turns a short name (ttyACM0, pts/3) or a path under dev_folder (/dev/ttyACM0) into the
// short name. Empty when the name cannot stand for a device node there (empty, "..",
// another folder).
std::string short_port_name(const std::string& name, const std::string& dev_folder);
// The device node of a short port name under dev_folder.
std::string port_device_path(const std::string& short_name, const std::string& dev_folder);

// Where the library and the program look for the machine's serial ports: "/sys" and
// "/dev", or the absolute paths in TESSARO_SYSFS_ROOT and TESSARO_DEV_ROOT. A test run or a
// demonstration points both at a tree of its own, so that nothing offers, probes or opens
// a port of the machine it runs on.
std::string sysfs_root_folder();
std::string device_root_folder();

}  // namespace tessaro
