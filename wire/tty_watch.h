// A watch for ttys that come and go. sysfs tells no watcher of its changes, but the system
// makes and removes a device node for every tty that comes and goes, and a made-up tree's
// class folder changes itself: the watch is on both folders, so that a look for new ports
// need only read the tty class folder once it saw something.
#pragma once

#include <string>

namespace tessaro {

// An inotify descriptor (non-blocking) watching <sysfs>/class/tty and the device folder
// for entries made, removed or renamed; -1 when either cannot be watched, and the caller
// then has to look every time.
int open_tty_watch(const std::string& sysfs_root, const std::string& dev_root);
// Reads every event that waits: 1 when there was one, 0 when none, -1 when the watch
// failed (the caller closes it and looks every time again).
int drain_tty_watch(int fd);
void close_tty_watch(int& fd);

}  // namespace tessaro
