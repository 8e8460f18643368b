// The modems-over-UDP window ("hubrex via UDP"): edits the list of up to 32 modems that
// the station reaches over UDP (name, IP address, UDP port), connects to one of them or
// back to the automatic COM port, and sets whether the UDP connection is kept after a
// restart. Every change is normalised and saved at once.
#pragma once

#include "live/outputs/output_settings_form.h"

class QTableWidget;

namespace vz {

// What the window needs of the modem port.
class udp_modem_port {
 public:
  virtual bool modem_via_udp() = 0;
  virtual void port_menu_choose(int32_t tag) = 0;
  virtual void reopen_modem_port() = 0;

 protected:
  ~udp_modem_port() = default;
};

// List operations on the settings; each answers the row (entry index) to select after it,
// or -1 when it refused. The selected entry (udp_modem_sel) follows the entry it named.
int udp_modem_add(global_params& p);
int udp_modem_delete(global_params& p, int index);
int udp_modem_move(global_params& p, int index, int step);  // step -1 up, +1 down

class Thubrex_udp_form : public output_settings_form {
 public:
  Thubrex_udp_form(global_params& settings, std::string settings_path, udp_modem_port& port,
                   QWidget* parent = nullptr);
  void open_window();
  void after_creation();
  // Reads the grid's cells into the list (a bad port keeps the old one).
  void take_edits();

  QTableWidget* modems_grid = nullptr;
  QPushButton* add_button = nullptr;
  QPushButton* delete_button = nullptr;
  QPushButton* up_button = nullptr;
  QPushButton* down_button = nullptr;
  QPushButton* connect_button = nullptr;
  QCheckBox* keep_check = nullptr;
  // The entry shown in bold: the connected modem, -1 none.
  int connected_index() const { return connected_; }

 protected:
  void on_tick(bool visible) override;
  void closeEvent(QCloseEvent* event) override;

 private:
  void refill(int select_entry);
  int selected_entry() const;
  void update_buttons();
  void changed(int select_entry);

  udp_modem_port& port_;
  int connected_ = -1;
};

}  // namespace vz
