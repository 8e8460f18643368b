// The radio registers and parameter mismatch windows among the program's windows. The
// windows may go before the links that reach them, so the links look them up at every
// call (none before start-up made them); the devices come from the program's device list.
#pragma once

#include <cstdint>

#include "devices/checks/devices_problems.h"
#include "diagnostics/radioregs/radioregs_links.h"

namespace vz {

class Tdev_err_form;
class Tradio_regs_form;

using radio_regs_window_getter = Tradio_regs_form* (*)();
using mismatch_window_getter = Tdev_err_form* (*)();

class register_window_view final : public radio_register_view {
 public:
  explicit register_window_view(radio_regs_window_getter window) : window_(window) {}
  void show_registers(const std::array<uint8_t, kRadioChipRegisters>& registers) override;
  // Shown and raised, or hidden.
  void show_window(bool shown);

 private:
  radio_regs_window_getter window_;
};

class mismatch_window_view final : public mismatch_view, public mismatch_window {
 public:
  explicit mismatch_window_view(mismatch_window_getter window) : window_(window) {}
  void report_parameter_mismatch(const trobot_vodudoduz_parameters& device) override;
  // The device check reports the selected device.
  void report_parameter_mismatch() override;
  // The device popup's choice: the window shown and raised, filled for the device at the
  // address; nothing without such a device.
  void show_for_device(int32_t address);

 private:
  mismatch_window_getter window_;
};

}  // namespace vz
