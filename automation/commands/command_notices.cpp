#include "automation/commands/command_notices.h"

#include "base/state/stand_ins.h"

namespace vz {

namespace {

class command_notices_stand_in final : public command_notices, public stand_in {
 public:
  command_notices_stand_in() : stand_in("command files -> map window's messages list") {}
  void post_notice(notice_slot, const std::string&, double, uint32_t) override {}
  void show_notice(bool, notice_slot, const std::string&, double, uint32_t) override {}
};

}  // namespace

// Returns a reference, so assigning to the result replaces the receiver.
command_notices*& command_notices_link() {
  static command_notices* link = &shared_stand_in<command_notices_stand_in>();
  return link;
}

}  // namespace vz
