/*
 * Passes device events on to the register and mismatch views. Each link reads its view pointer
 * when the event arrives, so a view may be set after listen or be null, in which case the event is
 * dropped.
 */
#include "diagnostics/radioregs/radioregs_links.h"

#include "devices/records/radio_settings_set.h"

namespace vz {

void register_view_follows_reads::listen(device_event_lists& events) {
  // The handler captures this object by address, so the object must stay alive and in place while
  // the event can still fire.
  events.radio_registers_read.add("radio registers window",
                                  [this](const trobot_vodudoduz_parameters&, const tradio_settings_set& set) {
                                    registers_read(set);
                                  });
}

void register_view_follows_reads::registers_read(const tradio_settings_set& set) {
  if (view) view->show_registers(set.registers);
}

void mismatch_follows_selection::listen(device_event_lists& events) {
  events.selected.add("parameter mismatch window",
                      [this](const trobot_vodudoduz_parameters* device) { device_selected(device); });
}

void mismatch_follows_selection::device_selected(const trobot_vodudoduz_parameters* device) {
  // A selection of nothing (null) leaves the view with its last contents.
  if (view && device) view->report_parameter_mismatch(*device);
}

}  // namespace vz
