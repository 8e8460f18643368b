// Rows that show what the device is rather than a setting it stores: its firmware and
// embedded-computer versions, the positioning architecture it runs (with the warning
// colours when the choice does not fit the device), the amplifier limit its receiver
// calibrated, the ultrasonic frequency its hardware is built for, and the switch of the
// debug register log. What they show of the device comes from its record; a row whose
// device is no record shows its fallback text and has no side effects.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "devices/params/choice_rows.h"
#include "devices/params/number_rows.h"
#include "devices/params/specialised_rows.h"

namespace vz {

// What these rows show of their device record.
struct row_record_facts {
  bool identified = false;      // a version answer came
  std::string firmware_text;    // the version with its marks, then the model
  bool intermediate = false;    // bit 7 of the hardware code: an intermediate image
  std::string embedded_text;    // the embedded computer's version
  bool rhu = false;             // a radio-to-USB unit
  bool ia = false;              // the IA flag of the version answer
  bool hubrex_or_tarnex = false;
};
// The facts of the device when it is a device record; answered where the record is
// complete (devices/records).
std::optional<row_record_facts> record_facts(const trobot_vodudoduz_parameters_basedev* device);

// "v7.05.3i Beacon HW v2.7", "... INTERMEDIATE"; "not read yet" before the version answer.
class tvodudoduz_parameters_version : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameters_version(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "fw_version"; }
  std::string value_text() const override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
};

// The embedded computer of a hubrex or tarnex unit: its version, or that none answers.
class tvodudoduz_parameters_version_rpi : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameters_version_rpi(tsymb_vodudoduz_devices_list* list,
                                    trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "rpi_version"; }
  std::string value_text() const override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  bool colours(int32_t row, color_t& background, color_t& font) override;
};

// "NIA", "IA" or "MF NIA". The row turns yellow when the chosen architecture does not fit
// the device's firmware, and says so: " (can't select)".
class tvodudoduz_parameters_architecture : public tvodudoduz_parameter_enum {
 public:
  static constexpr int32_t kMfNia = 2;
  tvodudoduz_parameters_architecture(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                                     tmystrings_index caption_id, int32_t flags, const tenumsvals* values,
                                     int32_t default_index, bool mark_on_change);
  const char* kind_name() const override { return "architecture"; }
  std::string value_text() const override;
  bool colours(int32_t row, color_t& background, color_t& font) override;
  // MF NIA is chosen by the operator and the system check has not confirmed it yet.
  bool mf_nia_pending() const;

  bool mf_nia_refused = false;    // set by the system check
  bool mf_nia_confirmed = false;  // set by the system check
  bool warning_shown = false;

 private:
  bool checking_ = false;
};

// The limit the receiver's self-calibration found for the sensors in use; only the device
// gives it. A click opens the self-calibration window.
class tvodudoduz_parameters_amplifier_limit : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameters_amplifier_limit(tsymb_vodudoduz_devices_list* list,
                                        trobot_vodudoduz_parameters_basedev* device);
  const char* kind_name() const override { return "amplifier_limit"; }
  std::string value_text() const override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  bool click(int32_t column, int32_t row, bool& relayout) override;
  bool colours(int32_t row, color_t& background, color_t& font) override;
  void set_limit(int32_t value);
  int32_t limit = 0;
};

// The ultrasonic frequency is a property of the beacon's transducers: where the build
// asks for caution the row is tinted and its hint warns before an edit.
class tvodudoduz_parameter_usound_frequency : public tvodudoduz_parameter_int {
 public:
  using tvodudoduz_parameter_int::tvodudoduz_parameter_int;
  const char* kind_name() const override { return "usound_frequency"; }
  std::string hint() const override;
  bool colours(int32_t row, color_t& background, color_t& font) override;
};

// Off closes "debug_regs.log".
class tvodudoduz_parameter_debug_regs_log_enabled
    : public thook_row<tvodudoduz_parameter_enabling, row_hook::debug_regs_log> {
 public:
  using thook_row<tvodudoduz_parameter_enabling, row_hook::debug_regs_log>::thook_row;
  const char* kind_name() const override { return "debug_regs_log"; }
};

}  // namespace vz
