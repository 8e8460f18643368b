// The firmware update's flash indicator in the program: its messages go to the map
// window's lists and repaint the main window at once; a handled block redraws the caption,
// the status bar and the wizard's panel from it at once; the main window's periodic refresh
// runs its tick and its flash journal is the indicator's failure log (both answered by the
// main window's firmware link the wizard plugged).
#include <QCoreApplication>
#include <QWidget>

#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "base/state/stand_ins.h"
#include "firmware/fw_flash_display_on_checks.h"
#include "firmware/fw_flash_indicator.h"
#include "firmware/window/fw_update_form.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_firmware() {
  static fw_flash_display_on_checks display(
      &map_window_checks,
      [] {
        if (QWidget* w = main_form()) w->repaint();
        QCoreApplication::processEvents();
      },
      [] {
        if (Tmainform* f = main_form()) f->show_flash_marks();
        if (Tfw_update_form* wizard = fw_update_form(); wizard && wizard->isVisible()) wizard->fw_refresh_msg_panel(false);
      });
  flash_links().display = &display;
  note_flash_stand_ins();
}

}  // namespace vz
