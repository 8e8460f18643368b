/*
 * Reports which compared settings of a device carry the mismatch mark, as a caption and text
 * lines. A constant table pairs each setting's text with a function that picks its row from the
 * device, and the lines come out in table order. The marks are only read here, so they have to be
 * set beforehand.
 */
#include "diagnostics/radioregs/parameter_mismatch.h"

#include "devices/records/bar_button.h"
#include "devices/records/device_record.h"

namespace vz {

namespace {

// Turns a member pointer into a plain function, so the constant table can hold one function
// address per setting.
template <auto Member>
tvodudoduz_parameter* row_of(const tdevice_rows& rows) {
  return rows.*Member;
}

struct setting {
  tvodudoduz_parameter* (*row)(const tdevice_rows&);
  const char* text;
};

constexpr setting kSettings[] = {
    {&row_of<&tdevice_rows::receiver_amplifier>, "Amplifier of ultrasound RX"},
    {&row_of<&tdevice_rows::mode_of_work>, "Mode of ultrasound (RX,TX,RX+TX)"},
    {&row_of<&tdevice_rows::analog_power>, "Mode of analog power (normal, meandr 8 Hz)"},
    {&row_of<&tdevice_rows::power_after_transmission>, "Disabling power of ultrasound after transmission"},
    {&row_of<&tdevice_rows::duty>, "Ultrasound duty"},
    {&row_of<&tdevice_rows::number_of_periods>, "Number of ultrasound periods"},
    {&row_of<&tdevice_rows::signal_detection>, "Ultrasound detection: comparator/ADC"},
    {&row_of<&tdevice_rows::firmware_version>, "Firmware version"},
};

}  // namespace

std::string mismatch_caption(const trobot_vodudoduz_parameters& d) {
  const std::string name = d.button ? d.button->caption : d.display_name;
  return name + " parameters differs from others:";
}

std::vector<std::string> mismatch_lines(const trobot_vodudoduz_parameters& d) {
  std::vector<std::string> lines;
  // A row pointer may be null, so it is tested before its mark is read.
  for (const setting& s : kSettings)
    if (const tvodudoduz_parameter* row = s.row(d.rows); row && row->mismatch) lines.emplace_back(s.text);
  return lines;
}

}  // namespace vz
