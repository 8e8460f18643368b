// The firmware update wizard in the program: the window the registry makes at start-up
// becomes the window the write talks to, and the main window's menu and the map's device
// popup open it for their device; the file offer and the group update box come from the
// firmware area, the post-update defaults and the message panel's looks from the bands.
#include <QFont>
#include <QWidget>
#include <memory>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/state/stand_ins.h"
#include "devices/records/robots_list.h"
#include "firmware/fw_file_offer.h"
#include "firmware/fw_group_update.h"
#include "firmware/fw_links.h"
#include "firmware/fw_post_update_defaults.h"
#include "firmware/fw_start.h"
#include "firmware/window/fw_band_text.h"
#include "firmware/window/fw_update_form.h"
#include "firmware/window/fw_wizard_links.h"
#include "map/window/map_window_links.h"
#include "program/wiring/firmware_view_relay.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

void open_for(trobot_vodudoduz_parameters* device) {
  if (Tfw_update_form* form = fw_update_form()) form->fw_open_for_device(device);
}

// The main window's firmware link with the wizard's share answered here; the flash band and
// banner stay with the link plugged before.
class wizard_view final : public firmware_view_relay {
 public:
  using firmware_view_relay::firmware_view_relay;
  bool busy() override { return fw_update_busy(); }
  void com_timeouts_check() override { fw_com_timeouts_check(); }
  void open_for_selected(QWidget*) override {
    trobots_list* list = robots_list();
    open_for(list ? list->selected_device() : nullptr);
  }
  bool window_shown() override { return fw_update_form() && fw_update_form()->isVisible(); }
  QWidget* window() override { return fw_update_form(); }
};

// The write's window link from the wiring on: the wizard once the registry made it, the
// neutral answers before (nothing asks before the windows are made; the link just must not
// be counted as missing).
class wizard_window_link final : public fw_window_link {
 public:
  bool exists() override { return w().exists(); }
  bool visible() override { return w().visible(); }
  fw_update_stage stage() override { return w().stage(); }
  trobot_vodudoduz_parameters* target() override { return w().target(); }
  bool update_all_checked() override { return w().update_all_checked(); }
  bool cancel_requested() override { return w().cancel_requested(); }
  std::string file_path() override { return w().file_path(); }
  void set_file(const std::string& path) override { w().set_file(path); }
  bool enter_stage(fw_update_stage stage) override { return w().enter_stage(stage); }
  void back_to_file_select() override { w().back_to_file_select(); }
  void show_short_error(const std::string& text) override { w().show_short_error(text); }
  void show_refusal_box(const std::string& text) override { w().show_refusal_box(text); }
  std::string note_text() override { return w().note_text(); }
  void show_note(const std::string& text) override { w().show_note(text); }
  void show_error_note(const std::string& text) override { w().show_error_note(text); }
  void clear_note() override { w().clear_note(); }
  void set_stage_caption(const std::string& text) override { w().set_stage_caption(text); }
  void set_update_label(const std::string& text) override { w().set_update_label(text); }
  void prepare_command_run(trobot_vodudoduz_parameters& device, const std::string& path) override {
    w().prepare_command_run(device, path);
  }
  void show_plain_progress() override { w().show_plain_progress(); }
  void show_block_progress(const std::string& label, int32_t percent) override {
    w().show_block_progress(label, percent);
  }
  void show_devices_list(const std::string& lines) override { w().show_devices_list(lines); }
  void update_done(bool ok) override { w().update_done(ok); }

 private:
  static fw_window_link& w() {
    if (Tfw_update_form* form = fw_update_form()) return *form;
    return shared_stand_in<fw_window_stand_in>();
  }
};

// The wizard's services from the firmware area: the file offer (one for the program's
// life: it remembers the family's folder and the last folder) and the group box's
// decision, the default settings armed after a good update, and the flash indicator's
// looks for the message panel.
class wizard_services final : public fw_wizard_services {
 public:
  fw_offer_answer offer_file(const trobot_vodudoduz_parameters* target, std::string& last_folder) override {
    if (!last_folder.empty()) offer().last_folder = last_folder;
    const fw_offer_result r = offer().offer_file(target);
    last_folder = offer().last_folder;
    fw_offer_answer a;
    a.file = r.file;
    a.folder = r.folder;
    a.family = offer().family_key;
    a.reason = r.cannot && r.reason.empty() ? r.info_box : r.reason;
    a.cannot = r.cannot;
    return a;
  }
  fw_group_answer group_availability(const trobot_vodudoduz_parameters* target) override {
    trobots_list* list = robots_list();
    // Nothing in the program turns the library's relay mode on yet.
    const fw_group_update_answer r =
        fw_group_update_availability({.target = target, .device0 = list ? list->device0() : nullptr});
    fw_group_answer a;
    a.offered = r.offered;
    if (!r.caption.empty()) a.caption = r.caption;
    a.reason = r.reason;
    return a;
  }
  void arm_post_update_defaults(const std::string& cpu_id) override { post_update_default_schedule(cpu_id); }
  void cancel_post_update_defaults() override { post_update_default_cancel(); }
  // The banner goes to the panel whole (its label elides it); the form is fitted.
  fw_msg_look msg_look(const QFont&, int, const QFont& form_font, int form_width) override {
    return flash_msg_look(form_font, form_width);
  }

 private:
  // Made on first use: the program folder and build profile are known by then.
  fw_file_offer& offer() {
    if (!offer_) offer_ = std::make_unique<fw_file_offer>();
    return *offer_;
  }
  std::unique_ptr<fw_file_offer> offer_;
};

class map_opener final : public map_firmware_opener {
 public:
  void open_for_device(int32_t address) override {
    trobots_list* list = robots_list();
    if (list && address >= 0 && address <= 255) open_for(list->device(address));
  }
};

}  // namespace

void wire_firmware_window() {
  register_window("Tfw_update_form", [](QWidget* main) -> QWidget* { return new Tfw_update_form(main); });
  static wizard_window_link window_link;
  fw_links().window = &window_link;
  main_window_links& links = window_links();
  static wizard_view view(*links.firmware);
  links.firmware = &view;
  static wizard_services services;
  fw_wizard_links() = &services;
}

void plug_firmware_window_links(map_window_links& links) {
  static map_opener opener;
  links.firmware = &opener;
}

}  // namespace vz
