// Rows whose value is more than a stored number or text: a geographic coordinate typed
// as a lettered text, the power-save switch with the reason that keeps the device awake,
// the device's position in metres, and the hook rows whose value shows, hides or greys
// other rows of their device. Texts the operator types are checked before they reach the
// row: a text that does not read leaves the row as it was.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "devices/params/choice_rows.h"
#include "devices/params/group_rows.h"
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

// The device's time since its reset, "h:m:s", followed by when the PC last saw it change
// and how many whole seconds ago. A device whose counter stands still shows that age
// growing.
class tvodudoduz_parameter_time : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameter_time(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "device_time"; }
  std::string value_text() const override;
  // A new count (seconds) notes the change's wall time and mono stamp, and tells the
  // record that the device was heard.
  void set_device_time(int32_t seconds);
  void set_state_flag(bool flag);
  // Whole seconds (nearest) since the count last changed.
  int32_t seconds_since_change() const;
  bool changed_over_40s() const;

  int32_t device_seconds = 0;
  bool state_flag = false;
  double changed_at = 0;    // mono seconds
  std::string change_text;  // " / " and the wall time of the change
};

// The Wi-Fi/UDP group: while the device reports its Wi-Fi state, the header shows that
// state in green in place of "expand"/"collapse".
class tvodudoduz_parameters_group_wifi_udp : public tvodudoduz_parameters_group {
 public:
  tvodudoduz_parameters_group_wifi_udp(tsymb_vodudoduz_devices_list* list,
                                       trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "group_wifi"; }
  std::string value_text() const override;
  bool colours(int32_t row, color_t& background, color_t& font) override;
  // The Wi-Fi status the stream reports (at most 255 characters are kept).
  void set_summary(const std::string& text, bool valid);

  std::string summary;
  bool summary_valid = false;
};

// The Wi-Fi password shows in clear only while the device's "Show password" row is on.
class tvodudoduz_parameter_wifi_pwd_masked_text : public tvodudoduz_parameter_masked_text {
 public:
  tvodudoduz_parameter_wifi_pwd_masked_text(tsymb_vodudoduz_devices_list* list,
                                            trobot_vodudoduz_parameters_basedev* device,
                                            tmystrings_index caption_id, int32_t flags);
  const char* kind_name() const override { return "wifi_password"; }
  bool is_masked() const override;
  // The device's "Show password" row; without one the password stays masked.
  const tvodudoduz_parameter_enabling* show_password = nullptr;
};

// The radio system profile: each entry stands for its profile's band (the entry's code);
// the row keeps the band of the profile it selects, and the device's transmit power
// captions follow it.
class tvodudoduz_parameter_system_profile : public tvodudoduz_parameter_enum {
 public:
  using tvodudoduz_parameter_enum::tvodudoduz_parameter_enum;
  const char* kind_name() const override { return "system_profile"; }
  void set_value(int32_t new_index) override;
  int32_t band = 0;  // Band_Id of the selected profile
};

// ---- Hook rows ----

// The rows whose set changes other rows of the same device.
enum class row_hook {
  wifi,               // the Wi-Fi/UDP rows apply only while Wi-Fi is on
  telemetry_stream,   // the telemetry interval follows the stream
  stationary_stream,  // the stationary beacons' interval follows their stream
  output_mode,        // fusion or raw IMU output rows
  serial_mode,        // the NMEA rows and the hubrex's RX state
  sleep_timeout,      // sleep with external power only with the timeout
  amplifier_mode,     // the manual amplifier only in manual mode
  threshold_mode,     // the threshold to noise only in automatic mode
  pairing,            // the pair rows only while paired
  rovik_mode,         // the device button shows the mode
  device_time,        // the device's time moved: it was heard
  debug_regs_log,     // off closes the register log file
  system_profile,     // the transmit power captions follow the profile's band
  selfcal_window,     // the calibrated amplifier limit was clicked: the window opens
  system_check,       // MF NIA waits for the system check's verdict: it runs at once
};

// The device record applies a hook row's side effect once the row took a value (for the
// pairing row: before, with the new entry). A device that is no record gets none.
class row_hook_target {
 public:
  virtual ~row_hook_target() = default;
  virtual void hook_row_set(row_hook hook, int32_t index) = 0;
};

// Hands a hook row's set to its device when the device is a record that takes hooks.
void run_row_hook(trobot_vodudoduz_parameters_basedev* device, row_hook hook, int32_t index);

// An on/off or enumerated row with a hook. Every set runs it, the device's answers as much
// as the operator's changes.
template <class Base, row_hook Hook, bool Before = false>
class thook_row : public Base {
 public:
  using Base::Base;
  void set_value(int32_t new_index) override {
    if (this->busy) return;
    if constexpr (Before) {
      const int32_t n = this->entry_count();
      fire(n > 0 ? std::clamp(new_index, 0, n - 1) : 0);
      Base::set_value(new_index);
    } else {
      Base::set_value(new_index);
      fire(this->index);
    }
  }

 private:
  void fire(int32_t index) {
    run_row_hook(this->device, Hook, index);
  }
};

#define VZ_HOOK_ROW(name, base, hook, before, kind)                \
  class name : public thook_row<base, hook, before> {              \
   public:                                                          \
    using thook_row<base, hook, before>::thook_row;                 \
    const char* kind_name() const override { return kind; }        \
  };
VZ_HOOK_ROW(tvodudoduz_parameter_wifi_enabled, tvodudoduz_parameter_enabling, row_hook::wifi, false, "wifi_enabled")
VZ_HOOK_ROW(tvodudoduz_parameter_stream_telemetry, tvodudoduz_parameter_enabling, row_hook::telemetry_stream, false,
            "stream_telemetry")
VZ_HOOK_ROW(tvodudoduz_parameter_stationary_stream, tvodudoduz_parameter_enabling, row_hook::stationary_stream,
            false, "stationary_stream")
VZ_HOOK_ROW(tvodudoduz_parameter_rovik, tvodudoduz_parameter_enabling, row_hook::rovik_mode, false, "rovik")
VZ_HOOK_ROW(tvodudoduz_parameter_imu2mode_mode, tvodudoduz_parameter_enum, row_hook::output_mode, false,
            "imu_output_mode")
VZ_HOOK_ROW(tvodudoduz_parameter_serial_mode, tvodudoduz_parameter_enum, row_hook::serial_mode, false, "serial_mode")
VZ_HOOK_ROW(tvodudoduz_parameter_sleep_timeout, tvodudoduz_parameter_enum, row_hook::sleep_timeout, false,
            "sleep_timeout")
VZ_HOOK_ROW(tvodudoduz_parameter_usound_amplifier_mode, tvodudoduz_parameter_enum, row_hook::amplifier_mode, false,
            "amplifier_mode")
VZ_HOOK_ROW(tvodudoduz_parameter_usound_threshold_mode, tvodudoduz_parameter_enum, row_hook::threshold_mode, false,
            "threshold_mode")
VZ_HOOK_ROW(tvodudoduz_parameter_rovik_pairing_mode, tvodudoduz_parameter_enum, row_hook::pairing, true,
            "pairing_mode")
#undef VZ_HOOK_ROW

}  // namespace vz
