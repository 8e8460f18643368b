#include "tessaro/ports/tty_device.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <fstream>
#include <sstream>

namespace tessaro {

namespace {

// Whether a character device belongs to one of the kernel's tty drivers. Opening a
// device node can have effects of its own (a watchdog starts counting when opened), so
// a node is recognised as a tty before it is opened, not after. Without the driver list
// every character device is let through to the isatty check after the open.
bool is_tty_driver_device(dev_t rdev) {
  std::ifstream in("/proc/tty/drivers");
  if (!in) return true;
  const unsigned major_no = major(rdev), minor_no = minor(rdev);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name, prefix, minors;
    unsigned drv_major = 0;
    if (!(fields >> name >> prefix >> drv_major >> minors) || drv_major != major_no) continue;
    unsigned long lo = 0, hi = 0;
    char dash = 0;
    std::istringstream range(minors);
    range >> lo;
    if (range >> dash >> hi) {
      if (minor_no >= lo && minor_no <= hi) return true;
    } else if (minor_no == lo) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool is_tty_device_path(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  return S_ISCHR(st.st_mode) && is_tty_driver_device(st.st_rdev);
}

}  // namespace tessaro
