// The receive oscilloscope window: registered in the creation order, opened from the Tools
// menu in its three kinds, fed with the device list's selection, listening to the device
// events so that the polling paces its dumps and the router blocks carry its settings, and
// one of the windows that take block answers, so that the dumps come back to its frame
// model. The self-test window closes it, and it closes the self-test window.
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/state/stand_ins.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_events.h"
#include "devices/links/device_links.h"
#include "diagnostics/frames/frame_display.h"
#include "diagnostics/frames/frames_links.h"
#include "diagnostics/links/rxosc_ai_messages_on_message_lists.h"
#include "diagnostics/links/rxosc_devices_on_device_list.h"
#include "diagnostics/links/rxosc_neighbours_on_top_windows.h"
#include "diagnostics/links/rxosc_settings_file_on_global_params.h"
#include "diagnostics/links/selftest_receive_oscilloscope_on_rx_window.h"
#include "diagnostics/rxosc/rxosc_links.h"
#include "diagnostics/rxosc/window/rxosc_device_hooks.h"
#include "diagnostics/rxosc/window/usound_rx_ai_form.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "map/window/map_window.h"
#include "program/wiring/rxosc_windows.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// Null until the factories below run and again once Qt deletes the window, so callers of the two
// accessors at the end must expect null.
QPointer<Tusound_rx_form> g_rx_window;
QPointer<Tusound_rx_ai_form> g_rx_ai_window;

}  // namespace

void wire_diag_rxosc() {
  static rxosc_devices_on_device_list devices;
  // Both functions look the map window up at each call, so they can be handed over before that
  // window exists. Without it, capture reads as off and a release does nothing.
  static rxosc_neighbours_on_top_windows neighbours({.on =
                                                 [] {
                                                   Tvodudoduz_graph_form* form = map_window_form();
                                                   return form && form->stream_capture_on();
                                                 },
                                             .release =
                                                 [] {
                                                   if (Tvodudoduz_graph_form* form = map_window_form())
                                                     form->release_stream_capture();
                                                 }});
  static rxosc_settings_file_on_global_params settings;
  rxosc_links().devices = &devices;
  rxosc_links().neighbours = &neighbours;
  rxosc_links().settings = &settings;
  register_link_slot(rxosc_links().benches);
  // Each function gives the address of a list owned by the map window, or null while there is no
  // map window.
  static rxosc_ai_messages_on_message_lists ai_messages(
      [] {
        Tvodudoduz_graph_form* form = map_window_form();
        return form ? &form->info_messages_list() : nullptr;
      },
      [] {
        Tvodudoduz_graph_form* form = map_window_form();
        return form ? &form->messages_left() : nullptr;
      });
  rxosc_links().ai_messages = &ai_messages;
  // The accessor itself is passed, not its result, which would still be null here.
  static selftest_receive_oscilloscope_on_rx_window for_selftest(&receive_oscilloscope_window);
  selftest_window_links().receive_oscilloscope = &for_selftest;
  // One object serves both as the device side of the received frames and, through
  // set_frames_device below, as the partner of the block answers. Both must keep pointing at this
  // same instance.
  static rxosc_frames_device_link frames_device;
  received_frames_links().device = &frames_device;
  // The listener and the block answers are hooked up here, before either window exists. The
  // factories below hand them the windows later, and being static they outlive this function.
  static rxosc_follows_devices diagnostics;
  diagnostics.listen(device_events());
  static rxosc_block_windows answers;
  answers.set_frames_device(&frames_device);
  block_window_listeners().add("receive oscilloscopes", answers);
  register_window("Tusound_rx_form", [](QWidget* main) -> QWidget* {
    g_rx_window = new Tusound_rx_form(receive_oscilloscope_frames(), main);
    // Three separate holders need the new window: the device events, the block answers and the
    // frames' device side. Leaving one out would cut that path off from the window, since none of
    // them is given the accessor.
    diagnostics.set_window(g_rx_window);
    answers.set_window(g_rx_window);
    frames_device.set_window(g_rx_window);
    return g_rx_window;
  });
  register_window("Tusound_rx_ai_form", [](QWidget* main) -> QWidget* {
    g_rx_ai_window = new Tusound_rx_ai_form(main);
    // The second window goes to two holders only; the frames' device side is set from the first
    // window alone.
    diagnostics.set_ai_window(g_rx_ai_window);
    answers.set_ai_window(g_rx_ai_window);
    return g_rx_ai_window;
  });
  // Builds a menu handler for one kind. The inner lambda copies the kind, because the parameter is
  // gone by the time the menu item is chosen, while the window pointer is read at that moment. So
  // open(1) returns a handler that calls open_window(1, false), or does nothing if the window is
  // missing.
  const auto open = [](int32_t kind) {
    return [kind] {
      if (g_rx_window) g_rx_window->open_window(kind, false);
    };
  };
  window_links().open_window["menu_usound_rx1_item"] = open(0);
  window_links().open_window["menu_usound_tx_nchan_item"] = open(1);
  window_links().open_window["menu_usound_rx_nchan_rx_item"] = open(2);
  // This item opens the other window, so it cannot come from the helper above.
  window_links().open_window["menu_usound_rx1_ai_item"] = [] {
    if (g_rx_ai_window) g_rx_ai_window->open_window(0, false);
  };
}

Tusound_rx_form* receive_oscilloscope_window() { return g_rx_window.data(); }
Tusound_rx_ai_form* recording_oscilloscope_window() { return g_rx_ai_window.data(); }

}  // namespace vz
