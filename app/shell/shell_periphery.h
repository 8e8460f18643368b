// The shell's periphery as the main window and the start-up see it: the tool windows the
// registry makes (each given what it needs once made), the start-up's splash, the import of
// an earlier installation and the port hand-over, the bench lock banner's tick, the
// hand-over's status panel, the interface mode's reach into the menus, and where a
// settings notice shows.
#pragma once

#include <string>

#include "app/shell/main_window_links.h"
#include "app/shell/startup.h"
#include "app/tools/coord_enter_form.h"
#include "base/settings/settings_writer.h"
#include "base/util/switches.h"

namespace vz {

// What the coordinates dialog is given when it is made.
coord_enter_links& tool_window_coord_links();
// The map side of the coordinates dialog, for the dialog to come and the one made.
void set_coord_enter_map(coord_enter_map* map);
// Registers every tool window's maker with the window registry.
void register_tool_windows();

// The start-up's splash, the import of an earlier installation and the port hand-over.
class startup_steps_of_shell final : public startup_shell_steps {
 public:
  void splash_show(QWidget*) override;
  void splash_close(QWidget*) override;
  void installation_check() override;
  // The settings are read: the hand-over asks the viewer whether it holds the ports; the
  // start goes on unless the viewer keeps them.
  bool arbitrate_ports() override;
  void release_ports() override;
};

// The bench lock banner's check, and its text at the head of the main window's caption.
class bench_lock_of_banner final : public bench_lock_view {
 public:
  void tick() override;
  std::string banner_text() override;
};

// The hand-over's 100 ms tick, its state told in the status bar's fourth panel.
class handover_with_status final : public port_handover_view {
 public:
  static constexpr int kStatusPanel = 3;
  void tick() override;
};

// The interface-mode switch reaches the modifier keys and the main window's menus.
class interface_mode_of_shell final : public interface_mode_shell {
 public:
  bool ctrl_pressed() override;
  void main_window_mode(int) override;
  void menu_refresh() override;
};

// The settings tell the operator of a file they cannot read or write where the port
// refusal shows: the messages panels belong to the map window.
class settings_notice_to_status final : public settings_notice {
 public:
  void tell(const std::string& text) override;
};

}  // namespace vz
