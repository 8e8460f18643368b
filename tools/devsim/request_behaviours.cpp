/*
 * Gives a simulated network its special register handling by constructing one behaviour after
 * another and handing each to the network as a shared pointer.
 */
#include <memory>

#include "tools/devsim/auto_gain.h"
#include "tools/devsim/command_registers.h"
#include "tools/devsim/cpu_gated_commands.h"
#include "tools/devsim/firmware_target.h"
#include "tools/devsim/map_registers.h"
#include "tools/devsim/radio_spectrum.h"
#include "tools/devsim/radio_tuning.h"
#include "tools/devsim/router_registers.h"
#include "tools/devsim/sim_network.h"

namespace devsim {

// Run this before install_kubrel2_robot, which looks up map_registers in the network and returns
// null when it finds none.
void install_request_behaviours(sim_network& net) {
  net.add_behaviour(std::make_shared<router_registers>(net));
  net.add_behaviour(std::make_shared<map_registers>(net));
  net.add_behaviour(std::make_shared<command_registers>());
  net.add_behaviour(std::make_shared<cpu_gated_commands>(net));
  net.add_behaviour(std::make_shared<firmware_target>(net));
  net.add_behaviour(std::make_shared<radio_spectrum>(net));
  net.add_behaviour(std::make_shared<radio_tuning>());
  net.add_behaviour(std::make_shared<auto_gain>());
}

}  // namespace devsim
