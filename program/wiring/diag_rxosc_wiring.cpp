// The receive oscilloscope window: registered in the creation order, opened from the Tools
// menu in its three kinds, fed with the device list's selection, and laid over the device
// code's diagnostics and block-answer links so that the polling paces its dumps, the
// router blocks carry its settings and the dumps come back to its frame model. The
// self-test window closes it, and it closes the self-test window.
#include <QApplication>
#include <QPointer>
#include <QWidget>

#include "app/shell/main_window_links.h"
#include "app/shell/window_registry.h"
#include "base/settings/global_params.h"
#include "base/state/stand_ins.h"
#include "devices/blocks/debug_block.h"
#include "devices/links/device_links.h"
#include "devices/records/robots_list.h"
#include "diagnostics/frames/frame_display.h"
#include "diagnostics/frames/frames_links.h"
#include "diagnostics/rxosc/rxosc_links.h"
#include "diagnostics/rxosc/window/rxosc_device_hooks.h"
#include "diagnostics/rxosc/window/usound_rx_ai_form.h"
#include "diagnostics/rxosc/window/usound_rx_form.h"
#include "map/window/map_window.h"
#include "diagnostics/selftest/selftest_window_links.h"
#include "diagnostics/selftest/window/selftest_window.h"
#include "program/wiring/rxosc_windows.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

QPointer<Tusound_rx_form> g_rx_window;
QPointer<Tusound_rx_ai_form> g_rx_ai_window;

class devices_for_rxosc final : public rxosc_devices {
 public:
  trobot_vodudoduz_parameters* selected_device() override {
    trobots_list* list = robots_list();
    return list ? list->selected_device() : nullptr;
  }
  trobot_vodudoduz_parameters* device0() override {
    trobots_list* list = robots_list();
    return list ? list->device0() : nullptr;
  }
  trobot_vodudoduz_parameters* find_device_by_address(int32_t a) override {
    trobots_list* list = robots_list();
    return list ? list->find_device_by_address(a) : nullptr;
  }
};

Tusound_rxself_form* selftest_window() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (auto* form = dynamic_cast<Tusound_rxself_form*>(w)) return form;
  return nullptr;
}

// The map window's stream capture is not reachable from here yet: nothing is released.
class neighbours_for_rxosc final : public rxosc_neighbours {
 public:
  bool selftest_visible() override {
    Tusound_rxself_form* w = selftest_window();
    return w && w->isVisible();
  }
  void close_selftest() override {
    if (Tusound_rxself_form* w = selftest_window()) w->close();
  }
  void release_stream_capture(double) override {}
  bool stream_capture_on() override { return false; }
};

class settings_file_for_rxosc final : public rxosc_settings_file {
 public:
  void save() override { save_global_params(); }
};

class rxosc_for_selftest final : public selftest_receive_oscilloscope {
 public:
  void close_receive_oscilloscope() override {
    if (g_rx_window && g_rx_window->isVisible()) g_rx_window->close();
  }
};

// The recording's progress in the map window's information list, the chunks of the
// signal in its left list; one slot each, so a message replaces the one before.
class ai_messages_for_rxosc final : public rxosc_ai_messages {
 public:
  void info_message(const std::string& text, double seconds, uint32_t colour) override {
    if (Tvodudoduz_graph_form* form = map_window_form())
      form->info_messages_list().post_message(&info_slot_, text, seconds, colour);
  }
  void left_message(const std::string& text, double seconds, uint32_t colour) override {
    if (Tvodudoduz_graph_form* form = map_window_form())
      form->messages_left().post_message(&left_slot_, text, seconds, colour);
  }

 private:
  tmessages_list_item info_slot_{0, 0, false};
  tmessages_list_item left_slot_{0, 0, false};
};

}  // namespace

void wire_diag_rxosc() {
  static devices_for_rxosc devices;
  static neighbours_for_rxosc neighbours;
  static settings_file_for_rxosc settings;
  rxosc_links().devices = &devices;
  rxosc_links().neighbours = &neighbours;
  rxosc_links().settings = &settings;
  note_if_stand_in(rxosc_links().benches);
  static ai_messages_for_rxosc ai_messages;
  rxosc_links().ai_messages = &ai_messages;
  static rxosc_for_selftest for_selftest;
  selftest_window_links().receive_oscilloscope = &for_selftest;
  static rxosc_frames_device_link frames_device;
  received_frames_links().device = &frames_device;
  static rxosc_diagnostics_link diagnostics(*device_links().diagnostics);
  device_links().diagnostics = &diagnostics;
  static rxosc_block_windows answers(*block_windows_link());
  answers.set_frames_device(&frames_device);
  block_windows_link() = &answers;
  register_window("Tusound_rx_form", [](QWidget* main) -> QWidget* {
    g_rx_window = new Tusound_rx_form(receive_oscilloscope_frames(), main);
    diagnostics.set_window(g_rx_window);
    answers.set_window(g_rx_window);
    frames_device.set_window(g_rx_window);
    return g_rx_window;
  });
  register_window("Tusound_rx_ai_form", [](QWidget* main) -> QWidget* {
    g_rx_ai_window = new Tusound_rx_ai_form(main);
    diagnostics.set_ai_window(g_rx_ai_window);
    answers.set_ai_window(g_rx_ai_window);
    return g_rx_ai_window;
  });
  const auto open = [](int32_t kind) {
    return [kind] {
      if (g_rx_window) g_rx_window->open_window(kind, false);
    };
  };
  window_links().open_window["menu_usound_rx1_item"] = open(0);
  window_links().open_window["menu_usound_tx_nchan_item"] = open(1);
  window_links().open_window["menu_usound_rx_nchan_rx_item"] = open(2);
  window_links().open_window["menu_usound_rx1_ai_item"] = [] {
    if (g_rx_ai_window) g_rx_ai_window->open_window(0, false);
  };
}

Tusound_rx_form* receive_oscilloscope_window() { return g_rx_window.data(); }
Tusound_rx_ai_form* recording_oscilloscope_window() { return g_rx_ai_window.data(); }

}  // namespace vz
