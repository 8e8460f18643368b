#include "diagnostics/radioregs/radioregs_links.h"

#include "devices/records/radio_settings_set.h"

namespace vz {

void rows_with_register_view::apply_radio_regs(trobot_vodudoduz_parameters& device, const tradio_settings_set& set) {
  next_.apply_radio_regs(device, set);
  if (view) view->show_registers(set.registers);
}

void mismatch_follows_selection::listen(device_event_lists& events) {
  events.selected.add("parameter mismatch window",
                      [this](const trobot_vodudoduz_parameters* device) { device_selected(device); });
}

void mismatch_follows_selection::device_selected(const trobot_vodudoduz_parameters* device) {
  if (view && device) view->report_parameter_mismatch(*device);
}

}  // namespace vz
