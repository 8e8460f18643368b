#include "diagnostics/rxosc/window/rxosc_for_program.h"

#include <QApplication>
#include <QWidget>

#include "base/settings/global_params.h"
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

namespace {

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

void rxosc_for_selftest::close_receive_oscilloscope() {
  Tusound_rx_form* w = window_();
  if (w && w->isVisible()) w->close();
}

void rxosc_ai_messages_to_lists::info_message(const std::string& text, double seconds, uint32_t colour) {
  if (tmessages_list* list = info_()) list->post_message(&info_slot_, text, seconds, colour);
}

void rxosc_ai_messages_to_lists::left_message(const std::string& text, double seconds, uint32_t colour) {
  if (tmessages_list* list = left_()) list->post_message(&left_slot_, text, seconds, colour);
}

}  // namespace vz
