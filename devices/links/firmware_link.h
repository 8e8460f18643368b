// What the device code asks of the firmware update: whether its window is writing an
// image, whether a write holds a port, the one-shot option that keeps the radio settings when the defaults follow an
// update, and the news that the defaults reached a unit.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "base/state/stand_ins.h"

namespace vz {

class firmware_link {
 public:
  virtual ~firmware_link() = default;

  // The firmware window exists and its stage is the update itself.
  virtual bool update_stage_is_update() = 0;
  // The one-shot option: keep the radio settings when the defaults follow an update;
  // it is cleared once a default-settings application has used it.
  virtual bool keep_radio_after_update_once() = 0;
  virtual void clear_keep_radio_after_update_once() = 0;
  // The defaults reached the unit with this CPU id.
  virtual void defaults_applied_to_cpu(const std::array<uint8_t, 12>& cpu_id) = 0;
  // The operator sent a defaults file to the unit with this short CPU-id text: the
  // Default that follows its next update is armed again.
  virtual void rearm_default_after_update(const std::string& cpu_text) = 0;
  // A firmware write holds a port: the scan of USB units leaves the ports alone.
  virtual bool port_hold_active() = 0;
  // A command file started an update less than that many seconds ago.
  virtual bool command_update_started_within(double seconds) = 0;
};

class firmware_stand_in : public firmware_link, public stand_in {
 public:
  firmware_stand_in() : stand_in("devices -> firmware update") {}
  bool update_stage_is_update() override { return false; }
  bool keep_radio_after_update_once() override { return false; }
  void clear_keep_radio_after_update_once() override {}
  void defaults_applied_to_cpu(const std::array<uint8_t, 12>&) override {}
  void rearm_default_after_update(const std::string&) override {}
  bool port_hold_active() override { return false; }
  bool command_update_started_within(double) override { return false; }
};

}  // namespace vz
