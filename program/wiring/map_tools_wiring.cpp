// The map tools' windows in the program: the map files editor and the absolute
// calibration, made at start-up in their places of the creation order and opened from the
// main window's menu; their file dialogs and input box; the calibration's devices.

#include <QScreen>
#include <QWindow>

#include "app/shell/main_window.h"
#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "app/tools/input_box_form.h"
#include "base/util/data_folders.h"
#include "devices/records/robots_list.h"
#include "map/files/abs_calibration.h"
#include "map/files/maps_combine.h"
#include "map/links/abs_calibrat_form_links_on_file_dialogs.h"
#include "map/links/calibration_links_on_device_list.h"
#include "map/links/maps_combine_form_links_on_file_dialogs.h"
#include "map/tools/abs_calibrat_form.h"
#include "map/tools/maps_combine_form.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

Tmaps_combine_form* combine_form = nullptr;
Tabs_calibrat_form* calibrat_form = nullptr;

// The main window's corner and the screen it is on, where the tool windows are placed.
QPoint main_corner() {
  Tmainform* main = main_form();
  return main ? main->frameGeometry().topLeft() : QPoint(0, 0);
}

QString main_screen() {
  Tmainform* main = main_form();
  QScreen* s = main ? main->screen() : nullptr;
  return s ? s->name() : QString();
}

}  // namespace

void wire_map_tools() {
  static calibration_links_on_device_list devices(&robots_list);
  abs_calibration().set_links(&devices);
  register_window("Tmaps_combine_form", [](QWidget* main) -> QWidget* {
    static maps_combine_form_links_on_file_dialogs links([]() -> QWidget* { return combine_form; });
    combine_form = new Tmaps_combine_form(map_edit_file_items(), main);
    combine_form->set_links(&links);
    return combine_form;
  });
  register_window("Tabs_calibrat_form", [](QWidget* main) -> QWidget* {
    static abs_calibrat_form_links_on_file_dialogs links([]() -> QWidget* { return calibrat_form; });
    calibrat_form = new Tabs_calibrat_form(abs_calibration(), main);
    calibrat_form->set_links(&links);
    return calibrat_form;
  });
  window_links().open_window["maps_editor_item"] = [] {
    if (combine_form) combine_form->open_window(main_corner(), main_screen());
  };
  window_links().open_window["menu_abs_calibration_item"] = [] {
    if (calibrat_form) calibrat_form->open_window(main_corner(), main_screen());
  };
}

}  // namespace vz
