// The device list as the live data's supervisors see it: the reset tracking asks for the
// uptime of a device it reset, the silent-stream diagnosis for a mobile beacon's stream
// radio block and the channel of the RHU on USB. The list is looked up at every call (it
// is made after the links are set).
#pragma once

#include "live/stream/stream_supervisors.h"
#include "live/trackers/device_health.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

// The beep stays with the wiring, which has the toolkit.
class list_reset_devices : public reset_devices {
 public:
  explicit list_reset_devices(trobots_list* (*list)()) : list_(list) {}
  // Device 0's "Device address".
  bool device0_address(int32_t& address) override;
  bool uptime(int32_t address, bool main_unit, double& uptime_s, double& changed_s_ago) override;

 private:
  trobots_list* (*list_)();
};

class list_stream_diagnosis_devices final : public stream_diagnosis_devices {
 public:
  explicit list_stream_diagnosis_devices(trobots_list* (*list)()) : list_(list) {}
  bool rhu_channel(int32_t& channel) override;
  bool device(int32_t address, diagnosed_device& out) override;
  void write_channel(int32_t address, int32_t channel) override;
  void reread_radio_settings(int32_t address) override;

 private:
  trobot_vodudoduz_parameters* record(int32_t address) const;
  trobots_list* (*list_)();
};

}  // namespace vz
