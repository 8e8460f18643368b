/*
 * Carries a request from prepared buffer to reported result. run_tries repeats device_transaction
 * and records each outcome in g_last, which has its own mutex; finish_export then ends the
 * exchange and writes the ok byte. write_as_is puts begin_write in front of that path, because the
 * request buffer has to be filled before the first try.
 */
#include "tessaro/requests/request_export.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>
#include <thread>

#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/ports/serial_port_item.h"
#include "wire/protocol_constants.h"

namespace tessaro {

namespace {
// Separate from the transaction lock, so asking for the last outcome does not wait for a running
// export.
std::mutex g_last_lock;
transaction_outcome g_last;

void select_profile(uint8_t profile) {
  // The pointer is loaded once, so the check and the call use the same port; without a current
  // port nothing changes.
  if (tcomm_port_item* p = port_registry().current_port.load()) p->apply_timeout_profile(profile);
}
}  // namespace

transaction_outcome run_tries(uint8_t address, const request_template& t, int tries, uint32_t pause_ms,
                              try_rule rule) {
  const bool unconfirmable = rule == try_rule::confirmed && address == protocol::kAddressBroadcast;
  transaction_outcome out;
  out.code = kTxPort;  // no try at all counts as failed
  for (int i = 0; i < tries; ++i) {
    out = device_transaction(address, t);
    note_export_outcome(out);
    if (ok_of(out) && !unconfirmable) break;
    if (rule == try_rule::until_answer && out.code == kTxException) break;
    // The last failed try is followed by a pause too: 4 failures at 50 ms sleep 200 ms in total.
    if (pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }
  if (unconfirmable && ok_of(out)) {
    out.ok = 0;
    out.code = kTxWrongAddress;
  }
  return out;
}

uint8_t finish_export(uint8_t* ok, uint8_t good) {
  end_single_exchange();
  set_ok(ok, good);
  return good;
}

uint8_t run_export(uint8_t address, const request_template& t, int tries, uint32_t pause_ms, uint8_t* ok,
                   try_rule rule) {
  return finish_export(ok, ok_of(run_tries(address, t, tries, pause_ms, rule)));
}

void write_as_is(uint8_t address, const request_template& t, const void* src, size_t n, int tries, uint32_t pause_ms,
                 uint8_t* ok) {
  set_ok(ok, 0);
  if (!src) return;
  // n is not checked here: it has to fit the request buffer.
  std::memcpy(begin_write(t), src, n);
  run_export(address, t, tries, pause_ms, ok);
}

transaction_outcome last_export_outcome() {
  std::lock_guard<std::mutex> g(g_last_lock);
  return g_last;
}

void note_export_outcome(const transaction_outcome& out) {
  std::lock_guard<std::mutex> g(g_last_lock);
  g_last = out;
}

void select_slow_answer_profile() { select_profile(kProfileSlowAnswer); }
void select_movement_profile() { select_profile(kProfileMovement); }

uint8_t* begin_write(const request_template& t) {
  auto& request = request_buffers::instance().request;
  std::fill_n(request.begin(), std::min<size_t>(t.write_length, request.size()), uint8_t(0));
  return request.data();
}

}  // namespace tessaro
