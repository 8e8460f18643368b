/*
 * Forwards the calls of the shell's units to the main window's panel and menu methods. The window
 * is looked up anew on each call, so no pointer to it is kept here; only the interface-mode switch
 * goes straight on without that lookup.
 */
#include "app/shell/main_window_hooks.h"

#include "app/shell/main_menu.h"
#include "app/shell/main_window.h"
#include "base/util/switches.h"

namespace vz {

namespace {

// The main window once its status bar, docking site and menus are made.
Tmainform* made_main_form() {
  Tmainform* f = main_form();
  // A window whose parts are still null counts as absent, so callers need no check of their own.
  return f && f->statusbar_main() && f->dock_site() && f->mainmenu() ? f : nullptr;
}

tmain_menu* main_menu() {
  Tmainform* f = made_main_form();
  return f ? f->mainmenu() : nullptr;
}

}  // namespace

void call_set_interface_mode(bool advanced) { advanced_mode_toggle(advanced); }

void call_apply_mode_to_menu() {
  if (tmain_menu* menu = main_menu()) menu->apply_mode_to_menu();
}

void call_refresh_menu_visibility() {
  if (tmain_menu* menu = main_menu()) menu->refresh_menu_visibility();
}

void call_show_status_number(int32_t n) {
  if (Tmainform* f = made_main_form()) f->set_status_panel(7, QString::number(n));
}

void call_set_connection_status(const std::string& text) {
  if (Tmainform* f = made_main_form()) f->set_connection_status(text);
}

}  // namespace vz
