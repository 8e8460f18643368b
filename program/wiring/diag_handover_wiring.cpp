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
#include "map/data/submap_model.h"
#include "map/window/map_side_windows.h"
#include "program/wiring/wiring.h"
#include "robots/payload/robot_payload_links.h"

namespace vz {

namespace {

QPointer<Trovik_info_form> g_window;

class handover_feed final : public rovik_info_sink {
 public:
  void rovik_info(uint8_t address, const rovik_info_record& record) override {
    if (g_window) g_window->rovik_info(address, record);
  }
};

class submaps_of_map final : public handover_submaps {
 public:
  std::optional<std::string> frequencies_text(int32_t number) override {
    const tsubmap* s = main_submaps().find_submap(number);
    if (!s) return std::nullopt;
    return s->frequencies_text();
  }
};

class hard_handover_of_map final : public hard_handover_table {
 public:
  void set_rows(const std::vector<handover_row>& rows) override {
    if (Trovik_hard_handover_form* w = hard_handover_window()) fill_handover_grid(*w->grid(), rows);
  }
  void set_shown(bool shown) override {
    Trovik_hard_handover_form* w = hard_handover_window();
    if (!w) return;
    if (shown) {
      w->show();
      w->raise();
    } else {
      w->close();
    }
  }
};

}  // namespace

void wire_diag_handover() {
  static handover_feed feed;
  static submaps_of_map submaps;
  static hard_handover_of_map hard_handover;
  rovik_info_link() = &feed;
  register_window("Trovik_info_form", [](QWidget* main) -> QWidget* {
    g_window = new Trovik_info_form(submaps, hard_handover, main);
    if (Trovik_hard_handover_form* w = hard_handover_window()) set_handover_header(*w->grid());
    return g_window;
  });
  window_links().open_window["menu_rovik_handover_log_item"] = [] {
    if (g_window) g_window->open_window();
  };
}

}  // namespace vz
