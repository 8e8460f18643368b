/*
 * Gives the map loading its way out to the program through one-line forwards that hold no state.
 * The notice and the journal go through pointers in device_links(), which have to be plugged
 * before a load starts.
 */
#include "program/links/map_load_links_on_program.h"

#include "base/logs/actions_log.h"
#include "base/settings/global_params.h"
#include "base/util/message_dlg.h"
#include "devices/links/automation_link.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"
#include "live/log/loggers.h"
#include "program/wiring/wiring.h"

namespace vz {

void map_load_links_on_program::error_dialog(const std::string& text) { message_dlg(text, dlg_error, btn_ok); }

void map_load_links_on_program::map_notice(const std::string& text, int seconds, uint32_t colour, int font_size) {
  // map_view is used without a null check, so it must be set before the first notice.
  device_links().map_view->show_notice(text, seconds, colour, font_size);
}

// wire_automation points this link at the events journal; a line written before that wiring has no
// journal to go to.
void map_load_links_on_program::journal(const std::string& line) { device_links().automation->journal_write(line); }

void map_load_links_on_program::actions_log_load_map(const std::string& path) { log_action_load_map(path); }

void map_load_links_on_program::clear_map_marks() { clear_map_window_marks(); }

void map_load_links_on_program::enable_load_button(bool enabled) { enable_map_load_button(enabled); }

void map_load_links_on_program::log_map_links() { log_map_file_link(); }

// Like the two settings below, this is read from gparams() at each call and not copied here.
bool map_load_links_on_program::no_wake() { return gparams().loadmap_no_wake; }

bool map_load_links_on_program::force_classic_nia() { return gparams().mapload_force_classic_nia; }

bool map_load_links_on_program::modem_radio_always() { return gparams().mapload_modem_radio_always; }

}  // namespace vz
