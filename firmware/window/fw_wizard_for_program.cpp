#include "firmware/window/fw_wizard_for_program.h"

#include "base/state/stand_ins.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_group_update.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/window/fw_band_text.h"
#include "firmware/window/fw_update_form.h"

namespace vz {

// Does nothing while the wizard has not been created.
void fw_open_wizard_for(trobot_vodudoduz_parameters* device) {
  if (Tfw_update_form* form = fw_update_form()) form->fw_open_for_device(device);
}

// Looks the wizard up afresh on each call instead of keeping a pointer, so a form created later is
// found by the next call. Since a reference always comes back, the forwarders below need no null
// check.
fw_window_link& fw_window_of_wizard::w() {
  if (Tfw_update_form* form = fw_update_form()) return *form;
  return shared_stand_in<fw_window_stand_in>();
}
bool fw_window_of_wizard::exists() { return w().exists(); }
bool fw_window_of_wizard::visible() { return w().visible(); }
fw_update_stage fw_window_of_wizard::stage() { return w().stage(); }
trobot_vodudoduz_parameters* fw_window_of_wizard::target() { return w().target(); }
bool fw_window_of_wizard::update_all_checked() { return w().update_all_checked(); }
// The form answers from its abort flag, so a job learns of a cancel only when it asks.
bool fw_window_of_wizard::cancel_requested() { return w().cancel_requested(); }
std::string fw_window_of_wizard::file_path() { return w().file_path(); }
void fw_window_of_wizard::set_file(const std::string& path) { w().set_file(path); }
bool fw_window_of_wizard::enter_stage(fw_update_stage stage) { return w().enter_stage(stage); }
void fw_window_of_wizard::back_to_file_select() { w().back_to_file_select(); }
void fw_window_of_wizard::show_short_error(const std::string& text) { w().show_short_error(text); }
void fw_window_of_wizard::show_refusal_box(const std::string& text) { w().show_refusal_box(text); }
std::string fw_window_of_wizard::note_text() { return w().note_text(); }
void fw_window_of_wizard::show_note(const std::string& text) { w().show_note(text); }
void fw_window_of_wizard::show_error_note(const std::string& text) { w().show_error_note(text); }
void fw_window_of_wizard::clear_note() { w().clear_note(); }
void fw_window_of_wizard::set_stage_caption(const std::string& text) { w().set_stage_caption(text); }
void fw_window_of_wizard::set_update_label(const std::string& text) { w().set_update_label(text); }
void fw_window_of_wizard::prepare_command_run(trobot_vodudoduz_parameters& device, const std::string& path) {
  w().prepare_command_run(device, path);
}
void fw_window_of_wizard::show_plain_progress() { w().show_plain_progress(); }
void fw_window_of_wizard::show_block_progress(const std::string& label, int32_t percent) {
  w().show_block_progress(label, percent);
}
void fw_window_of_wizard::show_devices_list(const std::string& lines) { w().show_devices_list(lines); }
void fw_window_of_wizard::update_done(bool ok) { w().update_done(ok); }
void fw_window_of_wizard::write_cut(const std::string& text) { w().write_cut(text); }
// The round passes unchanged and counts from 0; the form adds one to get the strips to show, so
// round 2 shows 3.
void fw_window_of_wizard::show_round_strips(int32_t round) { w().show_round_strips(round); }
void fw_window_of_wizard::set_update_all_enabled(bool enabled) { w().set_update_all_enabled(enabled); }
void fw_window_of_wizard::paint_block_strip(int32_t strip) { w().paint_block_strip(strip); }
void fw_window_of_wizard::show_error_blocks(const std::string& lines) { w().show_error_blocks(lines); }
void fw_window_of_wizard::repaint_window() { w().repaint_window(); }

// Created on first use and then kept, so its remembered folder carries over to the next offer.
fw_file_offer& fw_wizard_services_of_firmware::offer() {
  if (!offer_) offer_ = std::make_unique<fw_file_offer>();
  return *offer_;
}

fw_offer_answer fw_wizard_services_of_firmware::offer_file(const trobot_vodudoduz_parameters* target,
                                                           std::string& last_folder) {
  // An empty folder from the caller must not wipe the one the offer already remembers.
  if (!last_folder.empty()) offer().last_folder = last_folder;
  const fw_offer_result r = offer().offer_file(target);
  // Copied back whatever the result, so the caller's folder follows the offer even when no file
  // could be given.
  last_folder = offer().last_folder;
  fw_offer_answer a;
  a.file = r.file;
  a.folder = r.folder;
  a.family = offer().family_key;
  // The info box text stands in only for a refusal without a reason; if the offer did not refuse,
  // an empty reason stays empty.
  a.reason = r.cannot && r.reason.empty() ? r.info_box : r.reason;
  a.cannot = r.cannot;
  return a;
}

fw_group_answer fw_wizard_services_of_firmware::group_availability(const trobot_vodudoduz_parameters* target) {
  trobots_list* list = robots_list();
  // Nothing in the program turns the library's relay mode on yet.
  const fw_group_update_answer r =
      fw_group_update_availability({.target = target, .device0 = list ? list->device0() : nullptr});
  fw_group_answer a;
  a.offered = r.offered;
  // An empty caption leaves the answer's initial one in place.
  if (!r.caption.empty()) a.caption = r.caption;
  a.reason = r.reason;
  return a;
}

void fw_wizard_services_of_firmware::arm_post_update_defaults(const std::string& cpu_id) {
  post_update_default_schedule(cpu_id);
}
void fw_wizard_services_of_firmware::cancel_post_update_defaults() { post_update_default_cancel(); }

// The first two arguments are ignored: the look depends only on the form's font and width.
fw_msg_look fw_wizard_services_of_firmware::msg_look(const QFont&, int, const QFont& form_font, int form_width) {
  return flash_msg_look(form_font, form_width);
}

}  // namespace vz
