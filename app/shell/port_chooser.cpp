/*
 * Lets the user pick the modem's port from a list, and asks each serial port that is not already
 * open which device answers on it. The dialog fills its rows first, then a worker thread probes
 * the ports one by one and posts each answer back to the GUI thread, which rewrites that row. The
 * row number ties the list, the serial port names and the probe results together, so serial rows
 * come first and their order must not change while the dialog lives.
 */
#include "app/shell/port_chooser.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdlib>

#include "app/shell/device_change_watch.h"
#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/port_menu.h"
#include "app/shell/port_menu_hooks.h"
#include "base/settings/global_params.h"
#include "tessaro.h"
#include "wire/crc16.h"
#include "wire/protocol_constants.h"
#include "wire/registers.h"
#include "wire/tty_names.h"

namespace vz {

namespace {

constexpr int kProbeWaitMs = 400;
constexpr size_t kVersionLength = 32;                 // data bytes of the version answer
// Three bytes stand before the data and two after it: 32 + 5 = 37 bytes.
constexpr size_t kVersionFrame = kVersionLength + 5;  // address, function, length, data, CRC

// A bare name gets the /dev/ prefix, so ttyACM0 becomes /dev/ttyACM0; absolute and explicitly
// relative paths, and an empty name, pass unchanged.
std::string device_path(const std::string& name) {
  if (name.empty() || name[0] == '/' || name.rfind("./", 0) == 0 || name.rfind("../", 0) == 0) return name;
  return "/dev/" + name;
}

// Two names of one port (a link and its node, a short name and its path) count as one.
std::string same_port_key(const std::string& name) {
  const std::string path = device_path(name);
  char resolved[PATH_MAX];
  // A path that cannot be resolved, such as a port now unplugged, is compared by its text instead.
  return ::realpath(path.c_str(), resolved) ? std::string(resolved) : path;
}

// Empty when no serial port is open, which includes a modem reached over UDP.
std::string open_port_path() {
  if (!robot_port_opened() || modem_via_udp()) return {};
  const std::string name = modem_port_name();
  return name.empty() ? std::string() : device_path(name);
}

int open_raw(const std::string& path) {
  if (!tessaro::is_tty_device_path(path)) return -1;
  // O_NONBLOCK keeps the open from waiting for a carrier signal, and O_NOCTTY keeps the port from
  // becoming the program's controlling terminal.
  const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  termios tio{};
  if (!isatty(fd) || tcgetattr(fd, &tio) != 0) {
    ::close(fd);
    return -1;
  }
  // Raw mode, since echo, line editing or character translation would alter the binary frames.
  cfmakeraw(&tio);
  tio.c_cflag &= ~(CSTOPB | PARENB | CRTSCTS);
  tio.c_cflag |= CS8 | CLOCAL | CREAD;
  cfsetispeed(&tio, B115200);
  cfsetospeed(&tio, B115200);
  tcsetattr(fd, TCSANOW, &tio);
  return fd;
}

}  // namespace

std::vector<std::string> port_chooser_serial_ports(const port_chooser_roots& roots) {
  std::vector<std::string> ports;
  std::vector<std::string> keys;
  auto add = [&](const std::string& name) {
    if (name.empty()) return;
    const std::string key = same_port_key(name);
    // The first name of a port wins; a later link to the same node is dropped.
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return;
    keys.push_back(key);
    ports.push_back(device_path(name));
  };
  for (const std::string& tty : serial_device_snapshot(roots.sysfs)) add(roots.dev + "/" + tty);
  // These names add ports that the device snapshot did not bring; those it did are dropped as
  // duplicates.
  const port_connection_state& s = port_connection();
  add(s.command_line_port);
  add(s.chosen_port_name);
  add(open_port_path());
  return ports;
}

// Sends one read request for the version register and waits for the full answer. Empty means no
// usable answer, whether the open, the write, the wait or the CRC check failed.
std::string probe_port_identity(const std::string& port, int wait_ms) {
  const int fd = open_raw(device_path(port));
  if (fd < 0) return {};
  // Drops bytes left from earlier traffic, which would otherwise be read as the start of the
  // answer.
  tcflush(fd, TCIOFLUSH);
  // The register number goes low byte first; the last two zeros are room for the CRC over the
  // first six bytes.
  uint8_t frame[8] = {tessaro::protocol::kAddressOnPort, tessaro::protocol::kFnRead,
                      uint8_t(tessaro::protocol::kRegVersion & 0xFF), uint8_t(tessaro::protocol::kRegVersion >> 8), 0, 0};
  tessaro::crc16_append(frame, 6);
  std::string identity;
  if (::write(fd, frame, sizeof frame) == ssize_t(sizeof frame)) {
    uint8_t answer[kVersionFrame] = {};
    size_t have = 0;
    // One deadline for the whole answer: with 400 ms allowed and the first bytes after 150, the
    // rest has 250 left.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    while (have < sizeof answer) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now()).count();
      pollfd p{fd, POLLIN, 0};
      // The check of the time left must come before poll, which takes a negative timeout as
      // waiting without end.
      if (left <= 0 || ::poll(&p, 1, int(left)) <= 0) break;
      const ssize_t n = ::read(fd, answer + have, sizeof answer - have);
      if (n <= 0) break;
      have += size_t(n);
    }
    // The CRC is run over the frame including its own CRC bytes, which gives 0 for an intact
    // frame.
    if (have == sizeof answer && tessaro::crc16(answer, sizeof answer) == 0) {
      // Skips address, function and length. The firmware's second number comes first: data[0] = 20
      // and data[1] = 9 read as "firmware 9.20".
      const uint8_t* data = answer + 3;
      if (data[4] == tessaro::protocol::kFamilyMarker)
        identity = "device type " + std::to_string(data[5]) + ", firmware " + std::to_string(data[1]) + "." +
                   std::to_string(data[0]);
      else
        identity = "a device of another kind";
    }
  }
  ::close(fd);
  return identity;
}

std::string port_chooser_line(const std::string& port, const std::string& identity) {
  return port + " - " + (identity.empty() ? "No answer" : identity);
}

void choose_modem_port(const std::string& name) {
  // A refused name gives a notice and leaves the present connection as it is.
  if (!port_name_acceptable(name)) {
    port_connection_link().notices->notice("Port " + name + " is not a tty device: not opened");
    return;
  }
  port_choose_serial(name, true);
}

tport_chooser::tport_chooser(QWidget* parent, const port_chooser_roots& roots) : QDialog(parent) {
  setObjectName("port_chooser");
  setWindowTitle("Modem port");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel("Choose the port of the modem (double-click or Connect):", this));
  list_ = new QListWidget(this);
  list_->setObjectName("port_chooser_list");
  layout->addWidget(list_);
  serial_ = port_chooser_serial_ports(roots);
  const std::string open = open_port_path();
  std::vector<std::string> to_probe;
  for (const std::string& port : serial_) {
    const bool current = !open.empty() && same_port_key(port) == same_port_key(open);
    // The open port is the library's: a probe of our own would take its answers.
    list_->addItem(QString::fromStdString(current ? port + " - open now: " + connection_status_text()
                                                   : port + " - asking..."));
    // The open port gets an empty entry rather than none, so that an index here stays equal to the
    // row.
    to_probe.push_back(current ? std::string() : port);
    if (!current) ++probes_left_;
  }
  const global_params& p = gparams();
  // The count from the settings is also held to the table's size.
  for (int i = 0; i < p.udp_modems_count && i < kUdpModemsMax; ++i)
    list_->addItem(QString::fromStdString("UDP " + p.udp_modem_menu_caption(i)));
  auto* row = new QHBoxLayout;
  path_ = new QLineEdit(this);
  path_->setObjectName("port_chooser_path");
  path_->setPlaceholderText("or type a port path, e.g. /dev/ttyUSB0 or /dev/pts/3");
  row->addWidget(path_);
  layout->addLayout(row);
  auto* buttons = new QHBoxLayout;
  auto* connect_button = new QPushButton("Connect", this);
  auto* close_button = new QPushButton("Close", this);
  connect_button->setObjectName("port_chooser_connect");
  buttons->addStretch();
  buttons->addWidget(connect_button);
  buttons->addWidget(close_button);
  layout->addLayout(buttons);
  connect(close_button, &QPushButton::clicked, this, &QDialog::reject);
  connect(connect_button, &QPushButton::clicked, this, [this] {
    // A typed path takes precedence over the selected row; with neither, the button does nothing
    // and the dialog stays.
    const std::string typed = path_->text().trimmed().toStdString();
    if (!typed.empty())
      choose_typed(typed);
    else if (list_->currentRow() >= 0)
      choose_row(list_->currentRow());
  });
  connect(list_, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) { choose_row(list_->row(item)); });
  resize(520, 320);
  // The probes run off the GUI thread, one port after another, each briefly.
  // A result posted after the window closed is dropped with it (the window is the context).
  prober_ = std::thread([this, to_probe] {
    // The thread works on its own copy of the names, and looks at stop_ before each port.
    for (size_t i = 0; i < to_probe.size() && !stop_; ++i) {
      if (to_probe[i].empty()) continue;
      const std::string identity = probe_port_identity(to_probe[i], kProbeWaitMs);
      QMetaObject::invokeMethod(
          this, [this, i, identity] { probe_finished(int(i), identity); }, Qt::QueuedConnection);
    }
  });
}

// The thread uses this object, so it must end before the members go. A probe under way is not cut
// short, so closing can take about one probe's wait.
tport_chooser::~tport_chooser() {
  stop_ = true;
  if (prober_.joinable()) prober_.join();
}

void tport_chooser::probe_finished(int row, const std::string& identity) {
  if (row < 0 || row >= int(serial_.size())) return;
  list_->item(row)->setText(QString::fromStdString(port_chooser_line(serial_[size_t(row)], identity)));
  if (probes_left_ > 0) --probes_left_;
}

std::vector<std::string> tport_chooser::lines() const {
  std::vector<std::string> out;
  for (int i = 0; i < list_->count(); ++i) out.push_back(list_->item(i)->text().toStdString());
  return out;
}

void tport_chooser::choose_row(int row) {
  if (row < 0) return;
  if (row < int(serial_.size())) {
    choose_modem_port(serial_[size_t(row)]);
  } else {
    // UDP rows follow the serial ones: with 3 serial ports, row 3 gives kPortTagUdpFirst and row 4
    // the tag after it.
    port_menu_chosen(kPortTagUdpFirst + row - int(serial_.size()), *window_links().ports);
  }
  accept();
}

void tport_chooser::choose_typed(const std::string& path) {
  choose_modem_port(path);
  accept();
}

void open_port_chooser(QWidget* parent) {
  auto* chooser = new tport_chooser(parent);
  // The dialog is not modal and deletes itself once accepted, rejected or closed, so no pointer to
  // it may be kept.
  chooser->setAttribute(Qt::WA_DeleteOnClose);
  chooser->show();
}

}  // namespace vz
