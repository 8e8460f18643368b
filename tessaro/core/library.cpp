#include "tessaro/core/library.h"

#include <atomic>

#include "tessaro/api/public_layer.h"
#include "tessaro/core/device_types.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/requests/request_table.h"
#include "tessaro/requests/user_payload.h"
#include "tessaro/stream/stream_diag.h"
#include "tessaro/stream/stream_reader.h"
#include "tessaro/transport/traffic_log.h"
#include "tessaro/transport/transport_state.h"
#include "tessaro/transport/usb_trace.h"

namespace tessaro {

namespace {
std::atomic<int> g_state{0};  // 0 not yet, 1 initialised, 2 unloaded
}

std::recursive_mutex& transaction_lock() {
  static std::recursive_mutex lock;
  return lock;
}

void library_init() {
  int expected = 0;
  if (!g_state.compare_exchange_strong(expected, 1)) return;
  // The order matters: the request table is built last, after everything requests use.
  traffic_log::instance();          // 1. its lock exists; the file stays closed
  set_inverse_system(false);        // 2. device types
  user_payload_ring();              // 3. the ring of received user payloads, empty
  stream_diag_init();               // 4. stream diagnostics
  stream_reader_init();             // 5. stream reader: default channel, offline decoders
  public_layer_init();              // 6. public layer: last error 0
  usb_trace::global().start_if_marked();  // 7. USB write trace
  tcomm_port_items::instance().reset();   // 8. empty registry, flags cleared
  port_control().reset();
  install_port_hooks();
  install_udp_port_hooks();
  transport_state::instance().reset();    // 9. counters, relay mode
  (void)transaction_lock();
  mb_init();                              // 10. the request table, last
}

void library_unload() {
  int expected = 1;
  if (!g_state.compare_exchange_strong(expected, 2)) return;
  usb_trace::global().stop();
  stream_reader_unload();
  stream_diag_unload();
}

bool library_initialised() { return g_state.load() == 1; }

}  // namespace tessaro
