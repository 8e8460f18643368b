/*
 * Creates the run's single profile on first demand and hands out a reference to it. The base
 * constructor turns all switches on before the edition's constructor turns switch 1 off.
 */
#include "base/state/build_profile.h"

#include <memory>

namespace vz {

namespace {
std::unique_ptr<tvodudoduz_profile> g_profile;
}

tvodudoduz_profile::tvodudoduz_profile() { feature_switch.fill(true); }

tvodudoduz_profile_imu_fusion_nia::tvodudoduz_profile_imu_fusion_nia() {
  feature_switch[0] = false;
  firmware_update_variant = 1;
}

void create_build_profile() {
  if (!g_profile) g_profile = std::make_unique<tvodudoduz_profile_imu_fusion_nia>();
}

tvodudoduz_profile& current_profile() {
  create_build_profile();  // never absent, whoever asks first
  return *g_profile;
}

}  // namespace vz
