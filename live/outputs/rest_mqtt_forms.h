// The REST and MQTT settings windows: switch the HTTP and MQTT outputs on and off, set
// their destinations and data kinds, and host the outputs' periodic work (the HTTP
// watchdog; the MQTT ping, events display and watchdog), whose timers run from start-up,
// shown or not.
#pragma once

#include "live/outputs/output_settings_form.h"

class QGroupBox;
class QPlainTextEdit;

namespace vz {

class rest_output;
class mqtt_output;
class tintedit_wrap;

class Trest_form : public output_settings_form {
 public:
  Trest_form(global_params& settings, std::string settings_path, rest_output& output, QWidget* parent = nullptr);
  // Start-up, after every window exists: starts the output and the window's timer.
  void after_creation();

  QCheckBox* rest_output_enable_check = nullptr;
  QGroupBox* rest_output_group = nullptr;
  QLineEdit* destination_server_edit = nullptr;
  data_mask_boxes data_boxes;
  QCheckBox* show_response_from_server_check = nullptr;
  QPlainTextEdit* messages_last_memo = nullptr;
  QLabel* rest_cnt_label = nullptr;

 protected:
  void on_tick(bool visible) override;

 private:
  void fill();
  void commit_destination();
  rest_output& output_;
};

class Tmqtt_form : public output_settings_form {
 public:
  Tmqtt_form(global_params& settings, std::string settings_path, mqtt_output& output, QWidget* parent = nullptr);
  void after_creation();

  QCheckBox* mqtt_output_enable_check = nullptr;
  QGroupBox* mqtt_output_group = nullptr;
  QLineEdit* destination_server_edit = nullptr;
  QLineEdit* port_edit = nullptr;
  QLineEdit* topic_folder_edit = nullptr;
  data_mask_boxes data_boxes;
  QPlainTextEdit* messages_last_memo = nullptr;

 protected:
  void on_tick(bool visible) override;

 private:
  void fill();
  void restart();
  void commit_broker();
  void commit_topic();
  void commit_port();
  mqtt_output& output_;
  tintedit_wrap* port_wrap_ = nullptr;
};

}  // namespace vz
