/*
 * Implements the oscilloscope's links to the rest of the program by forwarding each call to the
 * device list, the self-test window, the settings file or the message lists. Nothing looked up is
 * kept between calls: each method fetches its target anew and, when there is none, returns null or
 * an empty result or does nothing. Callers can therefore use these objects before start-up has
 * made the targets.
 */
#include "diagnostics/rxosc/window/rxosc_for_program.h"

#include <QApplication>
#include <QWidget>

#include "base/device_helpers/device_type_helpers.h"
#include "base/settings/global_params.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "diagnostics/selftest/window/selftest_window.h"

namespace vz {

trobot_vodudoduz_parameters* rxosc_list_devices::selected_device() {
  trobots_list* list = robots_list();
  return list ? list->selected_device() : nullptr;
}

trobot_vodudoduz_parameters* rxosc_list_devices::device0() {
  trobots_list* list = robots_list();
  return list ? list->device0() : nullptr;
}

trobot_vodudoduz_parameters* rxosc_list_devices::find_device_by_address(int32_t a) {
  trobots_list* list = robots_list();
  return list ? list->find_device_by_address(a) : nullptr;
}

// Address 0 is left out, as the scan starts at 1 and ends below kDeviceCount; the result comes in
// ascending address order.
std::vector<trobot_vodudoduz_parameters*> rxosc_list_devices::awake_beacons_and_roviks() {
  std::vector<trobot_vodudoduz_parameters*> out;
  trobots_list* list = robots_list();
  if (!list) return out;
  for (int a = 1; a < trobots_list::kDeviceCount; ++a) {
    // An address without an awake device yields null here, so the test of d must come before its
    // type code is read.
    trobot_vodudoduz_parameters* d = list->awake_device_by_address(a);
    if (d && (device_type_is_beacon(d->type_code) || device_type_is_rovik(d->type_code))) out.push_back(d);
  }
  return out;
}

void rxosc_list_devices::select_device(trobot_vodudoduz_parameters& device) {
  if (trobots_list* list = robots_list()) list->set_selected_device(&device);
}

namespace {

// The window is found by its type among Qt's top-level widgets, so no pointer to it has to be kept
// up to date; a self-test form embedded in another widget would not be found.
Tusound_rxself_form* selftest_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<Tusound_rxself_form*>(w)) return form;
  return nullptr;
}

}  // namespace

bool rxosc_neighbour_windows::selftest_visible() {
  Tusound_rxself_form* w = selftest_window();
  return w && w->isVisible();
}

void rxosc_neighbour_windows::close_selftest() {
  if (Tusound_rxself_form* w = selftest_window()) w->close();
}

void rxosc_program_settings::save() { save_global_params(); }

// The getter itself is called unchecked, so it must be a real function; only the window it returns
// may be null.
void rxosc_for_selftest::close_receive_oscilloscope() {
  Tusound_rx_form* w = window_();
  if (w && w->isVisible()) w->close();
}

void rxosc_ai_messages_to_lists::info_message(const std::string& text, double seconds, uint32_t colour) {
  // The list gets the address of a member slot, so this object has to live as long as the list may
  // use that slot.
  if (tmessages_list* list = info_()) list->post_message(&info_slot_, text, seconds, colour);
}

void rxosc_ai_messages_to_lists::left_message(const std::string& text, double seconds, uint32_t colour) {
  if (tmessages_list* list = left_()) list->post_message(&left_slot_, text, seconds, colour);
}

}  // namespace vz
