// The program's one parameter panel: made when the main window hands over its status bar
// and docked at its right edge, bound to the device list once the device model has started,
// shown and hidden through the program's panel switch, and told of the interface mode.
// Before it is made every call is a no-op with a neutral answer.
#pragma once

#include <QPointer>

#include "app/panel/parameter_panel.h"
#include "app/shell/main_window_links.h"
#include "app/shell/startup.h"
#include "base/util/switches.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

class parameter_panel_host final : public startup_panel_steps,
                                   public parameter_panels_view,
                                   public interface_mode_panels {
 public:
  explicit parameter_panel_host(trobots_list* (*list)()) : list_(list) {}

  // Start-up: the panel is made once, its Ctrl button joins the program's Ctrl key, its
  // "write all" follows the interface mode and its visibility the saved setting.
  void hand_status_bar(QMainWindow* main_window, tstatus_bar* status_bar) override;
  void symb_processors_init() override;

  bool exist() override { return panel_ != nullptr; }
  void refresh_all(bool flag) override;
  void show_row_at_top(int32_t grid_row) override;

  void release_ctrl_emulation() override;
  void above_user(bool above) override;

  // Showing lays the tree out first.
  void set_visible(bool visible);
  // The panel's Default action for a device; false when there is no panel.
  bool default_action(trobot_vodudoduz_parameters& device);

  Tvodudoduz_symb_form* panel() const { return panel_.data(); }

 private:
  trobots_list* (*list_)();
  QPointer<Tvodudoduz_symb_form> panel_;
};

}  // namespace vz
