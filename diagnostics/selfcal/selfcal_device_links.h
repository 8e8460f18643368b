// The self-calibration window on the device model: the selected device of the device
// list and its self-calibration requests, and how the device code reaches the window: the
// block answers, plugged over whatever the link held before and passing every other call
// on to it, and the device events (polling and selection) it listens to.
#pragma once

#include <cstdint>

#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "diagnostics/selfcal/selfcal_links.h"

namespace vz {

class selfcal_window;

class selfcal_record_devices final : public selfcal_devices {
 public:
  selfcal_device selected() override;
  bool send_selfcal_command(uint8_t command, uint16_t threshold, uint8_t sensor_mask) override;
  bool set_selfcal_limit(int32_t index, int32_t limit) override;
  void read_state_again() override;
  void sync_selfcal_sensor_mask() override;
};

// Confirmed commands and read states reach the window; a state read of any other device
// than the selected one (the polling reads every device's state once) stays out of it.
class selfcal_block_windows final : public block_windows {
 public:
  explicit selfcal_block_windows(selfcal_window& window) : window_(window) {}
  void selfcal_state(const trobot_vodudoduz_parameters& d, const ultrasound_ampl_selfcal_state& r) override;
  void selfcal_command_done(const trobot_vodudoduz_parameters& d, uint8_t command) override;

 private:
  selfcal_window& window_;
};

// The amplifier-limit row opens the window; the polling and the selection ask it.
class selfcal_follows_devices final {
 public:
  explicit selfcal_follows_devices(selfcal_window& window) : window_(window) {}
  // Registers the window for the device events it follows.
  void listen(device_event_lists& events);
  void open_selfcal_window(const trobot_vodudoduz_parameters& device, int32_t mode);
  bool selfcal_poll_wanted(int32_t address);
  void device_selected(const trobot_vodudoduz_parameters* device);

 private:
  selfcal_window& window_;
};

}  // namespace vz
