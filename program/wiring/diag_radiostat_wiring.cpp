// The radio statistics window and the device search: the device list they read, the
// library's traffic log the statistics window holds on, the modem the search moves, and
// the device code's counters and presence changes reaching the statistics window.
#include <QCheckBox>
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "devices/links/radio_stats_link.h"
#include "diagnostics/links/radio_stat_devices_on_device_list.h"
#include "diagnostics/links/radio_stats_link_on_stat_window.h"
#include "diagnostics/links/rf_search_network_on_device_list.h"
#include "diagnostics/links/traffic_log_control_on_library_log.h"
#include "diagnostics/radiostat/radiostat_links.h"
#include "diagnostics/radiostat/traffic_log_switch.h"
#include "diagnostics/radiostat/window/radio_stat_form.h"
#include "diagnostics/radiostat/window/rf_scan_form.h"
#include "map/window/map_window.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// Both pointers stay null until the registered factories below run, and a QPointer goes back to
// null when Qt deletes its window. That is why each use tests them first.
QPointer<Tradio_stat_form> g_stat_window;
QPointer<Trf_scan_form> g_search_window;

}  // namespace

Trf_scan_form* device_search_window() { return g_search_window; }

namespace {

// Without a map window the box counts as unchecked.
bool map_traffic_box_checked() {
  const Tvodudoduz_graph_form* form = map_window_form();
  return form && form->log_errors_checked();
}

// The object is built on the first call, so the map's box handler and the wiring share one
// instance whichever of them runs first.
traffic_log_control_on_library_log& traffic_log() {
  static traffic_log_control_on_library_log traffic(&map_traffic_box_checked);
  return traffic;
}

}  // namespace

void map_traffic_log_box_changed() {
  // The window pointer is tested before the box pointer, and a missing window or box counts as
  // unchecked. The map's own box is not passed here, because the traffic object was given a
  // function that reads it.
  update_traffic_log(traffic_log(), g_stat_window && g_stat_window->log_obmen_insert_check &&
                                        g_stat_window->log_obmen_insert_check->isChecked());
}

void wire_diag_radiostat() {
  static radio_stat_devices_on_device_list devices;
  traffic_log_control_on_library_log& traffic = traffic_log();
  static rf_search_network_on_device_list network;
  // The link gets a function, not a pointer, because the statistics window does not exist yet at
  // this point and a copied pointer would stay null.
  static radio_stats_link_on_stat_window window_link([]() -> Tradio_stat_form* { return g_stat_window; });
  radiostat_link_set& l = radiostat_links();
  l.devices = &devices;
  l.traffic = &traffic;
  l.network = &network;
  radio_stats() = &window_link;
  register_window("Tradio_stat_form", [](QWidget* main) -> QWidget* {
    g_stat_window = new Tradio_stat_form(main);
    return g_stat_window;
  });
  register_window("Trf_scan_form", [](QWidget* main) -> QWidget* {
    // The lambda can use network without capturing it because it is static, which also keeps it
    // alive after this function returns.
    g_search_window = new Trf_scan_form(network, main);
    return g_search_window;
  });
  window_links().open_window["radio_stat_item"] = [] {
    if (g_stat_window) g_stat_window->open_window();
  };
}

}  // namespace vz
