/*
 * Hands each sniffer record to the window; while the getter returns null the record is dropped.
 */
#include "diagnostics/links/live_sniffer_on_sniffer_window.h"

#include "diagnostics/sniffer/window/sniffer_form.h"

namespace vz {

void live_sniffer_on_sniffer_window::sniffer_packet(const radio_sniffer& record) {
  if (Tsniffer_form* w = window_()) w->add_packet(record);
}

}  // namespace vz
