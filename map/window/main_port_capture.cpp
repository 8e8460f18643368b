/*
 * Passes the window's capture calls on to the main stream processor and the modem port; without a
 * processor, start still clears the countdowns and stop does nothing.
 */
#include "map/window/main_port_capture.h"

#include "app/shell/port_connection.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/stream/stream_processor.h"
#include "tessaro.h"

namespace vz {

void main_port_capture::start() {
  clear_commit_countdowns_();
  if (tstream_process_main* p = main_stream_processor()) p->resume();
}

void main_port_capture::stop() {
  if (tstream_process_main* p = main_stream_processor()) p->pause();
}

bool main_port_capture::port_lost() {
  const trobots_list* list = list_();
  // A missing list or missing device 0 counts as version unknown.
  const trobot_vodudoduz_parameters* d0 = list ? list->device0() : nullptr;
  return !robot_port_opened() && !(d0 && d0->version_known);
}

void main_port_capture::reopen_port() { modem_port_open(); }

}  // namespace vz
