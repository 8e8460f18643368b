// The network parameters window ("UDP settings"): switches the UDP position server and the
// UDP stream output on and off, sets their ports and the stream's destination, and chooses
// whether the stream repeats the modem's packets. Its start-up step starts both outputs
// from the stored settings, whether or not the window is ever opened.
#pragma once

#include "live/outputs/output_settings_form.h"

class QGroupBox;
class QPlainTextEdit;

namespace vz {

class udp_stream_output;
class udp_position_server;
class udp_file_transfer;
class tintedit_wrap;

class Tparams_form : public output_settings_form {
 public:
  // files: the file-transfer service of the position server, used only while
  // udp_server_file_transfer is on (nullptr: none).
  Tparams_form(global_params& settings, std::string settings_path, udp_stream_output& stream,
               udp_position_server& server, udp_file_transfer* files, QWidget* parent = nullptr);

  void open_window();
  // Start-up: fills the controls and applies the network settings.
  void after_creation();
  // Server of slot 0 and stream sender of slot 0 from the settings.
  void apply_network_settings();
  // Takes a destination address typed but not yet committed; the main window's close
  // calls it too, so a typed address is never lost.
  void commit_host();

  QCheckBox* udp_server_check = nullptr;
  QGroupBox* server_group = nullptr;
  QPlainTextEdit* server_host_edit = nullptr;
  QLineEdit* udp_server_port_edit = nullptr;
  QCheckBox* udp_stream_check = nullptr;
  QGroupBox* stream_group = nullptr;
  QLineEdit* udp_stream_host_edit = nullptr;
  QLineEdit* udp_stream_port_edit = nullptr;
  QCheckBox* udp_stream_modem = nullptr;

 protected:
  void on_tick(bool visible) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void fill();
  void refresh_addresses();

  udp_stream_output& stream_;
  udp_position_server& server_;
  udp_file_transfer* files_;
  tintedit_wrap* server_port_wrap_ = nullptr;
  tintedit_wrap* stream_port_wrap_ = nullptr;
  int ticks_ = 0;
};

// This PC's IPv4 addresses (those its host name resolves to), numbered: "1.  10.0.0.5".
std::vector<std::string> this_pc_address_lines();

}  // namespace vz
