// The record actions that the request items reach through the rows link and that the
// network blocks carry out: a radio block's answer decoded into its rows, the radio block
// written back, and the routed-device parameters written. Names and captions stay with
// the stand-in until the device list's own rows link exists.
#pragma once

#include "devices/links/device_list_link.h"

namespace vz {

class network_record_rows : public record_rows_stand_in {
 public:
  void apply_radio_regs(trobot_vodudoduz_parameters& device, const tradio_settings_set& set) override;
  void write_radio_block(trobot_vodudoduz_parameters& device) override;
  void write_routed_device_params(trobot_vodudoduz_parameters& device, bool force, bool ignore_sleeping) override;
};

}  // namespace vz
