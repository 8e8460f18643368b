/*
 * Builds the port menu from the connection manager's answers and the settings, and sends the
 * chosen tag back to the manager. The tag is what links a filled item to a later choice, so both
 * functions must count alike.
 */
#include "app/shell/port_menu.h"

#include <QAction>
#include <QMenu>

#include "app/shell/port_menu_hooks.h"
#include "base/settings/global_params.h"
#include "base/state/build_profile.h"

namespace vz {

void fill_port_menu(QMenu& menu, modem_port_menu& ports) {
  menu.clear();
  int32_t current = 0;
  const std::vector<port_entry> list = ports.ports(current);
  const bool udp = ports.via_udp();
  auto add = [&](const QString& caption, int32_t tag, bool checked) {
    QAction* a = menu.addAction(caption);
    a->setData(tag);
    a->setCheckable(true);
    a->setChecked(checked);
  };
  add("COM port (auto)", kPortTagAutoSearch, !udp && !ports.on_fixed_port());
  menu.addSeparator();
  int listed = 0;
  for (size_t i = 0; i < list.size() && i < 100; ++i) {
    // An empty slot is skipped while i goes on counting: with slot 0 empty, the port in slot 1
    // still gets tag 1.
    if (list[i].number == 255) continue;
    const std::string name = list[i].name.substr(0, 15);
    // The open port is ticked (the number only says that one is open).
    add(QString::fromStdString(name), int32_t(i), list[i].main && current >= 0 && !udp);
    ++listed;
  }
  const bool trim = gparams().ips_menu_trim &&
                    dynamic_cast<const tvodudoduz_profile_imu_fusion_nia*>(&current_profile()) != nullptr;
  if (listed > 0 && !trim) menu.addSeparator();
  if (!trim) {
    const auto& p = gparams();
    for (int i = 0; i < p.udp_modems_count && i < kUdpModemsMax; ++i)
      add(QString::fromStdString(p.udp_modem_menu_caption(i)), kPortTagUdpFirst + i, udp && i == p.udp_modem_sel);
  }
}

void port_menu_chosen(int32_t tag, modem_port_menu& ports) {
  if (tag < 0 || tag > kPortTagUdpLast) return;
  if (tag >= kPortTagUdpFirst) {
    const int i = tag - kPortTagUdpFirst;
    const auto& p = gparams();
    // The settings may differ from those the menu was filled with, so the index is tested again:
    // tag 11002 gives i = 2, and with two modems configured the window opens instead.
    if (i >= p.udp_modems_count || i >= kUdpModemsMax || p.udp_modems[size_t(i)].ip.empty()) {
      open_window_of("hubrex_udp_item");
      return;
    }
  }
  ports.choose(tag);
}

}  // namespace vz
