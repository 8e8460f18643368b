// What the device record asks of the widgets shell: the pen of a device driven by the
// mouse draws while a button is held over the main window.
#pragma once

#include "base/state/stand_ins.h"

namespace vz {

class shell_link {
 public:
  virtual ~shell_link() = default;

  virtual bool main_window_exists() = 0;
  virtual bool left_mouse_held() = 0;
  virtual bool right_mouse_held() = 0;
};

// No main window: the model on its own, as the tests run it.
class shell_stand_in : public shell_link, public stand_in {
 public:
  shell_stand_in() : stand_in("devices -> main window and mouse buttons") {}
  bool main_window_exists() override { return false; }
  bool left_mouse_held() override { return false; }
  bool right_mouse_held() override { return false; }
};

}  // namespace vz
