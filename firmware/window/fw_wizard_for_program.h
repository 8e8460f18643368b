// The firmware update wizard among the program's windows: the wizard opened for a device,
// the write's window link on the wizard once the registry made it, and the wizard's
// services from the firmware area (the file offer, the group update box, the post-update
// defaults, the message panel's looks).
#pragma once

#include <QFont>

#include <memory>
#include <string>

#include "firmware/fw_file_offer.h"
#include "firmware/fw_links.h"
#include "firmware/window/fw_wizard_links.h"

namespace vz {

class trobot_vodudoduz_parameters;

// The wizard opened for the device; nothing before the wizard is made.
void fw_open_wizard_for(trobot_vodudoduz_parameters* device);

// The write's window link: the wizard once the registry made it, the neutral answers
// before (nothing asks before the windows are made; the link just must not be counted as
// missing).
class fw_window_of_wizard final : public fw_window_link {
 public:
  bool exists() override;
  bool visible() override;
  fw_update_stage stage() override;
  trobot_vodudoduz_parameters* target() override;
  bool update_all_checked() override;
  bool cancel_requested() override;
  std::string file_path() override;
  void set_file(const std::string& path) override;
  bool enter_stage(fw_update_stage stage) override;
  void back_to_file_select() override;
  void show_short_error(const std::string& text) override;
  void show_refusal_box(const std::string& text) override;
  std::string note_text() override;
  void show_note(const std::string& text) override;
  void show_error_note(const std::string& text) override;
  void clear_note() override;
  void set_stage_caption(const std::string& text) override;
  void set_update_label(const std::string& text) override;
  void prepare_command_run(trobot_vodudoduz_parameters& device, const std::string& path) override;
  void show_plain_progress() override;
  void show_block_progress(const std::string& label, int32_t percent) override;
  void show_devices_list(const std::string& lines) override;
  void update_done(bool ok) override;
  void write_cut(const std::string& text) override;
  void show_round_strips(int32_t round) override;
  void set_update_all_enabled(bool enabled) override;
  void paint_block_strip(int32_t strip) override;
  void show_error_blocks(const std::string& lines) override;
  void repaint_window() override;

 private:
  static fw_window_link& w();
};

// The file offer (one for the program's life: it remembers the family's folder and the
// last folder), the group box's decision, the default settings armed after a good update,
// and the flash indicator's looks for the message panel.
class fw_wizard_services_of_firmware final : public fw_wizard_services {
 public:
  // A refusal without a reason of its own gives the offer's information text.
  fw_offer_answer offer_file(const trobot_vodudoduz_parameters* target, std::string& last_folder) override;
  // The box's caption stays the wizard's own unless the decision names one.
  fw_group_answer group_availability(const trobot_vodudoduz_parameters* target) override;
  void arm_post_update_defaults(const std::string& cpu_id) override;
  void cancel_post_update_defaults() override;
  // The banner goes to the panel whole (its label elides it); the form is fitted.
  fw_msg_look msg_look(const QFont&, int, const QFont& form_font, int form_width) override;

 private:
  // Made on first use: the program folder and build profile are known by then.
  fw_file_offer& offer();
  std::unique_ptr<fw_file_offer> offer_;
};

}  // namespace vz
