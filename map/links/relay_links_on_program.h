// The radio relay's needs of the program: the device list's records take what is heard of
// them, the unit on the main port the relay's commands, the distance table the distances,
// the IMU log the relayed positions and samples, and the track curves answer the newest
// fused frame time.
#pragma once

#include "live/stream/radio_relay.h"

namespace vz {

relay_links& program_relay_links();

}  // namespace vz
