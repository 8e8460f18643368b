#include "tessaro/requests/request_export.h"

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>

#include "tessaro/ports/port_registry.h"
#include "tessaro/ports/serial_port_item.h"

namespace tessaro {

namespace {
std::mutex g_last_lock;
transaction_outcome g_last;

void select_profile(uint8_t profile) {
  if (tcomm_port_item* p = port_registry().current_port.load()) p->apply_timeout_profile(profile);
}
}  // namespace

transaction_outcome run_tries(uint8_t address, const request_template& t, int tries, uint32_t pause_ms,
                              bool stop_on_exception) {
  transaction_outcome out;
  out.code = kTxPort;  // no try at all counts as failed
  for (int i = 0; i < tries; ++i) {
    out = device_transaction(address, t);
    note_export_outcome(out);
    if (ok_of(out)) break;
    if (stop_on_exception && out.code == kTxException) break;
    if (pause_ms) std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms));
  }
  return out;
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
