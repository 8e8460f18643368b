#include "tessaro/transport/transport_state.h"

#include "tessaro.h"

namespace tessaro {

transport_state& transport_state::instance() {
  static transport_state s;
  return s;
}

}  // namespace tessaro

extern "C" void tessaro_force_retranslator_mode(uint8_t flag) {
  tessaro::transport_state::instance().relay_mode = flag != 0;
}
