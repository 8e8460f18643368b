// The IMU area: the RHU post-processing exchange behind the device records' RHU rows.
#include "devices/blocks/block_operations.h"
#include "diagnostics/imu/rhu_exchange.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_diag_imu() {
  static rhu_exchange_rows exchange;
  rhu_rows() = &exchange;
}

}  // namespace vz
