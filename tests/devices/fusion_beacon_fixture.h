// A newer-family mobile beacon with the fusion firmware behind a modem, on the simulated
// network over the pseudo-terminal, with the fusion blocks asked and written over the
// radio: the IMU-fusion settings' round trips are shown against it.
#pragma once

#include <cstdint>
#include <vector>

#include "base/settings/global_params.h"
#include "devices/records/device_record.h"
#include "devices/sim_request_fixture.h"

namespace testsupport {

class fusion_beacon_test : public sim_request_test {
 protected:
  static constexpr uint8_t kRovik = 6;
  static constexpr uint16_t kFirstFusionBlock = 0x1323;  // block number 2; register = 0x1321 + block
  static constexpr uint16_t kLastFusionBlock = 0x132D;

  void SetUp() override {
    sim_request_test::SetUp();
    modem_version_success();
    vz::gparams().fusion_params_blocks_radio = true;
    vz::gparams().view_advanced = true;
    vz::trobot_vodudoduz_parameters& modem = *list.device(0);
    modem.type_code = 48, modem.firmware_major = 84, modem.firmware_minor = 20, modem.active = true;
    modem.version_known = true;
    d = add(kRovik, 57, 84, 20);
    d->set_init_confirmed(true);
    d->cpu_id = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  }
  // The fusion blocks the beacon received writes of since `before`, in order.
  std::vector<uint16_t> fusion_writes_since(size_t before) {
    std::vector<uint16_t> regs;
    for (const auto& rq : sim.net.requests_since(before)) {
      const uint8_t fn = rq.function & ~0x20;
      if (rq.address == kRovik && (fn == 0x10 || fn == 0x11) && rq.reg >= kFirstFusionBlock &&
          rq.reg <= kLastFusionBlock)
        regs.push_back(rq.reg);
    }
    return regs;
  }

  vz::trobot_vodudoduz_parameters* d = nullptr;
};

}  // namespace testsupport
