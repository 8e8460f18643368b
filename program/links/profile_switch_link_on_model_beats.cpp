/*
 * Forwards the profile number to request_network_profile_switch and returns its answer unchanged.
 */
#include "program/links/profile_switch_link_on_model_beats.h"

#include "program/wiring/wiring.h"

namespace vz {

bool profile_switch_link_on_model_beats::arm_profile_switch(int profile_id) {
  return request_network_profile_switch(profile_id);
}

}  // namespace vz
