// What the shell makes of the modem's port for the operator: the status bar's port popup
// read from the library's port list, a refusal told in the events log and the status bar,
// and the loss and return of the port told in the map window's messages lists.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "app/shell/main_window_links.h"
#include "app/shell/port_connection.h"
#include "app/shell/startup.h"
#include "tessaro.h"

namespace vz {

// The library's port list as the popup's entries: an empty entry keeps its place with no
// number, the main port is marked.
std::vector<port_entry> port_entries_of(const port_list_buffer& list);

// The status bar's port popup over the connection manager's list and choice.
class port_menu_of_connection final : public modem_port_menu {
 public:
  std::vector<port_entry> ports(int32_t& current_number) override;
  bool via_udp() override;
  bool on_fixed_port() override;
  void choose(int32_t tag) override;
};

// A notice the operator must see without a box that would stop the start-up (a refused
// port name, a settings file that cannot be read or written): the latest one stays in the
// status bar's last panel; before the main window exists it waits until the modem link
// starts.
void show_status_notice(const std::string& text);
// The kept notice shown again (the main window made since).
void show_waiting_notice();

// The connection manager opens the port once dialogs are enabled; a notice that waited for
// the main window shows first.
class port_startup_of_shell final : public startup_port_steps {
 public:
  void modem_link_start(QWidget*) override;
};

// A refusal goes to the events log and to the status bar's last panel.
class port_notices_to_status final : public port_notices {
 public:
  void notice(const std::string& text) override;
};

// The loss of the modem's port, and its return, told in the map window's messages lists,
// where the operator looks: the status bar's text alone is easily missed. A port that was
// never open at this run is not called lost. So is a modem that stops answering on a port
// that stays open (a network modem's link, a unit that hangs): nothing behind it can be
// reached until it answers again. The lists are the device code's map view link at each call.
class port_loss_messages {
 public:
  // Follows the connection manager's port: opened, found closed, its unit silent or not.
  void listen();
  // The port just opened, by the name the operator knows it ("UDP " before a network modem's).
  void opened(const std::string& shown_name);
  void lost();
  void silence(unit_silence change);

  static constexpr int kBackSeconds = 15;
  static constexpr uint32_t kLostColour = 0x0000FF;  // red (0x00BBGGRR)
  static constexpr uint32_t kBackColour = 0x008000;  // green

 private:
  std::string name_;
  std::string lost_text_;
  std::string silent_text_;
};

}  // namespace vz
