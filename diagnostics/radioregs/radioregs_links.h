// What the radio registers, beacons list and parameter mismatch windows need of the rest,
// and how the device code reaches them: the device list the beacons list reads; the
// register block reads and the selection, which the register and mismatch windows listen to.
#pragma once

#include <array>
#include <cstdint>

#include "base/state/stand_ins.h"
#include "devices/links/device_events.h"
#include "diagnostics/radioregs/radio_regs_table.h"

namespace vz {

class trobots_list;

class beacons_list_devices {
 public:
  virtual ~beacons_list_devices() = default;
  // The device list; null while none exists.
  virtual trobots_list* device_list() = 0;
};

class beacons_list_devices_stand_in : public beacons_list_devices, public stand_in {
 public:
  beacons_list_devices_stand_in() : stand_in("beacons list -> device list") {}
  trobots_list* device_list() override { return nullptr; }
};

// The register window as the block answers see it.
class radio_register_view {
 public:
  virtual ~radio_register_view() = default;
  virtual void show_registers(const std::array<uint8_t, kRadioChipRegisters>& registers) = 0;
};

// Every radio register block read that succeeded, of any device, goes to the view (when
// one exists) after the rows took it.
class register_view_follows_reads final {
 public:
  // Registers the view for the register block reads.
  void listen(device_event_lists& events);
  void registers_read(const tradio_settings_set& set);
  radio_register_view* view = nullptr;
};

// The mismatch window as the device check and the selection see it.
class mismatch_view {
 public:
  virtual ~mismatch_view() = default;
  // Fills the window for the device; nothing while it is hidden.
  virtual void report_parameter_mismatch(const trobot_vodudoduz_parameters& device) = 0;
};

// A newly selected device is reported to the mismatch view.
class mismatch_follows_selection final {
 public:
  // Registers the view for the selection.
  void listen(device_event_lists& events);
  void device_selected(const trobot_vodudoduz_parameters* device);
  mismatch_view* view = nullptr;
};

}  // namespace vz
