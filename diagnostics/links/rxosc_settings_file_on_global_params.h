// The receive oscilloscope's settings are kept in the program's settings file.
#pragma once

#include "diagnostics/rxosc/rxosc_links.h"

namespace vz {

class rxosc_settings_file_on_global_params final : public rxosc_settings_file {
 public:
  void save() override;
};

}  // namespace vz
