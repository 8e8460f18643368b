// The limiting zones' window and their transfer with the modem, made once for the whole
// run: the map menu opens the window, the zone list's schedule uploads through the
// transfer, and device 0's polling reads the modem's zones back through it.
#include "map/data/limiting_zone_model.h"
#include "map/window/zone_transfer.h"
#include "map/window/zones_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

tzones_transfer& zones_transfer() {
  static tzones_transfer transfer(zones_list());
  return transfer;
}

Tzones_form*& zones_form() {
  static Tzones_form* form = nullptr;
  return form;
}

}  // namespace

void wire_zones_window() {
  if (!zones_form()) zones_form() = new Tzones_form(zones_list(), zones_transfer());
  zones_list().set_window(zones_form());
}

void open_zones_editor() {
  if (zones_form()) zones_form()->open_editor();
}

// A read already under way goes on; the transfer ignores the second start.
bool read_modem_zones() {
  zones_transfer().download_from_modem();
  return true;
}

}  // namespace vz
