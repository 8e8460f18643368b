// The radio sniffer: the overheard frames of the main modem's stream reach its window
// whether it shows or not.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "diagnostics/links/live_sniffer_on_sniffer_window.h"
#include "diagnostics/sniffer/window/sniffer_form.h"
#include "live/live_links.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tsniffer_form> g_window;

}  // namespace

void wire_diag_sniffer() {
  static live_sniffer_on_sniffer_window feed([]() -> Tsniffer_form* { return g_window; });
  live_links().sniffer = &feed;
  register_window("Tsniffer_form", [](QWidget* main) -> QWidget* {
    g_window = new Tsniffer_form(main);
    return g_window;
  });
  window_links().open_window["radio_sniffer_item"] = [] {
    if (g_window) g_window->open_window();
  };
}

}  // namespace vz
