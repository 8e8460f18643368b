/*
 * Reports serial and USB device changes from three sources: udev events, a watch on the device
 * folders and a timer. A udev event calls back directly; the other two lead to rescan, which
 * compares lists of names and stays silent when udev has already spoken. Everything hangs on Qt
 * notifiers and a timer owned by the object, so it needs a running event loop.
 */
#include "app/shell/device_change_watch.h"

#include <libudev.h>

#include <QSocketNotifier>
#include <QTimer>

#include <algorithm>
#include <filesystem>

#include "wire/tty_names.h"
#include "wire/tty_watch.h"

namespace vz {

std::vector<std::string> serial_device_snapshot(const std::string& sysfs_root) {
  namespace fs = std::filesystem;
  std::vector<std::string> names;
  std::error_code ec;
  // A folder that cannot be read ends the loop without throwing and gives an empty or shorter
  // list.
  for (fs::directory_iterator it(fs::path(sysfs_root) / "class" / "tty", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code ec2;
    // Virtual consoles and pseudo-terminals have no device behind them.
    if (fs::exists(it->path() / "device", ec2)) names.push_back(it->path().filename().string());
  }
  // Directory order is not fixed, and rescan compares whole lists, so unsorted names could look
  // like a change.
  std::sort(names.begin(), names.end());
  return names;
}

device_change_watch::device_change_watch(notice_fn on_change, QObject* parent)
    : QObject(parent), on_change_(std::move(on_change)), snapshot_([] { return serial_device_snapshot(tessaro::sysfs_root_folder()); }) {}

device_change_watch::~device_change_watch() { stop(); }

void device_change_watch::start(int rescan_ms) {
  // Makes a second start a clean restart instead of leaving two sets of notifiers.
  stop();
  udev_ = udev_new();
  // The "udev" source delivers events after the daemon has applied its rules, not straight from
  // the kernel.
  if (udev_) monitor_ = udev_monitor_new_from_netlink(udev_, "udev");
  if (monitor_) {
    // Serial ports and whole USB devices; their many events per plug fold into one notice.
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr);
    udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", "usb_device");
    if (udev_monitor_enable_receiving(monitor_) < 0) {
      // Without a monitor the object still works, through the rescans alone.
      udev_monitor_unref(monitor_);
      monitor_ = nullptr;
    }
  }
  if (monitor_) {
    notifier_ = new QSocketNotifier(udev_monitor_get_fd(monitor_), QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, [this] { read_udev(); });
  }
  rescan_ms_ = rescan_ms;
  if (watch_folders_) folder_fd_ = tessaro::open_tty_watch(tessaro::sysfs_root_folder(), tessaro::device_root_folder());
  if (folder_fd_ >= 0) {
    folder_notifier_ = new QSocketNotifier(folder_fd_, QSocketNotifier::Read, this);
    connect(folder_notifier_, &QSocketNotifier::activated, this, [this] { read_folder_events(); });
  }
  // The baseline: devices already present at the start are not reported.
  last_ = snapshot_();
  udev_seen_ = false;
  timer_ = new QTimer(this);
  connect(timer_, &QTimer::timeout, this, [this] { rescan(); });
  // With the folder watch working, the timer is only a fallback and may run more slowly.
  timer_->start(folder_fd_ >= 0 ? std::max(rescan_ms, kWatchedRescanMs) : rescan_ms);
}

void device_change_watch::read_folder_events() {
  if (tessaro::drain_tty_watch(folder_fd_) < 0) {
    // The watch failed: the timer looks at its own interval from now on.
    delete folder_notifier_;
    folder_notifier_ = nullptr;
    tessaro::close_tty_watch(folder_fd_);
    if (timer_) timer_->setInterval(rescan_ms_);
  }
  rescan();
}

void device_change_watch::stop() {
  delete timer_;
  timer_ = nullptr;
  // Notifiers go before the descriptors they watch are closed.
  delete folder_notifier_;
  folder_notifier_ = nullptr;
  tessaro::close_tty_watch(folder_fd_);
  delete notifier_;
  notifier_ = nullptr;
  if (monitor_) udev_monitor_unref(monitor_);
  monitor_ = nullptr;
  if (udev_) udev_unref(udev_);
  udev_ = nullptr;
}

void device_change_watch::read_udev() {
  // The monitor's socket does not block: read until it is empty.
  while (udev_device* dev = udev_monitor_receive_device(monitor_)) {
    // Only the arrival matters; each received device carries a reference that must be given back.
    udev_device_unref(dev);
    udev_event();
  }
}

void device_change_watch::udev_event() {
  // Tells the next rescan that this change was already reported.
  udev_seen_ = true;
  if (on_change_) on_change_();
}

void device_change_watch::rescan() {
  std::vector<std::string> now = snapshot_();
  const bool changed = now != last_;
  last_ = std::move(now);
  // If ttyUSB0 joins a list holding only ttyS0, this calls back once, or not at all when udev came
  // first.
  if (changed && !udev_seen_ && on_change_) on_change_();
  // Cleared on each rescan, so one udev event silences one comparison, not the later ones.
  udev_seen_ = false;
}

}  // namespace vz
