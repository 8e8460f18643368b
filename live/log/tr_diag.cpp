/*
 * Turns two kinds of 16-byte modem event payload into structs and then into key=value log text.
 * Byte 0 selects the kind: a decoder fills the plain struct, a text function joins its fields with
 * commas, and an item function puts that text in a general-event record behind the code 6 or 7.
 * The help functions describe the same keys, so a key added or renamed in a text function needs
 * its help row changed too. Separately, one process-wide readback holds router settings from the
 * deferral event last stored; the decoders do not update it, a caller has to.
 */
#include "live/log/tr_diag.h"

#include <cstdio>

#include "live/log/loggers.h"
#include "wire/bytes.h"

namespace vz {

namespace {

constexpr int kDiagLength = 16;

// Takes int64_t so that each field width here, signed or not, fits without loss: a uint16_t of
// 65535 prints as 65535 and an int8_t of -3 as -3.
std::string n(int64_t v) { return std::to_string(v); }

struct help_row {
  const char* number;
  const char* key;
  const char* description;
};

// The separator goes between rows, not before the first or after the last, so the caller supplies
// the start of the first line and the end of the last. A count of 0 gives an empty string.
std::string help_text(const help_row* rows, size_t count) {
  std::string s;
  for (size_t i = 0; i < count; ++i) {
    if (i) s += "\r\n;";
    s += std::string("    ") + rows[i].number + "\t" + rows[i].key + "\t" + rows[i].description;
  }
  return s;
}

// Built at the first call and shared by store, get and clear. There is no lock, so these three
// rely on not running at the same time.
tr_defer_readback& readback() {
  static tr_defer_readback r;
  return r;
}

}  // namespace

// Values are little-endian and packed without gaps, so each offset follows from the widths before
// it: the int32_t at 9 takes bytes 9 to 12, and the last value ends at byte 15. Bytes past the
// 16th are ignored.
bool decode_tr_timing_diag(const uint8_t* p, int length, tr_timing_diag& out) {
  out = {};
  if (!p || length < kDiagLength || p[0] != 6) return false;
  out.wait_us = tessaro::load_le<uint16_t>(p + 1);
  out.shift_us = tessaro::load_le<uint16_t>(p + 3);
  // Signed, unlike its neighbours: bytes FE FF give -2 here, where a uint16_t load would give
  // 65534.
  out.err_us = tessaro::load_le<int16_t>(p + 5);
  out.overrun_us = tessaro::load_le<uint16_t>(p + 7);
  out.lost_ticks = tessaro::load_le<int32_t>(p + 9);
  // The cast brings back the sign of a single byte: 0xFF becomes -1.
  out.lost_delta = int8_t(p[13]);
  out.rate_ppm = tessaro::load_le<int16_t>(p + 14);
  return true;
}

bool decode_tr_defer_diag(const uint8_t* p, int length, tr_defer_diag& out) {
  out = {};
  if (!p || length < kDiagLength || p[0] != 7) return false;
  out.cause = p[1];
  out.deferral_ms = tessaro::load_le<uint16_t>(p + 2);
  out.elapsed_ms = tessaro::load_le<uint16_t>(p + 4);
  out.nominal_ms = tessaro::load_le<uint16_t>(p + 6);
  out.rq_id = p[8];
  out.rq_addr = p[9];
  out.ext_rq_us_delay_ms = tessaro::load_le<uint16_t>(p + 10);
  out.exchange_timeout_ms_500k = p[12];
  out.lost_retry_max = p[13];
  out.wake_burst_tr_keep = p[14];
  // Byte 15 carries two values: bit 0 is the flag and the upper seven bits are milliseconds. 0x0B
  // gives frozen = true and since_wake_ms = 5; the largest value seven bits can hold is 127.
  out.frozen = (p[15] & 1) != 0;
  out.since_wake_ms = uint8_t(p[15] >> 1);
  return true;
}

// Items keep the order of the rows in tr_timing_diag_help, numbered 4 to 10.
std::string tr_timing_diag_text(const tr_timing_diag& d) {
  return "wait_us=" + n(d.wait_us) + ",shift_us=" + n(d.shift_us) + ",err_us=" + n(d.err_us) +
         ",overrun_us=" + n(d.overrun_us) + ",lost_ticks=" + n(d.lost_ticks) + ",lost_delta=" + n(d.lost_delta) +
         ",rate_ppm=" + n(d.rate_ppm);
}

// The index in names is the bit number, so the table must not be reordered. Names are joined with
// | because the comma already separates items in the log text: 0x0A has bits 1 and 3 set and gives
// EXCHANGE|WAKE_BURST.
std::string tr_defer_causes_text(uint8_t cause) {
  static const char* const names[8] = {"EXT_PAUSE",    "EXCHANGE",    "RETRY", "WAKE_BURST",
                                       "ANYBODY_HOME", "OTHER_PAUSE", "OTHER", "EXT_ABORTED"};
  std::string s;
  for (int bit = 0; bit < 8; ++bit) {
    if (!(cause >> bit & 1)) continue;
    if (!s.empty()) s += "|";
    s += names[bit];
  }
  return s.empty() ? "none" : s;
}

std::string tr_defer_diag_text(const tr_defer_diag& d) {
  // Two hex digits and the terminator take 3 bytes; a uint8_t cannot print more than FF.
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", d.cause);
  return std::string("cause=0x") + hex + ",causes=" + tr_defer_causes_text(d.cause) +
         ",deferral_ms=" + n(d.deferral_ms) + ",elapsed_ms=" + n(d.elapsed_ms) + ",nominal_ms=" + n(d.nominal_ms) +
         ",rq_id=" + n(d.rq_id) + ",rq_addr=" + n(d.rq_addr) + ",ext_rq_us_delay_ms=" + n(d.ext_rq_us_delay_ms) +
         ",exchange_timeout_ms_500k=" + n(d.exchange_timeout_ms_500k) + ",lost_retry_max=" + n(d.lost_retry_max) +
         ",wake_burst_tr_keep=" + n(d.wake_burst_tr_keep) + ",frozen=" + n(d.frozen ? 1 : 0) +
         ",since_wake_ms=" + n(d.since_wake_ms);
}

std::string tr_timing_diag_help() {
  static const help_row rows[] = {
      {"4", "wait_us=<us>", "the modem waited this long for the end of the TR period, microseconds"},
      {"5", "shift_us=<us>", "the TR shift the modem applied in this cycle, microseconds"},
      {"6", "err_us=<us>", "the TR timing error of this cycle, microseconds, signed"},
      {"7", "overrun_us=<us>", "the overrun past the TR period, microseconds"},
      {"8", "lost_ticks=<n>", "SysTick milliseconds lost since the modem started, signed"},
      {"9", "lost_delta=<n>", "SysTick milliseconds lost in this cycle, signed"},
      {"10", "rate_ppm=<ppm>", "the clock rate correction in force, parts per million, signed"},
  };
  return help_text(rows, std::size(rows));
}

std::string tr_defer_diag_help() {
  static const help_row rows[] = {
      {"4", "cause=0x<hex>",
       "the deferral cause bits: 0x01 EXT_PAUSE (the ultrasound pause of an accepted external request), 0x02 "
       "EXCHANGE (a routed exchange in flight at the slot before the time reset), 0x04 RETRY (that exchange was a "
       "modem retry), 0x08 WAKE_BURST (the time reset was due during a wake burst), 0x10 ANYBODY_HOME (the "
       "anybody-home answer window), 0x20 OTHER_PAUSE (any ultrasound pause caller), 0x40 OTHER (firmware update "
       "/ oscilloscope gate), 0x80 EXT_ABORTED (a slot-bound exchange timed out at the deadline)"},
      {"5", "causes=<names>", "the same bits by name, |-separated, \"none\" when 0"},
      {"6", "deferral_ms=<milliseconds>",
       "how late the time reset leaves: the sync timer minus the nominal cycle, 0 = on time, saturated at 65535"},
      {"7", "elapsed_ms=<milliseconds>", "the sync timer at this moment (the cycle that is ending)"},
      {"8", "nominal_ms=<milliseconds>", "the nominal cycle length"},
      {"9", "rq_id=<id>", "the request id in flight when the slot before the time reset began, 255 = none"},
      {"10", "rq_addr=<n>", "the device address of that request"},
      {"11", "ext_rq_us_delay_ms=<milliseconds>",
       "the modem setting \"External request: ultrasound cycle pause\" in force (0 = served inside the cycle, 500 "
       "= legacy)"},
      {"12", "exchange_timeout_ms_500k=<milliseconds>",
       "the modem setting \"External request: exchange timeout at 500 kilobits per second\" in force"},
      {"13", "lost_retry_max=<n>",
       "the modem setting \"Lost device: retry limit\" in force (0 = unlimited with unfreeze, 1..254, 255 = "
       "unlimited in the free slot)"},
      {"14", "wake_burst_tr_keep=<0|1>", "the modem setting \"Wake burst: keep the Time Reset\" in force"},
      {"15", "frozen=<0|1>", "1 = the router was frozen at this moment"},
      {"15", "since_wake_ms=<0..127>",
       "bits 1..7 of byte 15: ms since the radio came back from the sleep channel after the last wake packet (127 "
       "= 127 or more / none; 0 on an older modem)"},
  };
  return help_text(rows, std::size(rows));
}

// Copies just the four settings, not the timing or the cause. Each call overwrites the one before
// without comparing times, so the last caller wins.
void tr_defer_readback_store(const tr_defer_diag& d, double time) {
  tr_defer_readback& r = readback();
  r.present = true;
  r.event_time = time;
  r.ext_rq_us_delay_ms = d.ext_rq_us_delay_ms;
  r.exchange_timeout_ms_500k = d.exchange_timeout_ms_500k;
  r.lost_retry_max = d.lost_retry_max;
  r.wake_burst_tr_keep = d.wake_burst_tr_keep;
}

// Returns a copy, so a later store or clear does not change what the caller holds. Check present
// first: before any store the settings read 0, which is also a real value for some of them.
tr_defer_readback tr_defer_readback_get() { return readback(); }
void tr_defer_readback_clear() { readback() = {}; }

// The struct does not carry its event code, so the literal here has to match the byte 0 value that
// decode_tr_timing_diag accepts.
log_item modem_time_diag_item(double t, const tr_timing_diag& d) {
  log_item it(t, kLineGeneralEvent);
  it.add_field("6");
  it.add_items(tr_timing_diag_text(d));
  return it;
}

log_item modem_tr_defer_item(double t, const tr_defer_diag& d) {
  log_item it(t, kLineGeneralEvent);
  it.add_field("7");
  it.add_items(tr_defer_diag_text(d));
  return it;
}

}  // namespace vz
