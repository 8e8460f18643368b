// A made-up sysfs and /dev in a temporary folder: USB units whose ttys lead to
// pseudo-terminals, so that port discovery runs against devsim without hardware.
#pragma once

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "support/temp_folder.h"
#include "tessaro/ports/port_discovery.h"

namespace testsupport {

// The tree alone, for a program of this process that finds it through TESSARO_SYSFS_ROOT
// and TESSARO_DEV_ROOT before its first port search.
class sysfs_tree {
 public:
  struct usb_unit {
    std::string tty;
    std::string manufacturer = "STMicroelectronics";
    std::string product = "STM32 Virtual ComPort";
    std::string node;  // what /dev/<tty> leads to (a pty slave); empty: no node
    bool authorized_switch = true;
  };

  sysfs_tree() {
    namespace fs = std::filesystem;
    fs::create_directories(sys() + "/class/tty");
    fs::create_directories(sys() + "/devices/usb1");
    fs::create_directories(sys() + "/devices/platform");
    fs::create_directories(dev());
  }

  std::string sys() const { return folder_.path() + "/sys"; }
  std::string dev() const { return folder_.path() + "/dev"; }

  void add_usb(const usb_unit& u) {
    namespace fs = std::filesystem;
    const std::string usb = sys() + "/devices/usb1/1-" + std::to_string(++units_);
    fs::create_directories(usb + "/" + fs::path(usb).filename().string() + ":1.0");
    put(usb + "/idVendor", "0483");
    put(usb + "/idProduct", "5740");
    if (!u.manufacturer.empty()) put(usb + "/manufacturer", u.manufacturer);
    if (!u.product.empty()) put(usb + "/product", u.product);
    if (u.authorized_switch) put(usb + "/authorized", "1");
    link_tty(u.tty, usb + "/" + fs::path(usb).filename().string() + ":1.0", u.node);
    usb_dirs_[u.tty] = usb;
  }

  // A tty whose device is not on USB (a built-in serial port).
  void add_platform(const std::string& tty, const std::string& driver) {
    namespace fs = std::filesystem;
    const std::string device = sys() + "/devices/platform/" + driver + ".0";
    const std::string drv = sys() + "/bus/platform/drivers/" + driver;
    fs::create_directories(device);
    fs::create_directories(drv);
    fs::create_directory_symlink(drv, device + "/driver");
    link_tty(tty, device, "");
  }

  // A tty without a device behind it (consoles, virtual terminals).
  void add_virtual(const std::string& tty) { std::filesystem::create_directories(sys() + "/class/tty/" + tty); }

  void remove(const std::string& tty) {
    std::error_code ec;
    std::filesystem::remove_all(sys() + "/class/tty/" + tty, ec);
    std::filesystem::remove(dev() + "/" + tty, ec);
  }

  // A device node outside the USB tree, e.g. for a pseudo-terminal opened by name.
  void add_node(const std::string& name, const std::string& target) {
    std::filesystem::create_symlink(target, dev() + "/" + name);
  }

  std::string authorized(const std::string& tty) const {
    auto it = usb_dirs_.find(tty);
    return it == usb_dirs_.end() ? "" : read_file(it->second + "/authorized");
  }

 private:
  static void put(const std::string& file, const std::string& text) { std::ofstream(file) << text << "\n"; }

  void link_tty(const std::string& tty, const std::string& device_dir, const std::string& node) {
    namespace fs = std::filesystem;
    const std::string entry = sys() + "/class/tty/" + tty;
    fs::create_directories(entry);
    fs::create_directory_symlink(device_dir, entry + "/device");
    if (!node.empty()) fs::create_symlink(node, dev() + "/" + tty);
  }

  temp_folder folder_;
  int units_ = 0;
  std::map<std::string, std::string> usb_dirs_;
};

// The tree as the port discovery of this process sees it while the object lives.
class fake_sysfs : public sysfs_tree {
 public:
  fake_sysfs() : saved_(tessaro::port_discovery_roots()) {
    auto& roots = tessaro::port_discovery_roots();
    roots.sysfs = sys();
    roots.dev = dev();
    roots.usb_restart_wait_ms = 0;
  }
  ~fake_sysfs() { tessaro::port_discovery_roots() = saved_; }

 private:
  tessaro::discovery_roots saved_;
};

}  // namespace testsupport
