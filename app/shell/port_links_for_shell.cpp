/*
 * Turns what the modem's port does into what the operator sees: popup entries, one status bar
 * notice and messages in the map window. The notice lives in a file-level string, so a text that
 * comes before the main window exists can be shown when the modem link starts. The loss messages
 * keep the exact text they posted, because the same text takes the message down again.
 */
#include "app/shell/port_links_for_shell.h"

#include <QString>

#include <cstring>

#include "app/shell/main_window.h"
#include "app/shell/port_menu_hooks.h"
#include "base/logs/events_log.h"
#include "devices/links/device_links.h"
#include "devices/links/map_links.h"

namespace vz {

namespace {

std::string g_notice;

}  // namespace

// A slot with state 255 still yields a default entry, so position i in the result stays position i
// in the library's list, which the port menu uses as its tag.
std::vector<port_entry> port_entries_of(const port_list_buffer& list) {
  std::vector<port_entry> ports;
  for (const port_list_entry& e : list.entries) {
    port_entry p;
    if (e.state != 255) {
      p.number = e.index;
      // strnlen stops at the field's size, so a name that fills the whole array without a
      // terminator is still read within bounds.
      p.name.assign(e.name, strnlen(e.name, sizeof(e.name)));
      p.main = e.state == 1;
    }
    ports.push_back(std::move(p));
  }
  return ports;
}

std::vector<port_entry> port_menu_of_connection::ports(int32_t& current_number) {
  port_list_buffer list{};
  current_number = -1;
  if (!port_list_get(list, current_number)) return {};
  return port_entries_of(list);
}
bool port_menu_of_connection::via_udp() { return modem_via_udp(); }
bool port_menu_of_connection::on_fixed_port() { return port_name_chosen(); }
void port_menu_of_connection::choose(int32_t tag) { port_menu_choose(tag); }

void show_waiting_notice() {
  if (g_notice.empty()) return;
  if (Tmainform* main = main_form()) main->set_status_text8(QString::fromStdString(g_notice));
}

void show_status_notice(const std::string& text) {
  g_notice = text;
  show_waiting_notice();
}

void port_startup_of_shell::modem_link_start(QWidget*) {
  show_waiting_notice();
  vz::modem_link_start();
}

void port_notices_to_status::notice(const std::string& text) {
  events_logger().log_event("PORT", text);
  show_status_notice(text);
}

void port_loss_messages::listen() {
  add_port_opened_listener([this] { opened(modem_via_udp() ? "UDP " + modem_port_name() : modem_port_name()); });
  add_connection_status_listener([this] { lost(); });
  add_unit_silence_listener([this](unit_silence change) { silence(change); });
}

void port_loss_messages::opened(const std::string& shown_name) {
  name_ = shown_name;
  if (lost_text_.empty()) return;
  map_view_link& map = *device_links().map_view;
  map.clear_panel_message(lost_text_);
  lost_text_.clear();
  const std::string back = "Modem port back: " + name_ + " - the devices are being read again";
  events_logger().log_event("PORT", back);
  map.left_panel_message(back, kBackSeconds, kBackColour);
}

void port_loss_messages::lost() {
  // Without a name no port was opened yet, and a kept text means this loss is already told, so
  // repeated calls post one message.
  if (name_.empty() || !lost_text_.empty()) return;
  lost_text_ = "Modem port lost: " + name_ + " - no device can be reached until it is back";
  events_logger().log_event("PORT", lost_text_);
  device_links().map_view->left_panel_message(lost_text_, 0, kLostColour);
}

void port_loss_messages::silence(unit_silence change) {
  map_view_link& map = *device_links().map_view;
  if (change == unit_silence::began) {
    if (!silent_text_.empty()) return;
    silent_text_ = "Modem not answering: " + name_ + " - no device can be reached until it answers";
    events_logger().log_event("PORT", silent_text_);
    map.left_panel_message(silent_text_, 0, kLostColour);
    return;
  }
  // Without a told silence there is nothing to take back. Otherwise the line goes whatever the
  // change is, and only answers_again also posts the return.
  if (silent_text_.empty()) return;
  map.clear_panel_message(silent_text_);
  silent_text_.clear();
  // A port that went away says so itself; the silence's line only goes.
  if (change != unit_silence::answers_again) return;
  const std::string back = "Modem answers again: " + name_;
  events_logger().log_event("PORT", back);
  map.left_panel_message(back, kBackSeconds, kBackColour);
}

}  // namespace vz
