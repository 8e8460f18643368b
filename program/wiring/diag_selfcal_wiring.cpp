// The ultrasound amplifier self-calibration window: made with the other windows at
// start-up; once it exists the device code's self-calibration answers, the polling's
// question and the selection reach it, and the Tools menu item and the amplifier-limit
// row open it.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "diagnostics/selfcal/selfcal_device_links.h"
#include "diagnostics/selfcal/window/us_selfcal_form.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {
QPointer<Tus_selfcal_form> g_selfcal_form;
}  // namespace

void wire_diag_selfcal() {
  static selfcal_record_devices devices;
  selfcal_links().devices = &devices;
  register_link_slot(selfcal_links().bench);
  register_window("Tus_selfcal_form", [](QWidget* main) -> QWidget* {
    auto* form = new Tus_selfcal_form(main);
    g_selfcal_form = form;
    static selfcal_block_windows answers(form->model);
    block_window_listeners().add("self-calibration window", answers);
    static selfcal_follows_devices asks(form->model);
    asks.listen(device_events());
    return form;
  });
  window_links().open_window["usound_self_calibration_item"] = [] {
    if (g_selfcal_form) g_selfcal_form->open_window(0);
  };
}

}  // namespace vz
