// The radio sniffer's packets of the stream go to the sniffer window, once start-up made it
// (it is looked up at every call).
#pragma once

#include "live/live_links.h"

namespace vz {

class Tsniffer_form;

class live_sniffer_on_sniffer_window final : public live_sniffer {
 public:
  explicit live_sniffer_on_sniffer_window(Tsniffer_form* (*window)()) : window_(window) {}
  void sniffer_packet(const radio_sniffer& record) override;

 private:
  Tsniffer_form* (*window_)();
};

}  // namespace vz
