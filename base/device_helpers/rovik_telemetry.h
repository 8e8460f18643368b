// Press events of the two push buttons some mobile beacons carry. Every state-data answer
// brings the buttons word (bit 0 button 1, bit 1 button 2, 1 = down); a press is the moment
// a bit goes from up to down, and each press latches the button's flag. Every press test of
// button 1 goes to the rovik buttons window, which acts on its own rising edge.
#pragma once

#include <cstdint>
#include <functional>

namespace vz {

class trovik_tele_data {
 public:
  void update(int32_t word);

  int32_t state = 0;  // the last word received
  bool button_1_pressed = false;  // latched; never cleared here
  bool button_2_pressed = false;
};

// The rovik buttons window's edge input; the window installs it when it is created.
std::function<void(bool press)>& rovik_button_1_edge_hook();

}  // namespace vz
