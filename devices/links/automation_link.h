// What the device code asks of the command-file interface: the program-wide event
// journal, and the completion of a router-timings command a command file asked for.
#pragma once

#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

class automation_link {
 public:
  virtual ~automation_link() = default;

  // One line of the event journal (the journal stamps it).
  virtual void journal_write(const std::string& text) = 0;
  // A router-timings command ended: ok, status byte, the device's display name ("?"
  // without one). Heard only when a command file registered for it.
  virtual void router_timings_done(bool ok, uint8_t status, const std::string& device_name) = 0;
};

class automation_stand_in : public automation_link, public stand_in {
 public:
  automation_stand_in() : stand_in("devices -> event journal and command files") {}
  void journal_write(const std::string&) override {}
  void router_timings_done(bool, uint8_t, const std::string&) override {}
};

}  // namespace vz
