/*
 * Turns the panel's buttons and check boxes into work on the bound device list. Device actions run
 * through the base grid presenter or the device operations, and the map's stream capture is ended
 * along the way. Defaults, the CPU id and the IMU act on the list's selected device, while layout,
 * write state and the network files follow the device shown in the grid. Check boxes are filled
 * from the global settings and their handlers save back to them, with applying_ breaking that
 * loop. Until a list is bound, the actions that need one do nothing.
 */
#include "app/panel/main_presenter.h"

#include <array>
#include <filesystem>

#include "base/logs/actions_log.h"
#include "base/settings/global_params.h"
#include "base/device_helpers/device_type_helpers.h"
#include "devices/blocks/block_operations.h"
#include "devices/blocks/network_blocks.h"
#include "devices/blocks/network_settings.h"
#include "devices/defaults/defaults_unit.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/radio_change_journal.h"
#include "devices/records/robots_list.h"
#include "devices/requests/async_items.h"
#include "tessaro.h"

namespace vz {

namespace {


constexpr int kNotFoundSeconds = 10;
constexpr uint32_t kNotFoundColour = 0x0000FF;

void stream_capture_off() { device_links().map_view->stream_capture_off(); }
const char* truth(bool value) { return value ? "True" : "False"; }

}  // namespace

tsymb_vodudoduz_processor_main::tsymb_vodudoduz_processor_main(parameter_grid_view& view, main_panel_view& main_view)
    : tsymb_vodudoduz_processor(view), main_view_(main_view) {}

// The list's back pointer is cleared only while it still names this presenter, so a presenter
// bound later keeps its own link.
tsymb_vodudoduz_processor_main::~tsymb_vodudoduz_processor_main() {
  if (robots_ && robots_->row_controls == this) robots_->row_controls = nullptr;
}

main_panel_links*& main_panel_link() {
  static main_panel_links* link = &shared_stand_in<main_panel_links_stand_in>();
  return link;
}

void tsymb_vodudoduz_processor_main::bind_robots_list(trobots_list* list) {
  // The old list lets go before the new one is stored; otherwise it would go on calling a
  // presenter that no longer follows it. A null list just unbinds.
  if (robots_ && robots_->row_controls == this) robots_->row_controls = nullptr;
  robots_ = list;
  if (list) list->row_controls = this;
  bind_devices_list(list);
}

void tsymb_vodudoduz_processor_main::activate_update_rate_boost() {
  if (!robots_) return;
  hide_editors();
  robots_->activate_update_rate_boost();
}

void tsymb_vodudoduz_processor_main::location_update_trigger() {
  if (main_panel_link()->location_update_now()) main_view_.location_trigger_sent();
}

void tsymb_vodudoduz_processor_main::create_editors() {
  hide_editors();
  // Setting a check box fires its toggled handler, which would save the settings just read;
  // applying_ makes those handlers return at once.
  applying_ = true;
  main_view_.set_upload_via_radio(gparams().upload_defaults_via_radio, true);
  main_view_.set_apply_default_after_update(gparams().apply_default_after_update);
  applying_ = false;
}

void tsymb_vodudoduz_processor_main::relayout() {
  // Recorded for refresh(), which compares it with the device then shown and lays the grid out
  // again when they differ.
  laid_out_ = shown();
  tsymb_vodudoduz_processor::relayout();
}

void tsymb_vodudoduz_processor_main::refresh() {
  tsymb_vodudoduz_processor::refresh();
  // Another device came to be shown without a relayout: the grid must not keep the rows
  // of the one before.
  if (devices_list() && shown() != laid_out_) relayout();
  if (robots_) {
    main_view_.set_upload_via_radio(gparams().upload_defaults_via_radio, !robots_->port_unit_type_51_53_or_bit5());
  }
  // The write buttons follow the shown tree's rows.
  if (trobot_vodudoduz_parameters_basedev* d = shown()) d->notify_write_state();
}

// The base action runs first through an explicitly qualified call, then capture ends. An
// unqualified call would land in the same override and recurse without end.
#define VZ_THEN_CAPTURE_OFF(op)                  \
  void tsymb_vodudoduz_processor_main::op() {    \
    tsymb_vodudoduz_processor::op();             \
    stream_capture_off();                        \
  }
VZ_THEN_CAPTURE_OFF(read_all)
VZ_THEN_CAPTURE_OFF(write_all)
VZ_THEN_CAPTURE_OFF(write_modified)
VZ_THEN_CAPTURE_OFF(cancel_changes)
VZ_THEN_CAPTURE_OFF(reset_device)
VZ_THEN_CAPTURE_OFF(sleep_device)
VZ_THEN_CAPTURE_OFF(wake_device)
VZ_THEN_CAPTURE_OFF(time_sync)
#undef VZ_THEN_CAPTURE_OFF

// A device record's reset goes out as a request once the link is ready and the device
// confirmed; a record of another kind has none.
void tsymb_vodudoduz_processor_main::send_reset(trobot_vodudoduz_parameters_basedev& device, bool all) {
  if (auto* record = dynamic_cast<trobot_vodudoduz_parameters*>(&device)) force_reset(*record, all);
}

bool tsymb_vodudoduz_processor_main::shows_foreign_rows(const trobot_vodudoduz_parameters_basedev* device) const {
  return dynamic_cast<const trobot_vodudoduz_parameters_robot*>(device) != nullptr;
}

void tsymb_vodudoduz_processor_main::default_click() {
  if (trobot_vodudoduz_parameters* d = robots_ ? robots_->selected_device() : nullptr) apply_defaults(*d);
}

void tsymb_vodudoduz_processor_main::apply_defaults(trobot_vodudoduz_parameters& d) {
  hide_editors();
  stream_capture_off();
  // For a device other than device 0, a ticked box asks for the file, but a port unit that reports
  // type 51, 53 or bit 5 turns that back into the built-in command.
  const bool via_radio = main_view_.upload_via_radio_ticked();
  // Device 0 is on the cable: its file always goes. Units that cannot take a file over
  // the radio get the built-in command instead.
  bool upload = d.is_device0() || (via_radio && !(robots_ && robots_->port_unit_type_51_53_or_bit5()));
  def_trace("click_main dev " + std::to_string(d.radio_address) + " chb=True uplr=" + truth(via_radio) +
            " upload=" + truth(upload));
  d.select_usa_profile_for_defaults();
  std::string file;
  if (upload) {
    bool found = false;
    file = defaults_template_name(d, found);
    def_trace(std::string("find_defaults_file: found=") + truth(found) + " fn=" + file);
    // A missing file with a known name stops here, so nothing is sent, journalled or logged. With
    // an empty name, upload becomes false below and the built-in command is used.
    if (!found && !file.empty()) {
      device_links().map_view->left_panel_message(
          "Defaults file not found: " + std::filesystem::path(file).filename().string(), kNotFoundSeconds,
          kNotFoundColour);
      return;
    }
    upload = found;
  }
  if (upload) {
    const bool started = apply_defaults_template(d, file);
    def_trace(std::string("upload_defaults_start=") + truth(started));
    if (started && (device_type_is_beacon(d.type_code) || device_type_is_modem(d.type_code)))
      device_links().firmware->rearm_default_after_update(uid_short_hex(d.cpu_id.data()));
  } else {
    def_trace("simple write_misc_command_default");
    set_radio_profile(d, 0);
  }
  journal_defaults_apply(&d, "GUI Default button");
  log_action_device_default(d.radio_address);
}

void tsymb_vodudoduz_processor_main::copy_cpu_id() {
  trobot_vodudoduz_parameters* d = robots_ ? robots_->selected_device() : nullptr;
  if (d && d->rows.cpu_id) main_view_.copy_to_clipboard(d->rows.cpu_id->value_text());
}

void tsymb_vodudoduz_processor_main::zero_imu() {
  if (!robots_) return;
  hide_editors();
  stream_capture_off();
  // Editors are closed and capture is ended even when no device turns out to be selected.
  trobot_vodudoduz_parameters* d = robots_->selected_device();
  if (!d) return;
  send_zero_imu(*d);
  log_action_device_zero_imu(d->radio_address);
}

void tsymb_vodudoduz_processor_main::write_network_settings() {
  if (auto* d = dynamic_cast<trobot_vodudoduz_parameters*>(shown())) d->ensure_network_settings().request_write();
}

void tsymb_vodudoduz_processor_main::upload_via_radio_changed(bool ticked) {
  if (applying_) return;
  gparams().upload_defaults_via_radio = ticked;
  save_global_params();
}

void tsymb_vodudoduz_processor_main::keep_radio_changed(bool ticked) { keep_radio() = ticked; }

void tsymb_vodudoduz_processor_main::apply_default_after_update_changed(bool ticked) {
  if (applying_) return;
  // Held during the save too, so a change reported back meanwhile does not start a second save.
  applying_ = true;
  gparams().apply_default_after_update = ticked;
  save_global_params();
  applying_ = false;
}

}  // namespace vz
