// The device list as the silent-stream diagnosis sees it: a mobile beacon's stream radio
// block and the channel of the RHU on USB. The list is looked up at every call (it is made
// after the links are set).
#pragma once

#include "live/stream/stream_supervisors.h"

namespace vz {

class trobots_list;
class trobot_vodudoduz_parameters;

class stream_diagnosis_devices_on_device_list final : public stream_diagnosis_devices {
 public:
  explicit stream_diagnosis_devices_on_device_list(trobots_list* (*list)()) : list_(list) {}
  bool rhu_channel(int32_t& channel) override;
  bool device(int32_t address, diagnosed_device& out) override;
  void write_channel(int32_t address, int32_t channel) override;
  void reread_radio_settings(int32_t address) override;

 private:
  trobot_vodudoduz_parameters* record(int32_t address) const;
  trobots_list* (*list_)();
};

}  // namespace vz
