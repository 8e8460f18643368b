// The port manager counts the main port's stream reader as a live link.
#pragma once

#include "app/shell/port_connection.h"

namespace vz {

class port_live_data_on_main_stream final : public port_live_data {
 public:
  bool main_stream_active() override;
};

}  // namespace vz
