/*
 * Forwards two requests of the map window, one to a program function, one to a window found by
 * name.
 */
#include "program/links/map_admin_links_on_program.h"

#include <QWidget>

#include "app/shell/window_registry.h"
#include "program/wiring/wiring.h"

namespace vz {

void map_admin_links_on_program::traffic_log_box_changed() { map_traffic_log_box_changed(); }

void map_admin_links_on_program::show_radio_registers(bool shown) {
  // The string must match the name the window is registered under; a null result makes the call do
  // nothing.
  if (QWidget* w = window_instance("Tradio_regs_form")) w->setVisible(shown);
}

}  // namespace vz
