// The network modem window's port on the shell: reopening chooses the port menu's entry of
// the modem the settings select now (not the first one, not the one selected when the port
// was made), and a menu choice reaches the shell's menu unchanged.
#include "live/links/udp_modem_port_on_shell.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/shell/port_menu_hooks.h"
#include "base/settings/global_params.h"

using namespace vz;

namespace {

std::vector<int32_t> g_chosen;
void choose(int32_t tag) { g_chosen.push_back(tag); }
bool over_udp() { return true; }

TEST(udp_modem_port_on_shell, reopening_chooses_the_selected_modem_entry_again) {
  global_params params;
  udp_modem_port_on_shell port(params, &choose, &over_udp);
  g_chosen.clear();
  for (int32_t selected : {0, 3, 1}) {
    params.udp_modem_sel = selected;
    port.reopen_modem_port();
  }
  EXPECT_EQ(g_chosen, (std::vector<int32_t>{kPortTagUdpFirst, kPortTagUdpFirst + 3, kPortTagUdpFirst + 1}));
  port.port_menu_choose(kPortTagAutoSearch);
  EXPECT_EQ(g_chosen.back(), kPortTagAutoSearch);
  EXPECT_TRUE(port.modem_via_udp());
}

}  // namespace
