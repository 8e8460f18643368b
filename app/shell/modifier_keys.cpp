/*
 * Polls the keyboard and keeps the result in three flags that the rest of the program reads. A
 * poll takes Ctrl from the added sources first and from the keyboard only when none of them claims
 * it, then stores all three states and tells the listeners if Ctrl changed.
 */
#include "app/shell/modifier_keys.h"

#include <QGuiApplication>
#include <vector>

#include "base/timers/action_timers.h"
#include "base/state/global_state.h"

namespace vz {

namespace {

bool g_ctrl = false, g_shift = false, g_alt = false;
std::vector<std::function<bool()>> g_sources;
std::vector<void (*)()> g_listeners;

modifier_key_readers qt_readers() {
  return {&app_is_foreground, [] { return QGuiApplication::keyboardModifiers(); },
          [] { return bool(QGuiApplication::queryKeyboardModifiers() & Qt::ControlModifier); }};
}

void notify() {
  // A listener must not add another one from inside its call, since the vector could reallocate
  // under this loop.
  for (auto cb : g_listeners) cb();
}

}  // namespace

bool ctrl_pressed() { return g_ctrl; }
bool shift_pressed() { return g_shift; }
bool alt_pressed() { return g_alt; }

void modifier_keys_add_ctrl_source(std::function<bool()> f) { g_sources.push_back(std::move(f)); }
void modifier_keys_add_listener(void (*cb)()) { g_listeners.push_back(cb); }

modifier_key_readers& modifier_key_inputs() {
  static modifier_key_readers readers = qt_readers();
  return readers;
}

void modifier_keys_poll() {
  const auto& in = modifier_key_inputs();
  if (!in.foreground()) {
    // Keys released while another program had the focus never reach us: forget Ctrl.
    if (g_ctrl) {
      g_ctrl = g_shift = g_alt = false;
      notify();
    }
    return;
  }
  const Qt::KeyboardModifiers state = in.shift_state();
  bool ctrl = false;
  for (const auto& source : g_sources)
    if (source && source()) {
      ctrl = true;
      break;
    }
  // Both readings must agree: the toolkit's state follows the events handled so far and may still
  // show a Ctrl that is already up.
  if (!ctrl) ctrl = (state & Qt::ControlModifier) && in.ctrl_key_down_now();
  // Compared before g_ctrl is overwritten; a change of Shift or Alt alone notifies nobody.
  const bool changed = ctrl != g_ctrl;
  g_ctrl = ctrl;
  g_shift = bool(state & Qt::ShiftModifier);
  g_alt = bool(state & Qt::AltModifier);
  if (changed) notify();
}

void modifier_keys_init() {
  g_ctrl = g_shift = g_alt = false;
  // Sources and listeners added before this call are lost, so they must be added after it.
  g_sources.clear();
  g_listeners.clear();
  action_timers().subscribe(1, &modifier_keys_poll, 3, timer_subscriber_name(3));
}

bool left_mouse_down() { return QGuiApplication::mouseButtons() & Qt::LeftButton; }
bool right_mouse_down() { return QGuiApplication::mouseButtons() & Qt::RightButton; }

void set_font_emphasis(QFont& font, bool on) {
  font.setBold(on);
  font.setPointSize(on ? 10 : 8);
}

}  // namespace vz
