// The installation's acoustic constants from the modem's settings (device 0's "Temperature
// of air, °C" and "Parameter A" rows): the speed of sound at the configured air
// temperature, the correction of a distance measured at the nominal 343 m/s, and the
// modem's distance offset. Without a device list the defaults stand (23 °C, no correction,
// no offset).
#pragma once

#include <cstdint>

namespace vz {

class trobots_list;

// Device 0's acoustic rows as the constants read them.
class modem_acoustic_rows {
 public:
  virtual ~modem_acoustic_rows() = default;
  virtual bool device_list_exists() = 0;
  virtual int32_t air_temperature() = 0;
  virtual double parameter_a() = 0;
};

// The rows of device 0 of one device list or, without one given, of whichever list the
// program runs now (looked up at every call, so a list made later is read).
class device_list_acoustic_rows : public modem_acoustic_rows {
 public:
  explicit device_list_acoustic_rows(const trobots_list* list = nullptr) : list_(list) {}
  bool device_list_exists() override;
  int32_t air_temperature() override;
  double parameter_a() override;

 private:
  const trobots_list* list() const;
  const trobots_list* list_;
};

// Where the constants read the rows: device 0 of the program's device list until a test
// plugs other rows (GUI thread).
modem_acoustic_rows*& acoustic_rows_link();

// 331.3 + 0.606 · T metres per second, T the modem's air temperature.
float speed_of_sound();
// x · speed_of_sound() / 343; x unchanged without a device list.
float scale_by_speed_of_sound(float x);
// The modem's "Parameter A", which ultrasound distances get added.
float modem_parameter_a();

}  // namespace vz
