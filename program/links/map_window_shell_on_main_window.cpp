/*
 * Answers the map window's requests to the main window and the program by forwarding each one,
 * with no state kept between calls.
 */
#include "program/links/map_window_shell_on_main_window.h"

#include <QString>

#include "app/shell/instance_slots.h"
#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "app/tools/pinger.h"
#include "base/util/open_hook.h"
#include "program/wiring/wiring.h"

namespace vz {

void map_window_shell_on_main_window::show_request_counters(const std::string& text) {
  // Counters sent while there is no main window are dropped. The conversion reads the text as
  // UTF-8, so callers must pass it in that encoding.
  if (Tmainform* f = main_form()) f->set_status_panel(3, QString::fromStdString(text));
}

void map_window_shell_on_main_window::open_product_site() {
  // The address is looked up by the Help menu item's name, so that name must stay the same here
  // and in the lookup.
  open_document(help_page_address("menu_help_korvane_item"));
}

void map_window_shell_on_main_window::open_placement_manual() {
  open_document(help_page_address("menu_help_placement_manual_item"));
}

// Without vz:: this call, like the two below, would find the method itself and recurse.
bool map_window_shell_on_main_window::another_instance_running() { return vz::another_instance_running(); }

bool map_window_shell_on_main_window::ping_result_pending() { return vz::ping_result_pending(); }

void map_window_shell_on_main_window::post_ping_result() { vz::post_ping_result(); }

bool map_window_shell_on_main_window::beacons_autodetect_notice(std::string& text) {
  // The caller's string is passed on by reference, and the bool comes back unchanged.
  return beacons_autodetect_status_text(text);
}

}  // namespace vz
