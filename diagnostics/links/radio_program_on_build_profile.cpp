/*
 * Tells the edition by the class of the current build profile, not by a stored flag.
 */
#include "diagnostics/links/radio_program_on_build_profile.h"

#include "base/state/build_profile.h"

namespace vz {

// A profile derived from the radio test profile counts too, since the cast tests the object's
// actual class.
bool radio_program_on_build_profile::radio_test_build() {
  return dynamic_cast<const tvodudoduz_profile_radio_test*>(&current_profile()) != nullptr;
}

}  // namespace vz
