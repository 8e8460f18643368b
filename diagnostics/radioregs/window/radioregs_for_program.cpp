/*
 * Forwards register blocks and mismatch reports to windows that may not exist. Each call asks the
 * getter for the window again and does nothing when it answers null, so no window pointer is kept
 * between calls.
 */
#include "diagnostics/radioregs/window/radioregs_for_program.h"

#include "devices/records/robots_list.h"
#include "diagnostics/radioregs/window/dev_err_form.h"
#include "diagnostics/radioregs/window/radio_regs_form.h"

namespace vz {

void register_window_view::show_registers(const std::array<uint8_t, kRadioChipRegisters>& registers) {
  if (Tradio_regs_form* w = window_()) w->show_registers(registers);
}

void register_window_view::show_window(bool shown) {
  Tradio_regs_form* w = window_();
  if (!w) return;
  if (shown) {
    w->show();
    w->raise();
  } else {
    w->hide();
  }
}

void mismatch_window_view::report_parameter_mismatch(const trobot_vodudoduz_parameters& device) {
  if (Tdev_err_form* w = window_()) w->report_parameter_mismatch(device);
}

// Finds the selected device in the program's list and hands it to the overload above; no list or
// no selection means no report.
void mismatch_window_view::report_parameter_mismatch() {
  trobots_list* list = robots_list();
  if (trobot_vodudoduz_parameters* d = list ? list->selected_device() : nullptr)
    report_parameter_mismatch(*d);
}

void mismatch_window_view::show_for_device(int32_t address) {
  trobots_list* list = robots_list();
  trobot_vodudoduz_parameters* d = list ? list->device_by_address(address) : nullptr;
  Tdev_err_form* w = window_();
  if (!w || !d) return;
  // Showing comes before reporting because the window ignores reports while it is hidden; the
  // other order would leave it with old or empty contents.
  w->show();
  w->raise();
  w->report_parameter_mismatch(*d);
}

}  // namespace vz
