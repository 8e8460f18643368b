/*
 * Passes the port menus' calls on to the connection manager with their arguments unchanged.
 */
#include "app/shell/port_menu_hooks.h"

#include "app/shell/port_connection.h"

namespace vz {

void port_menu_choose(int32_t tag) { port_menu_apply(tag); }

bool port_list_get(port_list_buffer& list, int32_t& com_number) { return port_list_for_menu(list, com_number); }

}  // namespace vz
