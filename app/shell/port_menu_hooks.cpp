#include "app/shell/port_menu_hooks.h"

namespace vz {

port_menu_choose_fn& port_menu_choose_hook() {
  static port_menu_choose_fn fn;
  return fn;
}

port_list_get_fn& port_list_get_hook() {
  static port_list_get_fn fn;
  return fn;
}

void port_menu_choose(int32_t tag) {
  if (const auto& fn = port_menu_choose_hook()) fn(tag);
}

bool port_list_get(port_list_buffer& list, int32_t& com_number) {
  com_number = -1;
  const auto& fn = port_list_get_hook();
  return fn ? fn(list, com_number) : false;
}

}  // namespace vz
