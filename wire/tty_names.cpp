#include "wire/tty_names.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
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

bool tty_name_less(const std::string& a, const std::string& b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (std::isdigit(static_cast<unsigned char>(a[i])) && std::isdigit(static_cast<unsigned char>(b[j]))) {
      size_t i2 = i, j2 = j;
      while (i2 < a.size() && std::isdigit(static_cast<unsigned char>(a[i2]))) ++i2;
      while (j2 < b.size() && std::isdigit(static_cast<unsigned char>(b[j2]))) ++j2;
      std::string x = a.substr(i, i2 - i), y = b.substr(j, j2 - j);
      x.erase(0, std::min(x.find_first_not_of('0'), x.size() - 1));
      y.erase(0, std::min(y.find_first_not_of('0'), y.size() - 1));
      if (x.size() != y.size()) return x.size() < y.size();
      if (x != y) return x < y;
      i = i2;
      j = j2;
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

bool text_names_port(const std::string& text, const std::string& name) {
  return !name.empty() && text.find("(" + name + ")") != std::string::npos;
}

uint32_t serial_port_number(const std::string& name) {
  uint32_t n = 0;
  for (char c : name) {
    if (c >= '0' && c <= '9') n = n * 10 + uint32_t(c - '0');
    if (n > 99999999) break;
  }
  return n;
}

namespace {
std::string without_trailing_slashes(std::string folder) {
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}
}  // namespace

std::string short_port_name(const std::string& name, const std::string& dev_folder) {
  std::string s = name;
  const std::string dev = without_trailing_slashes(dev_folder);
  if (s.rfind(dev + "/", 0) == 0) s.erase(0, dev.size() + 1);
  if (s.empty() || s.front() == '/') return {};
  // No step out of the device folder, no empty or dot components.
  size_t start = 0;
  while (start <= s.size()) {
    size_t end = s.find('/', start);
    if (end == std::string::npos) end = s.size();
    const std::string part = s.substr(start, end - start);
    if (part.empty() || part == "." || part == "..") return {};
    start = end + 1;
  }
  return s;
}

std::string port_device_path(const std::string& short_name, const std::string& dev_folder) {
  return without_trailing_slashes(dev_folder) + "/" + short_name;
}

namespace {
std::string absolute_from_environment(const char* name, const char* fallback) {
  const char* v = std::getenv(name);
  return v && *v == '/' ? std::string(v) : std::string(fallback);
}
}  // namespace

std::string sysfs_root_folder() { return absolute_from_environment("TESSARO_SYSFS_ROOT", "/sys"); }
std::string device_root_folder() { return absolute_from_environment("TESSARO_DEV_ROOT", "/dev"); }

}  // namespace tessaro
