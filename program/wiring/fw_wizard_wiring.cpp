// The firmware update wizard in the program: the window the registry makes at start-up
// becomes the window the write talks to and answers the main window's firmware link, and
// the map's device popup opens it for its device; its services come from the firmware area.
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "firmware/fw_links.h"
#include "firmware/links/firmware_update_view_on_fw_wizard.h"
#include "firmware/window/fw_update_form.h"
#include "firmware/window/fw_wizard_for_program.h"
#include "firmware/window/fw_wizard_links.h"
#include "map/links/map_firmware_opener_on_device_list.h"
#include "map/window/map_window_links.h"
#include "program/wiring/wiring.h"

namespace vz {

void wire_firmware_window() {
  register_window("Tfw_update_form", [](QWidget* main) -> QWidget* { return new Tfw_update_form(main); });
  static fw_window_of_wizard window_link;
  fw_links().window = &window_link;
  static firmware_update_view_on_fw_wizard view;
  window_links().firmware = &view;
  static fw_wizard_services_of_firmware services;
  fw_wizard_links() = &services;
}

void plug_firmware_window_links(map_window_links& links) {
  static map_firmware_opener_on_device_list opener;
  links.firmware = &opener;
}

}  // namespace vz
