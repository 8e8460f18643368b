#include "tessaro/ports/port_discovery.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>

#include "wire/tty_watch.h"

namespace tessaro {

namespace fs = std::filesystem;

discovery_roots& port_discovery_roots() {
  // A made-up tree in place of the system's lets a whole program run find simulated USB
  // units on its ports (see sysfs_root_folder).
  static discovery_roots roots = [] {
    discovery_roots r;
    r.sysfs = sysfs_root_folder();
    r.dev = device_root_folder();
    return r;
  }();
  return roots;
}

namespace {

// First line of a sysfs attribute; nullopt with the errno when it cannot be read.
std::optional<std::string> read_attribute(const fs::path& file, int* error = nullptr) {
  std::ifstream in(file);
  if (!in) {
    if (error) *error = errno ? errno : ENOENT;
    return std::nullopt;
  }
  std::string line;
  std::getline(in, line);
  while (!line.empty() && (line.back() == '\n' || line.back() == '\r' || line.back() == ' '))
    line.pop_back();
  return line;
}

// The USB device above a tty's device folder: the first folder upwards that carries an
// idVendor attribute, without leaving the sysfs root.
std::optional<fs::path> usb_device_above(fs::path dir, const fs::path& root) {
  for (int depth = 0; depth < 16 && !dir.empty(); ++depth) {
    std::error_code ec;
    if (fs::exists(dir / "idVendor", ec)) return dir;
    if (dir == root || dir == dir.parent_path()) break;
    dir = dir.parent_path();
  }
  return std::nullopt;
}

port_device describe_usb_tty(const std::string& tty, const fs::path& usb_dir) {
  port_device d;
  d.tty = tty;
  d.usb_device_dir = usb_dir.string();
  const std::string manufacturer = read_attribute(usb_dir / "manufacturer").value_or("");
  int error = 0;
  const std::optional<std::string> product = read_attribute(usb_dir / "product", &error);
  std::string name = manufacturer;
  if (product && !product->empty()) name += (name.empty() ? "" : " ") + *product;
  if (name.empty()) {
    name = "USB serial device " + read_attribute(usb_dir / "idVendor").value_or("????") + ":" +
           read_attribute(usb_dir / "idProduct").value_or("????");
  }
  d.friendly_text = name + " (" + tty + ")";
  // The product string is what the device reports about itself on the bus.
  d.bus_text = product ? *product + ": " + d.friendly_text : "not found " + std::to_string(error);
  return d;
}

port_device describe_other_tty(const std::string& tty, const fs::path& device_dir) {
  port_device d;
  d.tty = tty;
  std::error_code ec;
  fs::path driver = fs::canonical(device_dir / "driver", ec);
  d.friendly_text = (ec ? std::string("serial port") : driver.filename().string()) + " (" + tty + ")";
  d.bus_text = "not found " + std::to_string(ENOENT);
  return d;
}

// One entry of the tty class folder as a listing sees it: its name, its node number and,
// for an entry that is a folder rather than a link into the device tree, where its device
// link points. A tty that went and came back under the same name is a new node, or (a
// folder) leads to another device, so an unchanged listing means unchanged ttys. The
// listing reads the folder only: no path is resolved for a link entry.
struct tty_entry {
  std::string name;
  uint64_t inode = 0;
  std::string device_link;
  bool operator==(const tty_entry&) const = default;
};

std::atomic<uint64_t> listings{0};

std::optional<std::vector<tty_entry>> list_tty_class(const std::string& tty_class) {
  listings.fetch_add(1, std::memory_order_relaxed);
  DIR* dir = ::opendir(tty_class.c_str());
  if (!dir) return std::nullopt;
  std::vector<tty_entry> out;
  while (const dirent* e = ::readdir(dir)) {
    const std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    tty_entry entry{name, uint64_t(e->d_ino)};
    if (e->d_type != DT_LNK) {
      char link[4096];
      const ssize_t n = ::readlinkat(::dirfd(dir), (name + "/device").c_str(), link, sizeof link);
      if (n > 0) entry.device_link.assign(link, size_t(n));
    }
    out.push_back(std::move(entry));
  }
  ::closedir(dir);
  std::sort(out.begin(), out.end(), [](const tty_entry& a, const tty_entry& b) { return a.name < b.name; });
  return out;
}

struct enumeration {
  std::vector<port_device> usb, other;
};

// Resolves every tty of the listing: its device link, the USB device above it and the
// texts the search looks for.
enumeration resolve_ttys(const fs::path& root, const std::vector<tty_entry>& listing) {
  const fs::path tty_class = root / "class" / "tty";
  std::error_code root_ec;
  const fs::path canonical_root = fs::canonical(root, root_ec);
  enumeration out;
  for (const tty_entry& entry : listing) {
    std::error_code link_ec;
    // Only ttys backed by a device have a `device` link; consoles and ptys do not.
    fs::path device_dir = fs::canonical(tty_class / entry.name / "device", link_ec);
    if (link_ec) continue;
    auto usb = usb_device_above(device_dir, root_ec ? root : canonical_root);
    if (usb) {
      out.usb.push_back(describe_usb_tty(entry.name, *usb));
    } else {
      out.other.push_back(describe_other_tty(entry.name, device_dir));
    }
  }
  const auto by_name = [](const port_device& a, const port_device& b) { return tty_name_less(a.tty, b.tty); };
  std::sort(out.usb.begin(), out.usb.end(), by_name);
  std::sort(out.other.begin(), out.other.end(), by_name);
  return out;
}

// Tells whether the ttys may have changed since the last look, so that a host looking
// twice a second does not read the tty class folder each time (see wire/tty_watch.h).
// Where no watch can be set, every look counts as a change; after 10 s without one the
// next look counts as one too, for a change no watch saw.
class tty_change_watch {
 public:
  ~tty_change_watch() { close_tty_watch(fd_); }
  bool changed(const std::string& sysfs, const std::string& dev) {
    const auto now = std::chrono::steady_clock::now();
    if (fd_ < 0 || sysfs != sysfs_ || dev != dev_) {
      // Before the listing: a change after it is seen at the next look.
      close_tty_watch(fd_);
      sysfs_ = sysfs;
      dev_ = dev;
      fd_ = open_tty_watch(sysfs, dev);
    } else {
      const int events = drain_tty_watch(fd_);
      if (events < 0) close_tty_watch(fd_);
      if (events == 0 && now - last_change_ < kLongestQuiet) return false;
    }
    last_change_ = now;
    return true;
  }

 private:
  static constexpr std::chrono::seconds kLongestQuiet{10};
  int fd_ = -1;
  std::string sysfs_, dev_;
  std::chrono::steady_clock::time_point last_change_{};
};

// The last resolution and the listing it was made from. Resolving every link at each
// look was most of an idle program's work, so links are resolved again only when the
// listing changed; the listing is read again only when the watch saw a change.
struct enumeration_cache {
  std::mutex m;
  std::string root;
  std::vector<tty_entry> listing;
  enumeration resolved;
  bool valid = false;
  tty_change_watch watch;
};

enumeration_cache& last_enumeration() {
  static enumeration_cache cache;
  return cache;
}

}  // namespace

std::optional<std::vector<port_device>> enumerate_port_devices(device_class cls) {
  const std::string root = port_discovery_roots().sysfs;
  enumeration_cache& cache = last_enumeration();
  std::lock_guard<std::mutex> lock(cache.m);
  const std::string tty_class = root + "/class/tty";
  const bool may_have_changed = cache.watch.changed(root, port_discovery_roots().dev);
  if (cache.valid && cache.root == root && !may_have_changed)
    return cls == device_class::usb_serial ? cache.resolved.usb : cache.resolved.other;
  auto listing = list_tty_class(tty_class);
  if (!listing) {
    cache.valid = false;
    return std::nullopt;
  }
  if (!cache.valid || cache.root != root || cache.listing != *listing) {
    cache.resolved = resolve_ttys(root, *listing);
    cache.root = root;
    cache.listing = std::move(*listing);
    cache.valid = true;
  }
  return cls == device_class::usb_serial ? cache.resolved.usb : cache.resolved.other;
}

uint64_t tty_class_listings() { return listings.load(std::memory_order_relaxed); }

std::string short_port_name(const std::string& name) { return short_port_name(name, port_discovery_roots().dev); }

std::string port_device_path(const std::string& short_name) {
  return port_device_path(short_name, port_discovery_roots().dev);
}

bool usb_authorized_writable(const port_device& dev) {
  if (dev.usb_device_dir.empty()) return false;
  const std::string file = dev.usb_device_dir + "/authorized";
  return ::access(file.c_str(), W_OK) == 0;
}

bool write_usb_authorized(const port_device& dev, bool enable) {
  std::ofstream out(dev.usb_device_dir + "/authorized");
  if (!out) return false;
  out << (enable ? "1" : "0") << '\n';
  out.flush();
  return bool(out);
}

}  // namespace tessaro
