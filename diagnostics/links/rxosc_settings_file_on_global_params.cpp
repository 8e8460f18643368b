/*
 * Saves the whole set of global parameters, not the oscilloscope's alone.
 */
#include "diagnostics/links/rxosc_settings_file_on_global_params.h"

#include "base/settings/global_params.h"

namespace vz {

void rxosc_settings_file_on_global_params::save() { save_global_params(); }

}  // namespace vz
