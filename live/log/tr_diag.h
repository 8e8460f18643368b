// The modem's time-reset diagnostics, reported as general events inside polled packs:
// code 6 the timing of one time reset, code 7 a time reset that left late or had a cause
// for deferral. Decoders, the key=value texts of the log lines, the field help of the log
// header and the router settings last reported in a deferral event.
#pragma once

#include <cstdint>
#include <string>

#include "live/log/log_item.h"

namespace vz {

struct tr_timing_diag {
  uint16_t wait_us = 0;
  uint16_t shift_us = 0;
  int16_t err_us = 0;
  uint16_t overrun_us = 0;
  int32_t lost_ticks = 0;
  int8_t lost_delta = 0;
  int16_t rate_ppm = 0;
};

struct tr_defer_diag {
  uint8_t cause = 0;
  uint16_t deferral_ms = 0;
  uint16_t elapsed_ms = 0;
  uint16_t nominal_ms = 0;
  uint8_t rq_id = 0;
  uint8_t rq_addr = 0;
  uint16_t ext_rq_us_delay_ms = 0;
  uint8_t exchange_timeout_ms_500k = 0;
  uint8_t lost_retry_max = 0;
  uint8_t wake_burst_tr_keep = 0;
  bool frozen = false;
  uint8_t since_wake_ms = 0;
};

struct tr_defer_readback {
  bool present = false;
  double event_time = 0;
  uint16_t ext_rq_us_delay_ms = 0;
  uint8_t exchange_timeout_ms_500k = 0;
  uint8_t lost_retry_max = 0;
  uint8_t wake_burst_tr_keep = 0;
};

// Each fills out (zeros first) and answers false for a payload under 16 bytes or with
// another event code in byte 0.
bool decode_tr_timing_diag(const uint8_t* payload, int length, tr_timing_diag& out);
bool decode_tr_defer_diag(const uint8_t* payload, int length, tr_defer_diag& out);

std::string tr_timing_diag_text(const tr_timing_diag& d);
std::string tr_defer_causes_text(uint8_t cause);
std::string tr_defer_diag_text(const tr_defer_diag& d);
std::string tr_timing_diag_help();
std::string tr_defer_diag_help();

void tr_defer_readback_store(const tr_defer_diag& d, double time);
tr_defer_readback tr_defer_readback_get();
void tr_defer_readback_clear();

// The two line-53 records: code 6 or 7, then one field per key=value item.
log_item modem_time_diag_item(double t, const tr_timing_diag& d);
log_item modem_tr_defer_item(double t, const tr_defer_diag& d);

}  // namespace vz
