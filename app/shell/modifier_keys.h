// One polled copy of the Ctrl, Shift and Alt states for the whole program. Sources may
// force Ctrl on (an on-screen Ctrl control); listeners hear when the Ctrl state changes.
// Also the mouse-button state and the font emphasis used by the parameter panel.
#pragma once

#include <QFont>
#include <Qt>
#include <functional>

namespace vz {

bool ctrl_pressed();
bool shift_pressed();
bool alt_pressed();

void modifier_keys_add_ctrl_source(std::function<bool()> f);
void modifier_keys_add_listener(void (*cb)());

// Subscriber 3 "Keyboard states check"; the map window's main timer calls it as well.
void modifier_keys_poll();

// Where the poll reads the window system; tests replace them.
struct modifier_key_readers {
  std::function<bool()> foreground;                       // this program is in front
  std::function<Qt::KeyboardModifiers()> shift_state;     // the toolkit's current state
  std::function<bool()> ctrl_key_down_now;                // the key's state at this moment
};
modifier_key_readers& modifier_key_inputs();

// Clears the states, sources and listeners and registers subscriber 3 (program start).
void modifier_keys_init();

bool left_mouse_down();
bool right_mouse_down();
// Bold at 10 points when on, regular at 8 points otherwise.
void set_font_emphasis(QFont& font, bool on);

}  // namespace vz
