// Notices that devices came or went, in place of the window system's device-change
// message: a udev monitor read through a socket notifier on the GUI thread, and a rescan
// of the serial devices for systems where no udev events arrive (no udev daemon,
// containers). The rescan runs when a watch of the tty class and device folders saw an
// entry come or go, and at the timer's interval only where no such watch can be set
// (with one, every 10 s at the most, for a change it missed). A change that both see is reported by udev only; one that the
// rescan and a late udev event both report lands in the same burst, which the
// connection manager folds into one.
#pragma once

#include <QObject>

#include <functional>
#include <string>
#include <vector>

class QSocketNotifier;
class QTimer;
struct udev;
struct udev_monitor;

namespace vz {

// The serial devices present: the tty names under <sysfs>/class/tty that have a device
// behind them, sorted.
std::vector<std::string> serial_device_snapshot(const std::string& sysfs_root = "/sys");

class device_change_watch : public QObject {
 public:
  using notice_fn = std::function<void()>;
  using snapshot_fn = std::function<std::vector<std::string>()>;

  explicit device_change_watch(notice_fn on_change, QObject* parent = nullptr);
  ~device_change_watch() override;

  // Starts the udev monitor (when the system offers one) and the rescan timer; the
  // current devices are the baseline. Starting again restarts both.
  void start(int rescan_ms = 1000);
  void stop();
  bool udev_active() const { return monitor_ != nullptr; }

  // Where the rescan looks; tests give their own list, which no folder watch follows.
  void set_snapshot_source(snapshot_fn fn) {
    snapshot_ = std::move(fn);
    watch_folders_ = false;
  }
  bool folders_watched() const { return folder_fd_ >= 0; }

  // One rescan: reports a change of the device list unless a udev event arrived since
  // the previous rescan.
  void rescan();
  // What the udev notifier does for each event read (public for tests).
  void udev_event();

 private:
  void read_udev();
  void read_folder_events();
  static constexpr int kWatchedRescanMs = 10000;

  notice_fn on_change_;
  snapshot_fn snapshot_;
  std::vector<std::string> last_;
  bool udev_seen_ = false;
  struct udev* udev_ = nullptr;
  struct udev_monitor* monitor_ = nullptr;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* timer_ = nullptr;
  int rescan_ms_ = 1000;
  bool watch_folders_ = true;
  int folder_fd_ = -1;
  QSocketNotifier* folder_notifier_ = nullptr;
};

}  // namespace vz
