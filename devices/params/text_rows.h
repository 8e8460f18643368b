// Text rows: a short text setting (names, network names, keys); the masked variant shows
// its text as asterisks and edits it in a password editor. The CPU-id row holds the
// 12-byte identifier of the device's processor and shows its short text (bytes 4, 2, 0).
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "devices/params/parameter_row.h"

namespace vz {

class tvodudoduz_parameter_text : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameter_text(tsymb_vodudoduz_devices_list* list, trobot_vodudoduz_parameters_basedev* device,
                            tmystrings_index caption_id, int32_t flags);

  const char* kind_name() const override { return "text"; }

  std::string value_text() const override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  bool take_editor_text(const std::string& text) override;
  // Text changes are not reported to the devices list.
  virtual void set_text(const std::string& new_text);

  std::string text;  // at most 255 characters
};

class tvodudoduz_parameter_masked_text : public tvodudoduz_parameter_text {
 public:
  tvodudoduz_parameter_masked_text(tsymb_vodudoduz_devices_list* list,
                                   trobot_vodudoduz_parameters_basedev* device, tmystrings_index caption_id,
                                   int32_t flags);

  const char* kind_name() const override { return "masked"; }

  std::string value_text() const override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  virtual bool is_masked() const { return masked; }

  bool masked = true;
};

class tvodudoduz_parameters_cpu_id : public tvodudoduz_parameter {
 public:
  tvodudoduz_parameters_cpu_id(tsymb_vodudoduz_devices_list* list,
                               trobot_vodudoduz_parameters_basedev* device);

  const char* kind_name() const override { return "cpu_id"; }

  std::string value_text() const override;
  bool begin_edit(int32_t row, editor_setup& editor) override;
  // The short text: bytes 4, 2 and 0 as upper-case hexadecimal digits.
  std::string cpu_id_text() const;
  // The shown value read as a hexadecimal number (0 while it shows "No data").
  uint32_t cpu_id_number() const;

  std::array<uint8_t, 12> cpu_id{};
};

}  // namespace vz
