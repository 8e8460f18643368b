/*
 * Creates the one parameter panel when the main window arrives and passes the program's requests
 * on to it. The panel belongs to the main window and is watched through QPointer, so the null
 * checks also cover a panel that Qt has already deleted. The list is fetched through a function at
 * each use, as it may not exist when the host is made.
 */
#include "app/panel/panel_host.h"

#include <QMainWindow>
#include <QToolButton>

#include "app/shell/modifier_keys.h"
#include "base/state/global_state.h"
#include "devices/records/robots_list.h"

namespace vz {

namespace {

// The panel whose buttons show the Ctrl state (the listener is a plain function).
QPointer<Tvodudoduz_symb_form>& ctrl_panel() {
  // Goes null by itself when the panel is deleted, so the listener needs no removal.
  static QPointer<Tvodudoduz_symb_form> panel;
  return panel;
}

void show_ctrl_on_panel() {
  if (ctrl_panel()) ctrl_panel()->ctrl_changed(ctrl_pressed());
}

}  // namespace

void parameter_panel_host::hand_status_bar(QMainWindow* main_window, tstatus_bar*) {
  if (panel_ || !main_window) return;
  panel_ = new Tvodudoduz_symb_form(main_window);
  // The panel's Ctrl button holds Ctrl down for the whole program.
  modifier_keys_add_ctrl_source(
      [panel = panel_] { return panel && panel->ctrl_emulate_button()->isChecked(); });
  // Set before the listener is added, so a first call already finds the panel.
  ctrl_panel() = panel_;
  modifier_keys_add_listener(&show_ctrl_on_panel);
  panel_->enable_write_all(get_interface_mode() > 0);
  panel_->setVisible(parameter_panel_visible());
}

void parameter_panel_host::symb_processors_init() {
  if (panel_) panel_->bind_robots_list(list_());
}

void parameter_panel_host::refresh_all(bool flag) {
  if (!panel_) return;
  panel_->presenter().relayout();
  if (trobots_list* list = list_()) list->refresh_grid(flag);
}

void parameter_panel_host::show_row_at_top(int32_t grid_row) {
  if (panel_) panel_->set_top_row(grid_row);
}

void parameter_panel_host::release_ctrl_emulation() {
  if (panel_) panel_->release_ctrl_emulation();
}

void parameter_panel_host::above_user(bool above) {
  if (panel_) panel_->enable_write_all(above);
}

void parameter_panel_host::set_visible(bool visible) {
  if (!panel_) return;
  // Laid out before it appears, so no outdated rows flash up.
  if (visible) panel_->presenter().relayout();
  panel_->setVisible(visible);
}

bool parameter_panel_host::default_action(trobot_vodudoduz_parameters& device) {
  if (!panel_) return false;
  panel_->presenter().apply_defaults(device);
  return true;
}

}  // namespace vz
