/*
 * Watches numbered commands sent to the unit on the port and puts the addressed device to sleep
 * when the CPU id matches. Parsing is borrowed from the command registers, so a wrong guard or
 * complement has no effect here.
 */
#include "tools/devsim/cpu_gated_commands.h"

#include "tools/devsim/command_registers.h"
#include "tools/devsim/sim_device.h"
#include "tools/devsim/sim_network.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"

namespace devsim {

namespace {
namespace proto = tessaro::protocol;
// The direct form: address, three CPU-id bytes, parameter, the direct mark, the kind.
constexpr size_t kDirectBytes = 7;
}  // namespace

void cpu_gated_commands::observe(const request_info& rq) {
  if (rq.reg != proto::kRegMisc || rq.address != proto::kAddressOnPort) return;
  const auto c = command_registers::parse(rq);
  // The argument count is tested before arguments 5 and 6 are read.
  if (!c || c->code != kCode || c->args.size() < kDirectBytes || c->args[5] != 1 || c->args[6] != kSleepKind) return;
  sim_device* target = net_.device(c->args[0]);
  if (!target || c->args[0] == proto::kAddressOnPort) return;
  const auto& cpu = target->id().cpu_id;
  if (cpu[0] == c->args[1] && cpu[2] == c->args[2] && cpu[4] == c->args[3]) target->asleep = true;
}

}  // namespace devsim
