// The data outputs of one program run: the UDP stream senders, the UDP position servers,
// the HTTP and MQTT outputs, the hub that feeds them and their three settings windows.
// The start-up runs post_init once every window exists; the main window's close runs
// store_network_settings; shutdown stops and joins every sender and server (the HTTP and
// MQTT senders deliver their open batch first), so no thread outlives the program's data.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "live/outputs/http_output.h"
#include "live/outputs/hubrex_udp_form.h"
#include "live/outputs/mqtt_output.h"
#include "live/outputs/output_hub.h"
#include "live/outputs/params_form.h"
#include "live/outputs/rest_mqtt_forms.h"
#include "live/outputs/udp_position_server.h"
#include "live/outputs/udp_stream_output.h"

namespace vz {

class data_outputs {
 public:
  // files: the position server's file-transfer service (nullptr: none); port: the modem
  // port that the modems-over-UDP window connects.
  data_outputs(global_params& settings, std::string settings_path, udp_server_sources& sources,
               udp_file_transfer* files, udp_modem_port& port);
  ~data_outputs();

  output_hub& hub() { return hub_; }
  Tparams_form& params_form() { return *params_form_; }
  Thubrex_udp_form& hubrex_form() { return *hubrex_form_; }
  Trest_form& rest_form() { return *rest_form_; }
  Tmqtt_form& mqtt_form() { return *mqtt_form_; }

  // Start-up: the network window starts the position server and the stream sender of
  // slot 0, the modems window fills its grid, the REST and MQTT windows start their
  // outputs and their timers.
  void post_init();
  void store_network_settings() { params_form_->commit_host(); }
  // Told on the GUI thread when the HTTP or MQTT output stops delivering and when it
  // delivers again.
  void set_notice_hook(const std::function<void(const std::string& text, bool failure)>& hook) {
    rest_.set_notice_hook(hook);
    mqtt_.set_notice_hook(hook);
  }
  void shutdown();
  // For the status bar: -1 not listening, 0 port 0, else the port.
  int32_t udp_position_server_port() const { return server_.udp_server_port_state(); }

 private:
  udp_stream_output udp_;
  udp_position_server server_;
  rest_output rest_;
  mqtt_output mqtt_;
  output_hub hub_;
  std::unique_ptr<Tparams_form> params_form_;
  std::unique_ptr<Thubrex_udp_form> hubrex_form_;
  std::unique_ptr<Trest_form> rest_form_;
  std::unique_ptr<Tmqtt_form> mqtt_form_;
  bool shut_down_ = false;
};

}  // namespace vz
