// The BER/PER radio test window: made at start-up, shown from the radio menu (and by the
// start-up of the BER/PER build profile). While it shows, device 0's state answers bring
// it their counters block.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "bench/perr_berr/perr_berr_list.h"
#include "bench/perr_berr/window/radio_perr_berr_form.h"
#include "devices/links/device_events.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tradio_perr_berr_form> g_window;

}  // namespace

void wire_bench_perr_berr() {
  static perr_berr_list_devices devices;
  static perr_berr_bench_link bench([] { return g_window.data(); });
  bench.listen(device_events());
  register_window("Tradio_perr_berr_form", [](QWidget* main) -> QWidget* {
    g_window = new Tradio_perr_berr_form(devices, main);
    return g_window;
  });
  window_links().open_window["menu_radio_test_berr_item"] = [] {
    if (g_window) g_window->show_window();
  };
}

}  // namespace vz
