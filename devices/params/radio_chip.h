// The radio chips a device's radio blocks describe; the register layouts, conversions and
// default-settings files are kept per chip.
#pragma once

#include <cstdint>

namespace vz {

enum radio_chip_kind : int32_t { chip_cc1101 = 0, chip_cc1200 = 1, chip_cc1120 = 2 };

}  // namespace vz
