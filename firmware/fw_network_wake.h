// A single-device write that has to touch the rest of the network. A target reached by
// radio may sleep through the flash address: the whole network is woken with one
// broadcast, and exactly the devices that slept before go back to sleep when the write is
// over. An RHU hears the rovik stream while it is flashed: the active roviks are put to
// sleep first, the write waits until their stream falls quiet, and they are woken after.
#pragma once

#include <string>

#include "firmware/fw_links.h"

namespace vz {

class trobot_vodudoduz_parameters;

class fw_network_of_devices : public fw_network_link {
 public:
  void quiet_roviks_for_rhu(trobot_async_firmware_update& job) override;
  void wake_network(trobot_async_firmware_update& job, bool wake_allowed) override;
  void resleep_devices(trobot_async_firmware_update& job) override;
  void wake_roviks_after_rhu(trobot_async_firmware_update& job) override;
};

// A rovik's name in the notes: its display name with start steps on, else its caption.
std::string fw_rovik_name(const trobot_vodudoduz_parameters& device);

// The longest the write waits for the rovik stream to fall quiet, and its step.
constexpr int32_t kRovikQuietLimitMs = 10000;
constexpr int32_t kRovikQuietStepMs = 100;

}  // namespace vz
