// The installation's acoustic constants from the modem's settings: the speed of sound at
// the configured air temperature, the correction of a distance measured at the nominal
// 343 m/s, and the modem's distance offset. Without a device list the defaults stand
// (23 °C, no correction, no offset).
#pragma once

namespace vz {

// 331.3 + 0.606 · T metres per second, T the modem's air temperature.
float speed_of_sound();
// x · speed_of_sound() / 343; x unchanged without a device list.
float scale_by_speed_of_sound(float x);
// The modem's "Parameter A", which ultrasound distances get added.
float modem_parameter_a();

}  // namespace vz
