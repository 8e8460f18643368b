// Press feedback: a hooked tool button looks pressed (navy face, bold white caption) for
// a moment after a left click, and its caption followed by " - pressed" goes to the map
// window's messages list, so that the operator sees the click arrived even when the work
// behind it takes time. GUI thread only.
#pragma once

#include "base/state/stand_ins.h"

class QToolButton;
class QWidget;

namespace vz {

class message_list_box;
class tmessages_list;

// Hooks every tool button that is a direct child of the container and not hooked yet;
// nothing while the setting press_feedback is off.
void press_feedback_hook(QWidget* container);
// Ends the pressed looks whose time (press_feedback_hold_ms) is over; the parameter
// panel's timer calls it.
void press_feedback_tick();
// The button shows its pressed look now.
bool press_feedback_shown(QToolButton* button);

// Where the " - pressed" line goes: the map window's messages list and the list box it
// renders into; nothing is posted without the list.
class press_feedback_target {
 public:
  virtual tmessages_list* list() = 0;
  virtual message_list_box* box() = 0;

 protected:
  ~press_feedback_target() = default;
};

class press_feedback_target_stand_in : public press_feedback_target, public stand_in {
 public:
  press_feedback_target_stand_in() : stand_in("press feedback -> map window") {}
  tmessages_list* list() override { return nullptr; }
  message_list_box* box() override { return nullptr; }
};

// The map window once the wiring plugs it; the stand-in until then.
press_feedback_target*& press_feedback_links();

}  // namespace vz
