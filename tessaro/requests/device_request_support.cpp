#include "tessaro/requests/device_request_support.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <thread>

#include "tessaro/ports/port_control.h"
#include "tessaro/requests/request_export.h"

namespace tessaro {

transaction_outcome run_tries_addressed(uint8_t address, const request_template& t, int tries, uint32_t pause_ms) {
  transaction_outcome out;
  out.code = kTxPort;
  for (int i = 0; i < tries; ++i) {
    out = run_tries(address, t, 1, 0);
    if (ok_of(out) && address != 0) return out;
    if (pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }
  if (address == 0 && ok_of(out)) {
    // A broadcast answered: the request is still unconfirmed.
    out.ok = 0;
    out.code = kTxWrongAddress;
  }
  return out;
}

uint8_t run_and_report(uint8_t address, const request_template& t, int tries, uint32_t pause_ms, uint8_t* ok) {
  const uint8_t good = ok_of(run_tries(address, t, tries, pause_ms));
  end_single_exchange();
  set_ok(ok, good);
  return good;
}

void copy_into_array(uint8_t* dst, size_t capacity, size_t offset, const uint8_t* src, size_t n) {
  if (!dst || offset >= capacity) return;
  const size_t k = n < capacity - offset ? n : capacity - offset;
  std::memcpy(dst + offset, src, k);
}

int64_t scaled_integer(float value, float factor) {
  const double v = std::nearbyint(double(value) * double(factor));
  if (!std::isfinite(v) || std::fabs(v) >= 9.0e18) return 0;
  return int64_t(v);
}

}  // namespace tessaro
