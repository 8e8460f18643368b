/*
 * Keeps the two waiting times of a radio block in step with its answered state. Marking it
 * unanswered starts the request time, its first read sets the read-start time, and an answer
 * clears both.
 */
#include "devices/records/radio_settings_set.h"

#include <cmath>


namespace vz {

void tradio_settings_set::set_answered(bool value) {
  if (value) {
    answered = true;
    requested_at = read_started_at = 0;
    return;
  }
  // A block that is already waiting keeps its request time, so marking it again does not postpone
  // answer_overdue().
  if (answered || requested_at == 0) {
    requested_at = mono_now();
    read_started_at = 0;
  }
  answered = false;
}

void tradio_settings_set::restart_timers() {
  if (answered || requested_at == 0) return;
  requested_at = mono_now();
  if (read_started_at != 0) read_started_at = requested_at;
}

void tradio_settings_set::start_second_timer() {
  if (!answered && read_started_at == 0) read_started_at = mono_now();
}

int32_t tradio_settings_set::seconds_since_request() const {
  if (answered || requested_at == 0) return 0;
  const double s = std::round(mono_now() - requested_at);
  return s < 0 ? 0 : int32_t(s);
}

bool tradio_settings_set::answer_overdue() const {
  return !answered && requested_at != 0 && mono_now() - requested_at > 2.0;
}

std::string tradio_settings_set::read_state_text() const {
  if (!regs_valid()) return "cached";
  return answered ? "read" : "unread";
}

}  // namespace vz
