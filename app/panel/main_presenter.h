// The parameter panel's own presenter: the grid presenter with the panel's extra actions
// (Default, copy the CPU id, zero the IMU, write the Wi-Fi/UDP files), the check boxes bound
// to program settings, and the map's stream capture switched off by every device action.
// GUI thread only.
#pragma once

#include <string>

#include "devices/params/grid_presenter.h"
#include "devices/records/list_links.h"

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
  // Puts a control on a grid row (at the caption column's right edge); -1 hides it.
  virtual void place_row_control(row_control control, int32_t grid_row) = 0;
  // The location-update trigger was sent: its button shows green for a few ticks.
  virtual void location_trigger_sent() = 0;
};

// What the panel's buttons start in the map window.
class main_panel_links {
 public:
  virtual ~main_panel_links() = default;
  // Device 0, a modem updating locations on request, is asked for a location update
  // now; false when nothing was sent.
  virtual bool location_update_now() = 0;
};

class main_panel_links_stand_in : public main_panel_links, public stand_in {
 public:
  main_panel_links_stand_in() : stand_in("parameter panel -> map window's manual location update") {}
  bool location_update_now() override { return false; }
};

main_panel_links*& main_panel_link();

class tsymb_vodudoduz_processor_main : public tsymb_vodudoduz_processor, public panel_row_controls {
 public:
  tsymb_vodudoduz_processor_main(parameter_grid_view& view, main_panel_view& main_view);
  ~tsymb_vodudoduz_processor_main() override;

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
  void send_reset(trobot_vodudoduz_parameters_basedev& device, bool all) override;
  bool shows_foreign_rows(const trobot_vodudoduz_parameters_basedev* device) const override;

  // The Default button: the selected device's defaults file when it is device 0 or the
  // upload via radio is ticked (and the port unit allows it), else the device's built-in
  // defaults command.
  void default_click();
  void apply_defaults(trobot_vodudoduz_parameters& device);
  void copy_cpu_id();
  void zero_imu();
  // "Write Wi-Fi/UDP": the shown device's network files are written from its rows.
  void write_network_settings();
  void upload_via_radio_changed(bool ticked);
  void apply_default_after_update_changed(bool ticked);
  void keep_radio_changed(bool ticked);
  // The row controls: the update-rate boost's Activate and the manual location update.
  void activate_update_rate_boost();
  void location_update_trigger();
  void place_row_control(row_control control, int32_t grid_row) override {
    main_view_.place_row_control(control, grid_row);
  }

 private:
  main_panel_view& main_view_;
  trobots_list* robots_ = nullptr;
  const trobot_vodudoduz_parameters_basedev* laid_out_ = nullptr;  // the device the grid was laid out for
  bool applying_ = false;  // the presenter itself sets a check box
};

}  // namespace vz
