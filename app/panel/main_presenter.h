// The parameter panel's own presenter: the grid presenter with the panel's extra actions
// (Default, copy the CPU id, zero the IMU), the check boxes bound to program settings, and the map's
// stream capture switched off by every device action. GUI thread only.
#pragma once

#include <string>

#include "devices/params/grid_presenter.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

// What the main presenter needs of the panel beyond the grid.
class main_panel_view {
 public:
  virtual ~main_panel_view() = default;
  virtual void copy_to_clipboard(const std::string& text) = 0;
  virtual void set_upload_via_radio(bool checked, bool enabled) = 0;
  virtual void set_apply_default_after_update(bool checked) = 0;
  virtual bool upload_via_radio_ticked() const = 0;
};

class tsymb_vodudoduz_processor_main : public tsymb_vodudoduz_processor {
 public:
  tsymb_vodudoduz_processor_main(parameter_grid_view& view, main_panel_view& main_view);

  // The check boxes take their settings without running their change handlers.
  void create_editors();
  void bind_robots_list(trobots_list* list);

  void refresh() override;
  void relayout() override;
  void read_all() override;
  void write_all() override;
  void write_modified() override;
  void cancel_changes() override;
  void reset_device() override;
  void sleep_device() override;
  void wake_device() override;
  void time_sync() override;
  bool shows_foreign_rows(const trobot_vodudoduz_parameters_basedev* device) const override;

  // The Default button: the selected device's defaults file when it is device 0 or the
  // upload via radio is ticked (and the port unit allows it), else the device's built-in
  // defaults command.
  void default_click();
  void apply_defaults(trobot_vodudoduz_parameters& device);
  void copy_cpu_id();
  void zero_imu();
  void upload_via_radio_changed(bool ticked);
  void apply_default_after_update_changed(bool ticked);
  void keep_radio_changed(bool ticked);

 private:
  main_panel_view& main_view_;
  trobots_list* robots_ = nullptr;
  const trobot_vodudoduz_parameters_basedev* laid_out_ = nullptr;  // the device the grid was laid out for
  bool applying_ = false;  // the presenter itself sets a check box
};

}  // namespace vz
