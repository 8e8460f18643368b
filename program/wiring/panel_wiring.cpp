// The parameter panel: made with the main window's windows and docked at its right edge,
// bound to the device list once the device model has started, shown and hidden through
// the program's panel switch, and told of the interface mode.
#include <QMainWindow>
#include <QPointer>
#include <QToolButton>

#include "app/panel/parameter_panel.h"
#include "app/shell/main_window_links.h"
#include "app/shell/modifier_keys.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/startup.h"
#include "base/state/global_state.h"
#include "base/util/switches.h"
#include "devices/records/robots_list.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tvodudoduz_symb_form>& panel() {
  static QPointer<Tvodudoduz_symb_form> form;
  return form;
}

class panel_startup : public startup_panel_steps {
 public:
  void hand_status_bar(QMainWindow* main_window, tstatus_bar*) override {
    if (panel() || !main_window) return;
    panel() = new Tvodudoduz_symb_form(main_window);
    // The panel's Ctrl button holds Ctrl down for the whole program.
    modifier_keys_add_ctrl_source([] { return panel() && panel()->ctrl_emulate_button()->isChecked(); });
    modifier_keys_add_listener([] {
      if (panel()) panel()->ctrl_changed(ctrl_pressed());
    });
    panel()->enable_write_all(get_interface_mode() > 0);
    panel()->setVisible(parameter_panel_visible());
  }
  void symb_processors_init() override {
    if (panel()) panel()->bind_robots_list(robots_list());
  }
};

class panels_for_main_window : public parameter_panels_view {
 public:
  bool exist() override { return panel() != nullptr; }
  void refresh_all(bool flag) override {
    if (!panel()) return;
    panel()->presenter().relayout();
    if (trobots_list* list = robots_list()) list->refresh_grid(flag);
  }
};

class panels_for_mode : public interface_mode_panels {
 public:
  void release_ctrl_emulation() override {
    if (panel()) panel()->release_ctrl_emulation();
  }
  void above_user(bool above) override {
    if (panel()) panel()->enable_write_all(above);
  }
};

}  // namespace

void clear_commit_countdowns() {
  if (panel()) panel()->presenter().clear_commit_countdown();
}

void hold_commit_countdown(int32_t ticks) {
  if (!panel()) return;
  tsymb_vodudoduz_processor& presenter = panel()->presenter();
  if (presenter.commit_countdown() < ticks) presenter.start_commit_countdown(ticks);
}

bool panel_default_action(trobot_vodudoduz_parameters& device) {
  if (!panel()) return false;
  panel()->presenter().apply_defaults(device);
  return true;
}

void wire_parameter_panel() {
  static panel_startup startup;
  static panels_for_main_window for_main_window;
  static panels_for_mode for_mode;
  start_links().panels = &startup;
  window_links().panels = &for_main_window;
  switches_links().panels = &for_mode;
  // Showing lays the tree out first.
  set_parameter_panel_hook([](bool visible) {
    if (!panel()) return;
    if (visible) panel()->presenter().relayout();
    panel()->setVisible(visible);
  });
}

}  // namespace vz
