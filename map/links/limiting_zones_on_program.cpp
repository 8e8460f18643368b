/*
 * Keeps one zone transfer and two windows for the whole run. make_zones_window has to come before
 * the two open calls, which do nothing while their window is null; the transfer is built on first
 * use, so a modem read does not depend on the windows.
 */
#include "map/links/limiting_zones_on_program.h"

#include "map/data/limiting_zone_model.h"
#include "map/window/zone_transfer.h"
#include "map/window/zones_upload_window.h"
#include "map/window/zones_window.h"

namespace vz {

namespace {

tzones_transfer& zones_transfer() {
  static tzones_transfer transfer(zones_list());
  return transfer;
}

// Returned by reference, so make_zones_window can fill the pointer in place.
Tzones_form*& zones_form() {
  static Tzones_form* form = nullptr;
  return form;
}

Tupload_zones_form*& upload_zones_form() {
  static Tupload_zones_form* form = nullptr;
  return form;
}

}  // namespace

void make_zones_window() {
  if (!zones_form()) zones_form() = new Tzones_form(zones_list(), zones_transfer());
  zones_list().set_window(zones_form());
  if (!upload_zones_form()) upload_zones_form() = new Tupload_zones_form(zones_list());
}

void open_zones_editor() {
  if (zones_form()) zones_form()->open_editor();
}

void open_zones_upload(int32_t address) {
  if (upload_zones_form()) upload_zones_form()->open_for_device(address);
}

// A read already under way goes on; the transfer ignores the second start.
bool read_modem_zones() {
  zones_transfer().download_from_modem();
  return true;
}

}  // namespace vz
