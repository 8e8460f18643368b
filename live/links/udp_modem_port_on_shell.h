// The network modem window's port as the status bar's port menu handles it: whether the
// modem is reached over UDP, a menu choice, and the reopening of the selected modem, which
// chooses its menu entry again so that the port opens with its edited address.
#pragma once

#include "live/outputs/hubrex_udp_form.h"

namespace vz {

struct global_params;

class udp_modem_port_on_shell final : public udp_modem_port {
 public:
  // The menu's choice and the UDP test are the shell's; tests hand their own.
  udp_modem_port_on_shell(global_params& params, void (*choose)(int32_t tag), bool (*via_udp)())
      : params_(params), choose_(choose), via_udp_(via_udp) {}
  bool modem_via_udp() override { return via_udp_(); }
  void port_menu_choose(int32_t tag) override { choose_(tag); }
  void reopen_modem_port() override;

 private:
  global_params& params_;
  void (*choose_)(int32_t);
  bool (*via_udp_)();
};

}  // namespace vz
