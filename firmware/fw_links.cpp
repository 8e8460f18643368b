/*
 * Connects the firmware code to the window, the flash indicator, the network and the file checks
 * through one process-wide set of pointers, with a separate pointer for the surroundings. Both are
 * created on first use and handed out by reference, so a caller can put another link in place, and
 * reset_fw_links() restores the first ones. The classes here mostly forward to the program's own
 * functions.
 */
#include "firmware/fw_links.h"

#include <QCoreApplication>

#include "base/state/global_state.h"
#include "base/util/message_dlg.h"
#include "base/util/mono_clock.h"
#include "firmware/fw_file_checks.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/fw_name_match.h"
#include "firmware/fw_network_wake.h"
#include "firmware/fw_start.h"

namespace vz {

namespace {
// The three objects are function statics, so the pointers stay valid after the return and each
// call yields the same ones. The braces fill the set by position.
fw_link_set first_links() {
  static fw_flash_of_indicator indicator;
  static fw_checks_of_program checks;
  static fw_network_of_devices network;
  return {&shared_stand_in<fw_window_stand_in>(), &indicator, &network, &checks};
}
}  // namespace

void fw_window_stand_in::show_refusal_box(const std::string& text) { message_dlg_over(nullptr, text, dlg_error, btn_ok); }

fw_link_set& fw_links() {
  static fw_link_set links = first_links();
  return links;
}

// Assigns into the existing objects, so references to them stay good, but a pointer copied out
// earlier still leads to the old link.
void reset_fw_links() {
  fw_links() = first_links();
  fw_surroundings() = &shared_stand_in<fw_surroundings_stand_in>();
}

// Returns the pointer itself by reference: assigning to the result swaps the link for all later
// callers.
fw_surroundings_link*& fw_surroundings() {
  static fw_surroundings_link* link = &shared_stand_in<fw_surroundings_stand_in>();
  return link;
}

// Event handlers run before this returns, so state the caller relies on may have changed by then.
void fw_process_messages() {
  if (QCoreApplication::instance() && !app_closing()) QCoreApplication::processEvents();
}

// Lets one call through per 0.030 on the clock, shared by all callers: after a pass at 10.000, a
// call at 10.020 returns at once and one at 10.040 pumps. The time is stored before pumping, so a
// handler that calls back in too soon does not pump again.
void fw_pump_messages() {
  static double last = 0;
  const double now = mono_now();
  if (now - last < 0.030) return;
  last = now;
  fw_process_messages();
}

void fw_flash_of_indicator::flash_start(const std::string& device_name, const std::string& port_text,
                                        const std::string& file_name) {
  flash_indicator().start(device_name, port_text, file_name);
}
void fw_flash_of_indicator::flash_refused(const std::string& device_name, const std::string& text) {
  flash_indicator().refused(device_name, text);
}
void fw_flash_of_indicator::flash_commit(bool commit_sent, bool accepted, const std::string& port_text,
                                         int32_t address) {
  flash_indicator().commit(commit_sent, accepted, port_text, address);
}
void fw_flash_of_indicator::flash_start_step(const std::string& text) { flash_indicator().start_step(text); }
void fw_flash_of_indicator::wait_ms(int32_t ms) { fw_wait_ms(ms); }
void fw_flash_of_indicator::flash_note(const std::string& text) { flash_indicator().note(text); }
void fw_flash_of_indicator::flash_sticky_note(const std::string& text) { flash_indicator().sticky_note(text); }
void fw_flash_of_indicator::flash_cut(const std::string& text) { flash_indicator().cut(text); }
void fw_flash_of_indicator::flash_progress() { flash_indicator().progress_moved(); }

// The window is looked up on each call, so a replaced link takes effect at once; it must not be
// null. The write mode comes from the start state, not from the window.
bool fw_checks_of_program::image_window_ok(int32_t start, int32_t end, std::string& reason) {
  fw_window_link& window = *fw_links().window;
  fw_window_target target;
  target.device = window.target();
  target.file = window.file_path();
  target.write_mode = fw_start_state().write_mode;
  return fw_check_image_window(target, start, end, reason);
}

bool fw_checks_of_program::file_name_matches_device(const std::string& path,
                                                    const trobot_vodudoduz_parameters& device) {
  return vz::fw_file_name_matches_device(path, &device);
}

}  // namespace vz
