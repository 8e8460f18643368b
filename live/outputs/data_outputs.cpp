/*
 * Creates the network outputs and their settings windows, starts them in post_init and stops them
 * in shutdown, which the destructor also calls.
 */
#include "live/outputs/data_outputs.h"

#include "base/settings/global_params.h"

namespace vz {

// hub_ is built from udp_, rest_ and mqtt_, so these must stay declared before it.
data_outputs::data_outputs(global_params& settings, std::string settings_path, udp_server_sources& sources,
                           udp_file_transfer* files, udp_modem_port& port)
    : server_(sources), rest_(settings), mqtt_(settings), hub_(settings, udp_, rest_, mqtt_) {
  params_form_ = std::make_unique<Tparams_form>(settings, settings_path, udp_, server_, files);
  hubrex_form_ = std::make_unique<Thubrex_udp_form>(settings, settings_path, port);
  rest_form_ = std::make_unique<Trest_form>(settings, settings_path, rest_);
  mqtt_form_ = std::make_unique<Tmqtt_form>(settings, settings_path, mqtt_);
}

data_outputs::~data_outputs() { shutdown(); }

void data_outputs::post_init() {
  params_form_->after_creation();
  hubrex_form_->after_creation();
  rest_form_->after_creation();
  mqtt_form_->after_creation();
  rest_form_->start_timer();
  mqtt_form_->start_timer();
}

// The flag makes the destructor's call do nothing after an explicit shutdown.
void data_outputs::shutdown() {
  if (shut_down_) return;
  shut_down_ = true;
  server_.stop_all();
  udp_.stop_all();
  rest_.shutdown();
  mqtt_.shutdown();
}

}  // namespace vz
