/*
 * Detects button presses by comparing each buttons word with the one before.
 */
#include "base/device_helpers/rovik_telemetry.h"

namespace vz {

void trovik_tele_data::update(int32_t word) {
  const bool press_1 = (word & 1) && !(state & 1);
  if (auto& edge = rovik_button_1_edge_hook()) edge(press_1);
  if (press_1) button_1_pressed = true;
  const bool press_2 = (word & 2) && !(state & 2);
  if (press_2) button_2_pressed = true;
  // Stored last because both tests need the previous word: 1 after 1 is no press.
  state = word;
}

std::function<void(bool press)>& rovik_button_1_edge_hook() {
  static std::function<void(bool)> hook;
  return hook;
}

}  // namespace vz
