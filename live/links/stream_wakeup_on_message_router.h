// Radio sniffer packets ask for a drain at once: the reader thread posts the stream-data
// message, and the main window's thread drains the main processor.
#pragma once

#include "live/stream/stream_processor.h"

namespace vz {

class stream_wakeup_on_message_router final : public stream_wakeup {
 public:
  void request_drain() override;
};

}  // namespace vz
