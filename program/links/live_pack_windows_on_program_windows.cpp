/*
 * Passes reports from the live stream straight on to the program's windows and keeps nothing
 * itself, so a beacon or an oscilloscope chunk that arrives while its window pointer is null is
 * dropped, not queued.
 */
#include "program/links/live_pack_windows_on_program_windows.h"

#include <cstddef>

#include "app/tools/ai_track_record_form.h"
#include "diagnostics/rxosc/window/usound_rx_ai_form.h"
#include "map/window/map_side_windows.h"
#include "program/wiring/rxosc_windows.h"
#include "program/wiring/wiring.h"

namespace vz {

void live_pack_windows_on_program_windows::beacon_found(int32_t address, int32_t rssi) {
  if (Tpreliminary_search_beacons_form* w = beacon_search_window()) w->add_beacon(address, rssi, false);
}

// The length must be zero or more: the cast to size_t would turn -1 into the largest size_t value.
void live_pack_windows_on_program_windows::ai_track_frame(const uint8_t* payload, int32_t length) {
  ai_track_add_track_point(payload, size_t(length));
}

void live_pack_windows_on_program_windows::ai_oscill_frame(const uint8_t* payload, int32_t length) {
  if (Tusound_rx_ai_form* w = recording_oscilloscope_window()) w->ai_log_add_frame(payload, size_t(length));
}

}  // namespace vz
