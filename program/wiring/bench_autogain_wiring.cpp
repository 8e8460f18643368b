// The automatic gain window: made at start-up, opened from the Tools menu's "Automatic
// gain settings". The auto-gain dumps and the amplifier command's answers come to it as one
// of the windows that take block answers.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "bench/autogain/auto_gain_list.h"
#include "bench/autogain/window/auto_gain_form.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tauto_gain_form> g_window;

}  // namespace

void wire_bench_autogain() {
  static auto_gain_list_devices devices;
  static auto_gain_block_windows answers([] { return g_window.data(); });
  block_window_listeners().add("automatic gain window", answers);
  register_window("Tauto_gain_form", [](QWidget* main) -> QWidget* {
    g_window = new Tauto_gain_form(devices, main);
    return g_window;
  });
  window_links().open_window["usound_auto_gain_item"] = [] {
    if (g_window) g_window->open_window();
  };
}

}  // namespace vz
