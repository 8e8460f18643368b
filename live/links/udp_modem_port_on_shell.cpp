/*
 * Turns the selected modem's index into a menu tag: index 2 chooses kPortTagUdpFirst + 2.
 */
#include "live/links/udp_modem_port_on_shell.h"

#include "app/shell/port_menu_hooks.h"
#include "base/settings/global_params.h"

namespace vz {

void udp_modem_port_on_shell::reopen_modem_port() { choose_(kPortTagUdpFirst + params_.udp_modem_sel); }

}  // namespace vz
