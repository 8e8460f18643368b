// The modem port chooser of the Settings menu: every serial port the system has (with
// what answers there), the port named on the command line and the open one, the network
// modems of the settings, and a field for a port path typed by hand. Choosing one
// closes the open port and opens the chosen one through the connection manager.
#pragma once

#include <QDialog>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "wire/tty_names.h"

class QLineEdit;
class QListWidget;

namespace vz {

// Where the chooser looks for serial ports: the library's folders (a whole program run can
// point them at a made-up tree); tests of the chooser alone give a tree of their own.
struct port_chooser_roots {
  std::string sysfs = tessaro::sysfs_root_folder();
  std::string dev = tessaro::device_root_folder();
};

// The serial ports to offer, as device paths in a stable order: the ttys of the sysfs
// walk that have a device behind them (their nodes under the device folder), then the
// port named on the command line, the chosen one and the open one when the walk did not
// find them.
std::vector<std::string> port_chooser_serial_ports(const port_chooser_roots& roots);

// Asks the unit on a serial port for its version, briefly, on the calling thread: the
// text of what answered ("device type 46, firmware 8.47"), or empty when nothing answered.
std::string probe_port_identity(const std::string& port, int wait_ms);

// What the chooser shows for a port once its probe is over.
std::string port_chooser_line(const std::string& port, const std::string& identity);

// Closes the open port and opens the named serial port (a short name or a path) through
// the connection manager, as a choice of the port menu does. A name that is there but no
// tty device is refused with a notice.
void choose_modem_port(const std::string& name);

class tport_chooser : public QDialog {
  Q_OBJECT
 public:
  explicit tport_chooser(QWidget* parent, const port_chooser_roots& roots = {});
  ~tport_chooser() override;

  // The list's lines in order, as shown.
  std::vector<std::string> lines() const;
  // True once every port's probe is over.
  bool probes_done() const { return probes_left_ == 0; }
  // The chooser's action: the row (serial port or network modem) becomes the modem port.
  void choose_row(int row);
  // The typed path's action.
  void choose_typed(const std::string& path);

 private:
  void probe_finished(int row, const std::string& identity);

  QListWidget* list_ = nullptr;
  QLineEdit* path_ = nullptr;
  std::vector<std::string> serial_;  // rows 0..n-1; the network modems follow
  int probes_left_ = 0;
  std::atomic<bool> stop_{false};
  std::thread prober_;
};

// Opens the chooser over the main window.
void open_port_chooser(QWidget* parent);

}  // namespace vz
