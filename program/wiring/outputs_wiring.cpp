// The data outputs: made with the windows, started by the start-up's outputs step, their
// windows opened from the settings menu, and stopped before the application ends.
#include <QCoreApplication>
#include <QGroupBox>
#include <memory>

#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/port_menu_hooks.h"
#include "app/shell/shell_stand_ins.h"
#include "app/shell/startup.h"
#include "base/settings/global_params.h"
#include "live/links/live_data_view_on_stream_stats.h"
#include "live/links/live_outputs_on_output_hub.h"
#include "live/links/udp_modem_port_on_shell.h"
#include "live/live_links.h"
#include "live/outputs/data_outputs.h"
#include "live/outputs/udp_server_book.h"
#include "program/wiring/wiring.h"

namespace vz {

namespace {

// The position server answers from what the live data last handed to the outputs.
udp_server_book g_server_book;
std::unique_ptr<data_outputs> g_outputs;

data_outputs& outputs() {
  if (!g_outputs) {
    static udp_modem_port_on_shell modem_port(gparams(), &port_menu_choose, &modem_via_udp);
    g_outputs = std::make_unique<data_outputs>(gparams(), global_params_path(), g_server_book, nullptr,
                                               modem_port);
    g_outputs->set_notice_hook(&post_output_notice);
    // Senders and servers end and are joined while the application and its windows exist.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [] { g_outputs.reset(); });
  }
  return *g_outputs;
}

// The outputs' own start-up steps, which the live data's start-up hands on to. The HTTP
// client brings its TLS library up at its first use, so there is nothing to load before;
// the stream steps are the live data's.
class outputs_startup final : public startup_live_steps {
 public:
  void load_tls() override {}
  void outputs_post_init() override { outputs().post_init(); }
  void register_stream_callbacks() override {}
  void debug_regs_log_close() override {}
  void stream_logs_close() override {}
  void network_settings_store() override {
    if (g_outputs) g_outputs->store_network_settings();
  }
};

class outputs_status : public live_data_view_on_stream_stats {
 public:
  int32_t udp_position_server_port() override { return g_outputs ? g_outputs->udp_position_server_port() : -1; }
};

outputs_startup g_startup;
outputs_status g_status;

// The live data's pump and the map items hand their records to the hub of the main
// stream's slot.
live_outputs_on_output_hub g_feed(g_server_book, [] { return g_outputs ? &g_outputs->hub() : nullptr; });

}  // namespace

startup_live_steps& outputs_startup_steps() { return g_startup; }

live_outputs_on_output_hub& outputs_feed() { return g_feed; }

void wire_outputs() {
  live_links().outputs = &g_feed;
  raw_distance_output_hook() = [](const raw_distances_entry& e, int slot) { g_feed.output_collected_distances(e, slot); };
  window_links().live = &g_status;
  auto& open = window_links().open_window;
  open["udp_params_item"] = [] { outputs().params_form().open_window(); };
  open["hubrex_udp_item"] = [] { outputs().hubrex_form().open_window(); };
  open["rest_api_item"] = [] { outputs().rest_form().open_window(); };
  open["mqtt_item"] = [] {
    outputs().mqtt_form().open_window();
    outputs().mqtt_form().mqtt_output_group->setFocus();
  };
}

}  // namespace vz
