// What the device model does when the shell reports on the main port. Ports are told
// apart by their own names (pts/3, ttyACM0), never by a number. GUI thread only.
#pragma once

#include <string>

#include "devices/records/robots_list.h"

namespace vz {

class device_model_hooks {
 public:
  // The re-read of device 0 after a port opened comes this much later.
  static constexpr double kReopenRereadSeconds = 0.5;

  explicit device_model_hooks(trobots_list& list) : list_(list) {}

  // The main port opened: device 0 is read again soon; with bind_change_marks_stale on
  // and another port than the last one opened, device 0 is marked stale first.
  void on_port_opened(const std::string& port_name);
  // The port was found closed: the devices are let go, unless the stream is captured,
  // a log is played back or the modem is reached over UDP.
  void on_no_port(bool capture, bool playback, bool udp);
  // The list's map-display rows take the settings file's values (at start-up).
  void apply_map_display_settings();

  const std::string& last_port() const { return last_port_; }

 private:
  trobots_list& list_;
  std::string last_port_;  // empty: none opened yet
};

}  // namespace vz
