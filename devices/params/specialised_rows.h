// Rows whose value is more than a stored number or text: a geographic coordinate typed
// as a lettered text, the power-save switch with the reason that keeps the device awake,
// and the device's position in metres. Texts the operator types are checked before they
// reach the row: a text that does not read leaves the row as it was.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devices/params/choice_rows.h"
#include "devices/params/text_rows.h"

namespace vz {

// The letters and limit of one geographic axis.
struct geo_axis {
  char positive;  // north or east, upper case; its lower-case twin is accepted too
  char negative;  // south or west
  int32_t limit_degrees;
};
constexpr geo_axis kLatitude{'N', 'S', 90};
constexpr geo_axis kLongitude{'E', 'W', 180};

// "S33.0688197" for -330688197; the magnitude is capped at the axis limit.
std::string geo_text(const geo_axis& axis, int32_t degrees_e7);
// The operator's text in degrees x 10^7: a letter, "-" or a digit first, then a number
// with '.' or ','. Nothing for any other text, a negative number, or a value that does
// not fit 32 bits.
std::optional<int32_t> parse_geo_text(const geo_axis& axis, std::string_view text);

class tvodudoduz_parameter_geopos : public tvodudoduz_parameter_text {
 public:
  tvodudoduz_parameter_geopos(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                              tmystrings_index caption_id, const geo_axis& axis);
  const char* kind_name() const override { return "geopos"; }
  // The device's value (degrees x 10^7).
  void set_degrees_e7(int32_t value);
  // The operator's text: taken when it differs and reads, else the row stays as it was.
  bool take_editor_text(const std::string& new_text) override;

  geo_axis axis;
  int32_t degrees_e7 = 0;
};

// On, it also tells why the device keeps from saving power (the low five bits of the
// reason code that the state data carries).
class tvodudoduz_parameter_power_save : public tvodudoduz_parameter_enabling {
 public:
  tvodudoduz_parameter_power_save(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "power_save"; }
  std::string value_text() const override;
  uint16_t reason_code = 0;
};

// "x ; y" in metres with three decimals, from millimetres.
class tvodudoduz_parameter_coordinates_m2 : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameter_coordinates_m2(tsymb_vodudoduz_devices_list* list,
                                      trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "coordinates"; }
  std::string value_text() const override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  void set_x_millimetres(int32_t value);
  void set_y_millimetres(int32_t value);
  int32_t x_mm = 0;
  int32_t y_mm = 0;
};

}  // namespace vz
