#include "app/panel/main_presenter.h"

#include <array>

#include "base/logs/actions_log.h"
#include "base/settings/global_params.h"
#include "devices/blocks/network_blocks.h"
#include "devices/links/device_links.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

constexpr uint8_t kMiscZeroImu = 3;
constexpr size_t kZeroImuPayload = 100;

void stream_capture_off() { device_links().map_view->stream_capture_off(); }

}  // namespace

tsymb_vodudoduz_processor_main::tsymb_vodudoduz_processor_main(parameter_grid_view& view, main_panel_view& main_view)
    : tsymb_vodudoduz_processor(view), main_view_(main_view) {}

void tsymb_vodudoduz_processor_main::bind_robots_list(trobots_list* list) {
  robots_ = list;
  bind_devices_list(list);
}

void tsymb_vodudoduz_processor_main::create_editors() {
  hide_editors();
  applying_ = true;
  main_view_.set_upload_via_radio(gparams().upload_defaults_via_radio, true);
  main_view_.set_apply_default_after_update(gparams().apply_default_after_update);
  applying_ = false;
}

void tsymb_vodudoduz_processor_main::relayout() {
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

bool tsymb_vodudoduz_processor_main::shows_foreign_rows(const trobot_vodudoduz_parameters_basedev* device) const {
  return dynamic_cast<const trobot_vodudoduz_parameters_robot*>(device) != nullptr;
}

void tsymb_vodudoduz_processor_main::copy_cpu_id() {
  trobot_vodudoduz_parameters* d = robots_ ? robots_->selected_device() : nullptr;
  if (d && d->rows.cpu_id) main_view_.copy_to_clipboard(d->rows.cpu_id->value_text());
}

void tsymb_vodudoduz_processor_main::zero_imu() {
  if (!robots_) return;
  hide_editors();
  stream_capture_off();
  trobot_vodudoduz_parameters* d = robots_->selected_device();
  if (!d) return;
  const std::array<uint8_t, kZeroImuPayload> zeros{};
  send_misc_command(*d, kMiscZeroImu, zeros.data(), zeros.size(), 0);
  log_action_device_zero_imu(d->radio_address);
}

void tsymb_vodudoduz_processor_main::upload_via_radio_changed(bool ticked) {
  if (applying_) return;
  gparams().upload_defaults_via_radio = ticked;
  save_global_params();
}

void tsymb_vodudoduz_processor_main::apply_default_after_update_changed(bool ticked) {
  if (applying_) return;
  applying_ = true;
  gparams().apply_default_after_update = ticked;
  save_global_params();
  applying_ = false;
}

}  // namespace vz
