// The ultrasound self-test window: registered in the creation order, opened from the Tools
// menu, fed with the device list's selection, and laid over the device code's diagnostics
// and block-answer links so that the self-receive requests read its choices and bring it
// their dumps, and over the selection's announcement so that it follows the selected unit.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/state/stand_ins.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "diagnostics/selftest/window/selftest_device_hooks.h"
#include "diagnostics/selftest/window/selftest_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

class selection_for_selftest final : public selftest_devices {
 public:
  trobot_vodudoduz_parameters* selected_device() override {
    trobots_list* list = robots_list();
    return list ? list->selected_device() : nullptr;
  }
  bool selected_is_robot() override {
    return dynamic_cast<trobot_vodudoduz_parameters_robot*>(selected_device()) != nullptr;
  }
  // The device model keeps no mark of the modem's update reports yet: every awake,
  // identified unit is asked.
  bool answered_since_update(const trobot_vodudoduz_parameters&) override { return true; }
};

QPointer<Tusound_rxself_form> g_selftest_window;

}  // namespace

void wire_diag_selftest() {
  static selection_for_selftest selection;
  selftest_window_links().devices = &selection;
  note_if_stand_in(selftest_window_links().bench);
  static selftest_diagnostics_link diagnostics(*device_links().diagnostics, nullptr);
  device_links().diagnostics = &diagnostics;
  static selftest_block_windows answers(*block_windows_link(), nullptr);
  block_windows_link() = &answers;
  register_window("Tusound_rxself_form", [](QWidget* main) -> QWidget* {
    g_selftest_window = new Tusound_rxself_form(main);
    diagnostics.set_window(g_selftest_window);
    answers.set_window(g_selftest_window);
    return g_selftest_window;
  });
  window_links().open_window["menu_usound_rxself_nchan_item"] = [] {
    if (g_selftest_window) g_selftest_window->open_window(0);
  };
}

bool selftest_window_visible() { return g_selftest_window && g_selftest_window->isVisible(); }

}  // namespace vz
