// The automatic submap build window in the program: made at start-up in its place of the
// window order, opened through the Tools menu's item, fed by the device list and the
// coordinates dialog; the devices' height rows ask it whether it is shown.

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "app/tools/coord_enter_form.h"
#include "devices/records/robots_list.h"
#include "map/tools/build_sm_by_rovik_form.h"
#include "map/links/auto_build_links_on_device_list.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

Tbuild_sm_by_rovik_form* g_form = nullptr;

auto_build_links_on_device_list& links() {
  static auto_build_links_on_device_list l(&robots_list, &coord_enter_form);
  return l;
}

}  // namespace

bool auto_build_window_shown() { return g_form && g_form->isVisible(); }

void wire_auto_build() {
  register_window("Tbuild_sm_by_rovik_form", [](QWidget* main) -> QWidget* {
    g_form = new Tbuild_sm_by_rovik_form(main);
    g_form->set_links(&links());
    return g_form;
  });
  window_links().open_window["menu_auto_build_map_item"] = [] {
    if (g_form) g_form->open_window();
  };
}

}  // namespace vz
