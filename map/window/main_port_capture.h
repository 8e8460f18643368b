// The map window's stream capture on the main port: starting it drops the parameter panel's
// pending commit countdowns and resumes the main stream processor, stopping pauses it. The
// port counts as lost only while it is closed and the version of device 0 is unknown: a
// device 0 whose version came in is still on a port being reopened.
#pragma once

#include "map/window/map_commands_links.h"

namespace vz {

class trobots_list;

class main_port_capture final : public map_stream_capture {
 public:
  main_port_capture(trobots_list* (*list)(), void (*clear_commit_countdowns)())
      : list_(list), clear_commit_countdowns_(clear_commit_countdowns) {}
  void start() override;
  void stop() override;
  bool port_lost() override;
  void reopen_port() override;

 private:
  trobots_list* (*list_)();
  void (*clear_commit_countdowns_)();
};

}  // namespace vz
