/*
 * Passes the log player's clear, add and fill calls to the log view window, one for one and in the
 * order they arrive. Lines added while the getter returns null are lost, and a later fill_grid()
 * does not bring them back.
 */
#include "diagnostics/links/playback_log_view_on_log_view_window.h"

#include "diagnostics/rovikstatus/window/rovik_log_view_form.h"

namespace vz {

void playback_log_view_on_log_view_window::clear_records() {
  if (Trovik_log_view_form* w = window_()) w->clear_records();
}

void playback_log_view_on_log_view_window::add_log_line(int64_t time_ms, uint8_t sub_type, const uint8_t* bytes,
                                                        int32_t count) {
  if (Trovik_log_view_form* w = window_()) w->add_log_line(time_ms, sub_type, bytes, count);
}

void playback_log_view_on_log_view_window::fill_grid() {
  if (Trovik_log_view_form* w = window_()) w->fill_grid();
}

}  // namespace vz
