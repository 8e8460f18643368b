// A mobile beacon's handover records go to the handover window, once start-up made it (it is
// looked up at every call).
#pragma once

#include <cstdint>

#include "robots/payload/robot_payload_links.h"

namespace vz {

class Trovik_info_form;

class rovik_info_sink_on_handover_window final : public rovik_info_sink {
 public:
  explicit rovik_info_sink_on_handover_window(Trovik_info_form* (*window)()) : window_(window) {}
  void rovik_info(uint8_t address, const rovik_info_record& record) override;

 private:
  Trovik_info_form* (*window_)();
};

}  // namespace vz
