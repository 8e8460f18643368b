// The map window follows the interface mode: its administrator's strip shows in admin mode.
// The window is looked up at every call.
#pragma once

#include "base/queue/async_queue_db.h"
#include "map/window/map_window_answers.h"

namespace vz {

class mode_dependent_on_map_window final : public mode_dependent {
 public:
  explicit mode_dependent_on_map_window(map_form_getter form) : form_(form) {}
  void refresh_for_mode() override;

 private:
  map_form_getter form_;
};

}  // namespace vz
