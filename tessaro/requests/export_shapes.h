// The two shapes that most request exports share, so that an export states only its
// template, its tries and its fields.
#pragma once

#include <cstdint>

#include "tessaro/ports/port_control.h"
#include "tessaro/requests/request_export.h"

namespace tessaro {

// A read: the tries, the end of a pending single exchange, then decode() (also after a
// failed last try: the ok byte tells the caller whether to use the record).
template <typename Decode>
void read_export(uint8_t address, const request_template& t, int tries, uint32_t pause_ms, uint8_t* ok,
                 Decode decode) {
  const transaction_outcome out = run_tries(address, t, tries, pause_ms);
  end_single_exchange();
  decode();
  set_ok(ok, ok_of(out));
}

// A write of fixed data: fill(data) sets the bytes it sends, all others go out as 0.
template <typename Fill>
void write_export(uint8_t address, const request_template& t, int tries, uint32_t pause_ms, uint8_t* ok,
                  Fill fill) {
  fill(begin_write(t));
  const transaction_outcome out = run_tries(address, t, tries, pause_ms);
  end_single_exchange();
  set_ok(ok, ok_of(out));
}

}  // namespace tessaro
