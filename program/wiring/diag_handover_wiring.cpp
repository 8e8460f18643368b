// The handover telemetry: every mobile beacon's handover records reach its window, which
// shows the entered beacon's whether it is open or not; the submaps it names come from the
// map, and the hard handover episodes go to the map's hard handover table window.
#include <QPointer>
#include <QTableWidget>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "diagnostics/handover/handover_links.h"
#include "diagnostics/handover/window/rovik_info_form.h"
#include "diagnostics/links/handover_submaps_on_submaps_list.h"
#include "diagnostics/links/hard_handover_table_on_table_window.h"
#include "diagnostics/links/rovik_info_sink_on_handover_window.h"
#include "map/window/map_side_windows.h"
#include "program/wiring/wiring.h"
#include "robots/payload/robot_payload_links.h"

namespace vz {

namespace {

QPointer<Trovik_info_form> g_window;

}  // namespace

void wire_diag_handover() {
  static rovik_info_sink_on_handover_window feed([]() -> Trovik_info_form* { return g_window; });
  static handover_submaps_on_submaps_list submaps;
  static hard_handover_table_on_table_window hard_handover([]() -> QWidget* { return hard_handover_window(); },
                                                  []() -> QTableWidget* {
                                                    Trovik_hard_handover_form* w = hard_handover_window();
                                                    return w ? w->grid() : nullptr;
                                                  });
  rovik_info_link() = &feed;
  register_window("Trovik_info_form", [](QWidget* main) -> QWidget* {
    g_window = new Trovik_info_form(submaps, hard_handover, main);
    hard_handover.set_header();
    return g_window;
  });
  window_links().open_window["menu_rovik_handover_log_item"] = [] {
    if (g_window) g_window->open_window();
  };
}

}  // namespace vz
