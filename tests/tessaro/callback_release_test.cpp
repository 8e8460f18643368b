// A caller frees what its stream callbacks work on as soon as it has taken them away, the
// way the program drops the processor of a unit on a USB port of its own. Readers of
// other ports must never call into it after that: run under AddressSanitizer, such a call
// ends the run.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "support/sim_port.h"
#include "tessaro.h"
#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_reader.h"

namespace {

// What a unit's processor is to the library: user data that its callbacks write to for a
// while on every call. The error callback registered for every port is called by each
// port's reader thread, so the writes are atomic: the fault looked for is a call after the
// free, not two readers at once.
struct unit_receiver {
  std::atomic<int> calls{0};
  std::atomic<int> scratch[64] = {};
  static void on_error(void* self, uint16_t code) {
    auto* u = static_cast<unit_receiver*>(self);
    for (int i = 0; i < 64; ++i) u->scratch[i].fetch_add(code, std::memory_order_relaxed);
    ++u->calls;
  }
  static void on_packet(void* self, uint16_t code, const void*) { on_error(self, code); }
};

class callback_release_test : public testsupport::library_test {
 protected:
  void TearDown() override {
    serial_stream_read_pause_name("");
    serial_stream_add_error_callback(nullptr);
    tessaro::stream_channels().clear_marks();
    tessaro::stream_channels().remove_unmarked();
    library_test::TearDown();
  }
};

}  // namespace

TEST_F(callback_release_test, a_unit_dropped_again_and_again_while_the_main_port_reports_framing_errors) {
  testsupport::sim_port main_sim, unit_sim;
  main_sim.open_in_registry("ttySIMA");
  unit_sim.open_in_registry("ttyUNIT");
  tessaro::stream_channels().mark_port("ttyUNIT");
  serial_stream_read_start_name("");

  testsupport::framing_errors main_errors(main_sim), unit_errors(unit_sim);
  int reached = 0;
  for (int i = 0; i < 300; ++i) {
    auto* unit = new unit_receiver;
    stream_callback_pair packet{}, error{}, none{};
    packet.function.packet = &unit_receiver::on_packet;
    packet.user_data = unit;
    error.function.error = &unit_receiver::on_error;
    error.user_data = unit;
    for (uint16_t code : tessaro::kStreamTypeCodes) serial_stream_add_callback_name("ttyUNIT", code, &packet);
    serial_stream_add_error_callback(&error);  // the latest registration takes every port's errors
    serial_stream_read_start_name("ttyUNIT");
    std::this_thread::sleep_for(std::chrono::microseconds(300));
    // Dropped: its port stops, its callbacks are taken away, and it is freed at once.
    serial_stream_read_pause_name("ttyUNIT");
    for (uint16_t code : tessaro::kStreamTypeCodes) serial_stream_add_callback_name("ttyUNIT", code, &none);
    serial_stream_add_error_callback(&none);
    if (unit->calls > 0) ++reached;
    delete unit;
  }
  EXPECT_GT(reached, 0) << "the framing errors never reached a unit's callback";
}
