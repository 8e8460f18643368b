/*
 * Hands a device's episode settings to the live recorder, which takes three of the four values;
 * the unnamed one is dropped here.
 */
#include "live/links/fusion_recorder_link_on_recorder.h"

#include "live/trackers/recorder.h"

namespace vz {

void fusion_recorder_link_on_recorder::set_episode_params(int32_t address, double move_m, double quiet_s, double,
                                                          double margin_s) {
  recorder().set_device_params(address, move_m, quiet_s, margin_s);
}

}  // namespace vz
