/*
 * Hands each handover record to the window with its beacon's address; while the getter returns
 * null the record is dropped.
 */
#include "diagnostics/links/rovik_info_sink_on_handover_window.h"

#include "diagnostics/handover/window/rovik_info_form.h"

namespace vz {

void rovik_info_sink_on_handover_window::rovik_info(uint8_t address, const rovik_info_record& record) {
  if (Trovik_info_form* w = window_()) w->rovik_info(address, record);
}

}  // namespace vz
