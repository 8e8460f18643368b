/*
 * Keeps the transport counters and the relay flag in one object built on first use, and gives C
 * callers plain functions over its atomic fields.
 */
#include "tessaro/transport/transport_state.h"

#include "tessaro.h"
#include "tessaro_line.h"

namespace tessaro {

transport_state& transport_state::instance() {
  static transport_state s;
  return s;
}

}  // namespace tessaro

extern "C" void tessaro_force_retranslator_mode(uint8_t flag) {
  tessaro::transport_state::instance().relay_mode = flag != 0;
}

extern "C" {
int32_t get_modbus_rq_total(void) { return tessaro::transport_state::instance().rq_total; }
int32_t get_modbus_rq_failed(void) { return tessaro::transport_state::instance().rq_failed; }
void set_modbus_rq_total(int32_t value) { tessaro::transport_state::instance().rq_total = value; }
void set_modbus_rq_failed(int32_t value) { tessaro::transport_state::instance().rq_failed = value; }
// Takes the count and zeroes it in one atomic step, so an answer counted meanwhile waits for the
// next call.
int32_t get_modbus_late_answers(void) { return tessaro::transport_state::instance().late_answers.exchange(0); }
uint16_t get_modbus_reserved_answer(void) { return tessaro::transport_state::instance().reserved_answer; }
}
