// The device code's journal lines go to the event journal; the end of a router-timings
// write is journalled only once a command file asked for it.
#pragma once

#include "devices/links/automation_link.h"

namespace vz {

class automation_link_on_events_journal final : public automation_link {
 public:
  void journal_write(const std::string& text) override;
  void router_timings_done(bool ok, uint8_t status, const std::string& device_name) override;
};

}  // namespace vz
