/*
 * Lets the operator switch and address the UDP server and UDP stream, with settings_ as the single
 * source of truth. A control's handler stores its value there, saves the file and, where an output
 * must be told, calls apply_network_settings(), which passes the stored values to both outputs.
 * fill() goes the other way, from settings_ to the controls, with updating_ set so that the
 * handlers stay quiet. The destination address is stored only when editing ends or the window
 * closes. While the window is shown, its timer also renews the list of this PC's addresses.
 */
#include "live/outputs/params_form.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <arpa/inet.h>
#include <netdb.h>
#include <unistd.h>

#include "app/widgets/caption_updater.h"
#include "app/widgets/edit_wrappers.h"
#include "base/settings/global_params.h"
#include "live/outputs/json_items.h"
#include "live/outputs/udp_position_server.h"
#include "live/outputs/udp_stream_output.h"

namespace vz {

namespace {
// Counted in ticks of the shown window: at the 100 ms passed by the constructor, 101 ticks are
// about 10.1 s between refreshes.
constexpr int kAddressRefreshTicks = 101;
constexpr size_t kTextSetting = 255;
}  // namespace

// A failure to get or resolve the host name gives an empty list, which shows as an empty box.
std::vector<std::string> this_pc_address_lines() {
  std::vector<std::string> lines;
  char host[256] = {};
  // One byte is held back so that the zeroed buffer still ends the string if a long name is cut.
  if (gethostname(host, sizeof host - 1) != 0) return lines;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  // Naming one socket type keeps getaddrinfo from listing the same address once per type.
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host, nullptr, &hints, &found) != 0) return lines;
  for (addrinfo* a = found; a; a = a->ai_next) {
    char text[INET_ADDRSTRLEN] = {};
    // The cast holds because the hints ask for AF_INET only.
    inet_ntop(AF_INET, &reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr, text, sizeof text);
    // size() is taken before the push, so with two lines stored the next one is numbered 3.
    lines.push_back(std::to_string(lines.size() + 1) + ".  " + text);
  }
  freeaddrinfo(found);
  return lines;
}

Tparams_form::Tparams_form(global_params& settings, std::string settings_path, udp_stream_output& stream,
                           udp_position_server& server, udp_file_transfer* files, QWidget* parent)
    : output_settings_form(settings, std::move(settings_path), 100, parent),
      stream_(stream),
      server_(server),
      files_(files) {
  bind_caption(this, s_mf_menu_udp_settings);
  udp_server_check = new QCheckBox("UDP server enable", this);
  server_group = new QGroupBox(this);
  auto* sg = new QGridLayout(server_group);
  sg->addWidget(new QLabel("Server (this PC) IP addresses", server_group), 0, 0);
  server_host_edit = new QPlainTextEdit(server_group);
  server_host_edit->setReadOnly(true);
  sg->addWidget(server_host_edit, 1, 0, 1, 2);
  auto* port_label = new QLabel(server_group);
  bind_caption(port_label, s_netp_port_of_udp_server);
  sg->addWidget(port_label, 2, 0);
  udp_server_port_edit = new QLineEdit(server_group);
  sg->addWidget(udp_server_port_edit, 2, 1);

  udp_stream_check = new QCheckBox(this);
  bind_caption(udp_stream_check, s_netp_udp_stream_output);
  stream_group = new QGroupBox(this);
  stream_group->setFocusPolicy(Qt::StrongFocus);
  auto* tg = new QGridLayout(stream_group);
  auto* host_label = new QLabel(stream_group);
  bind_caption(host_label, s_netp_destination_address);
  tg->addWidget(host_label, 0, 0);
  udp_stream_host_edit = new QLineEdit(stream_group);
  tg->addWidget(udp_stream_host_edit, 0, 1);
  auto* sport_label = new QLabel(stream_group);
  bind_caption(sport_label, s_netp_destination_port);
  tg->addWidget(sport_label, 1, 0);
  udp_stream_port_edit = new QLineEdit(stream_group);
  tg->addWidget(udp_stream_port_edit, 1, 1);
  udp_stream_modem = new QCheckBox("Stream same as from modem", stream_group);
  tg->addWidget(udp_stream_modem, 2, 0, 1, 2);

  auto* layout = new QVBoxLayout(this);
  layout->addWidget(udp_server_check);
  layout->addWidget(server_group);
  layout->addWidget(udp_stream_check);
  layout->addWidget(stream_group);
  layout->addWidget(bottom_panel());
  markable_ = {udp_server_check, udp_stream_check, udp_stream_host_edit, udp_stream_port_edit, udp_stream_modem};

  server_port_wrap_ = new tintedit_wrap(udp_server_port_edit, false, server_group, s_netp_port_of_udp_server, 1,
                                        65535, settings_.udp_server_a, [this] {
                                          // An unchanged value ends here, without a write of the
                                          // settings file or a call to the outputs.
                                          if (updating_ || server_port_wrap_->value() == settings_.udp_server_a) return;
                                          settings_.udp_server_a = server_port_wrap_->value();
                                          save();
                                          apply_network_settings();
                                        });
  server_port_wrap_->setParent(this);
  stream_port_wrap_ = new tintedit_wrap(udp_stream_port_edit, false, stream_group, s_netp_destination_port, 1, 65535,
                                        settings_.udp_stream_port, [this] {
                                          if (updating_ || stream_port_wrap_->value() == settings_.udp_stream_port)
                                            return;
                                          settings_.udp_stream_port = stream_port_wrap_->value();
                                          save();
                                          apply_network_settings();
                                          mark(udp_stream_port_edit);
                                        });
  stream_port_wrap_->setParent(this);
  // A port out of range is refused, not replaced by a port nobody typed.
  server_port_wrap_->keep_on_refusal = true;
  stream_port_wrap_->keep_on_refusal = true;

  connect(udp_server_check, &QCheckBox::toggled, this, [this](bool on) {
    if (updating_) return;
    server_group->setEnabled(on);
    settings_.udp_server_enable = on;
    save();
    mark(udp_server_check);
    apply_network_settings();
  });
  connect(udp_stream_check, &QCheckBox::toggled, this, [this](bool on) {
    if (updating_) return;
    stream_group->setEnabled(on);
    settings_.udp_stream_enable = on;
    save();
    mark(udp_stream_check);
    apply_network_settings();
  });
  connect(udp_stream_modem, &QCheckBox::toggled, this, [this](bool on) {
    if (updating_) return;
    settings_.udp_stream_same_as_modem = on;  // the hub reads it at every datum
    save();
    mark(udp_stream_modem);
  });
  connect(udp_stream_host_edit, &QLineEdit::editingFinished, this, [this] { commit_host(); });
  // Moving the focus can emit editingFinished a second time; that commit_host() finds the address
  // already stored and returns.
  connect(udp_stream_host_edit, &QLineEdit::returnPressed, this, [this] { stream_group->setFocus(); });
  // Runs after the base class's handler, which was connected earlier and shows the label.
  connect(apply_button(), &QPushButton::clicked, this, [this] { apply_network_settings(); });
  connect(apply_and_close_button(), &QPushButton::clicked, this, [this] { apply_network_settings(); });
}

// The setters can fire the change handlers, which would save and apply values that just came from
// settings_; updating_ makes them return early. They then skip their setEnabled() as well, so the
// groups are set here.
void Tparams_form::fill() {
  updating_ = true;
  server_port_wrap_->set_value(settings_.udp_server_a);
  udp_stream_check->setChecked(settings_.udp_stream_enable);
  stream_group->setEnabled(settings_.udp_stream_enable);
  udp_stream_host_edit->setText(QString::fromStdString(settings_.udp_stream_adr));
  stream_port_wrap_->set_value(settings_.udp_stream_port);
  udp_stream_modem->setChecked(settings_.udp_stream_same_as_modem);
  udp_server_check->setChecked(settings_.udp_server_enable);
  server_group->setEnabled(settings_.udp_server_enable);
  updating_ = false;
}

void Tparams_form::after_creation() {
  fill();
  apply_network_settings();
}

void Tparams_form::open_window() {
  // Without this the box would stay empty until the 101st tick of the shown window.
  refresh_addresses();
  output_settings_form::open_window();
}

void Tparams_form::refresh_addresses() {
  QStringList lines;
  for (const auto& l : this_pc_address_lines()) lines << QString::fromStdString(l);
  server_host_edit->setPlainText(lines.join('\n'));
}

// Reads settings_ and not the controls, so handlers must store a new value before calling it. A
// disabled server is expressed as port 0: with 5000 stored, it is passed 5000 when enabled and 0
// when not. The stream gets its address and port either way, with the enable flag beside them.
void Tparams_form::apply_network_settings() {
  const uint16_t server_port = settings_.udp_server_enable ? uint16_t(settings_.udp_server_a) : 0;
  server_.udp_server_start(0, settings_.udp_server_bind_adr, server_port,
                           settings_.udp_server_file_transfer ? files_ : nullptr);
  stream_.udp_stream_start(0, settings_.udp_stream_adr, uint16_t(settings_.udp_stream_port),
                           settings_.udp_stream_enable);
}

void Tparams_form::commit_host() {
  if (updating_) return;
  std::string text = udp_stream_host_edit->text().trimmed().toStdString();
  // The limit counts UTF-8 bytes: 300 ASCII letters are cut to 255.
  if (text.size() > kTextSetting) text.resize(kTextSetting);
  // One edit can lead here several times (Return, loss of focus, closing); once the first call has
  // stored the address, the others stop at this test.
  if (same_host_name(text, settings_.udp_stream_adr)) return;
  settings_.udp_stream_adr = text;
  save();
  apply_network_settings();
  mark(udp_stream_host_edit);
}

void Tparams_form::closeEvent(QCloseEvent* event) {
  // Comes first so that an address still being typed is stored. The delayed close of "Apply and
  // close" passes here too, since close() sends this event.
  commit_host();
  output_settings_form::closeEvent(event);
}

void Tparams_form::on_tick(bool visible) {
  // The && keeps ticks_ from advancing while the window is hidden.
  if (visible && ++ticks_ % kAddressRefreshTicks == 0) refresh_addresses();
}

}  // namespace vz
