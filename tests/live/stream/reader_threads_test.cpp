// Reader threads inject packets while the GUI thread drains: nothing is lost or handed
// over twice as long as the queues do not fill, and no record is seen half-written (run
// under ThreadSanitizer with the label threads).
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "devices/records/device_record.h"
#include "live/live_fixture.h"
#include "live/stream_over_pty_fixture.h"
#include "support/sim_port.h"
#include "support/stream_capture.h"
#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_reader.h"
#include "tools/devsim/stream_source.h"

using namespace vz;
using namespace livetest;

namespace {

// Counts what the drain hands over and checks each record is whole: the stamp of every
// record repeats in its x coordinate.
class counting_processor : public tstream_process_class {
 public:
  using tstream_process_class::tstream_process_class;
  void on_rovik_position(const rovik_coordinates& r, double, uint16_t) override {
    ++positions;
    if (int64_t(r.timestamp_ms) != r.x_mm) ++torn;
    seen.insert(int64_t(r.timestamp_ms));
  }
  bool on_imu_fusion(const fusion_entry* batch, int32_t count) override {
    for (int i = 0; i < count; ++i) {
      ++fused;
      if (int64_t(batch[i].record.timestamp_ms) != batch[i].record.x_mm) ++torn;
    }
    return true;
  }
  bool on_raw_imu(const raw_imu_entry*, int32_t count) override {
    raw += count;
    return true;
  }
  void on_beacons(const beacons_coordinates&, double) override { ++beacons; }
  void on_telemetry(const telemetry&, double) override { ++telemetries; }
  void on_quality(const quality&, double) override { ++qualities; }
  int64_t positions = 0, fused = 0, raw = 0, beacons = 0, telemetries = 0, qualities = 0, torn = 0;
  std::set<int64_t> seen;
};

class reader_threads : public live_test {};

}  // namespace

TEST_F(reader_threads, packets_from_two_readers_all_reach_the_drain) {
  // The clocks stay real: the readers stamp records while the test drains.
  live_clocks() = live_clock_hooks{};
  counting_processor p;
  constexpr int kPerThread = 4000;       // two threads stay below the fusion ring's 8192
  constexpr int kPositionsPerThread = 500;  // and below the position queue's 1024
  std::atomic<int> finished{0};
  auto reader = [&](int id) {
    for (int i = 0; i < kPerThread; ++i) {
      processed_imu f{};
      f.timestamp_ms = uint64_t(id * 100000 + i);
      f.x_mm = int32_t(id * 100000 + i);
      tstream_process_class::packet_callback(&p, 0x0085, &f);
      if (i < kPositionsPerThread) {
        rovik_coordinates r{};
        r.timestamp_ms = uint64_t(id * 100000 + i);
        r.x_mm = int32_t(id * 100000 + i);
        tstream_process_class::packet_callback(&p, 0x0011, &r);
      }
      if (i % 8 == 0) tstream_process_class::error_callback(&p, 8);
    }
    ++finished;
  };
  std::thread a(reader, 1), b(reader, 2);
  while (finished.load() < 2) {
    p.drain();
    std::this_thread::sleep_for(std::chrono::microseconds(500));
  }
  a.join();
  b.join();
  p.drain();
  EXPECT_EQ(p.fused, 2 * kPerThread);
  EXPECT_EQ(p.positions, 2 * kPositionsPerThread);
  EXPECT_EQ(p.seen.size(), size_t(2 * kPositionsPerThread));
  EXPECT_EQ(p.torn, 0);
  EXPECT_EQ(p.error_count(), 2 * kPerThread / 8);
}

// A simulated modem streams every kind at the full rate of the line; the library's reader
// thread hands the packets to the processor and the test drains it every 10 ms as the
// program's "Stream polling" does. Every packet sent must be counted once.
class stream_over_pty : public testsupport::stream_over_pty_test {
 protected:

  void run_for(std::chrono::seconds how_long) {
    // Distances have no operation of their own: the drain logs them.
    struct distances_log : live_log_cache {
      void insert(log_record&& r) override { distances += r.code == 0x0004; }
      void insert_debug(log_record&&) override {}
      void split() override {}
      int64_t distances = 0;
    } log;
    live_links().log = &log;
    testsupport::sim_port sim;
    sim.open_in_registry("ttySIMA");
    counting_processor p;
    p.register_stream_callbacks();
    serial_stream_read_start_name("");

    devsim::stream_source source;  // every kind, in turn
    devsim::stream_sender sender(sim.link, source);
    sender.keep_sent(true);
    sender.start(true, 115200);
    const auto end = std::chrono::steady_clock::now() + how_long;
    while (std::chrono::steady_clock::now() < end) {
      p.drain();
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    sender.stop();
    const auto sent = sender.sent();
    std::map<uint16_t, int64_t> by_code;
    for (const auto& packet : sent) ++by_code[uint16_t(packet[2] | (packet[3] << 8))];
    std::string counts;
    for (const auto& [code, n] : by_code) counts += " " + std::to_string(code) + ":" + std::to_string(n);
    SCOPED_TRACE("sent by code:" + counts);
    const int64_t positions = by_code[0x0001] + by_code[0x0011];
    // Single records replaced by a newer one before the drain came are counted by the
    // processor.
    const int64_t expected = int64_t(sent.size());
    auto handed = [&] {
      return p.positions + p.fused + p.raw + p.beacons + p.telemetries + p.qualities + log.distances +
             p.replaced_records();
    };
    testsupport::wait_until([&] {
      p.drain();
      return handed() >= expected;
    }, 5000);
    unregister_callbacks(p);
    EXPECT_GT(sender.bytes_sent(), size_t(how_long.count()) * 11000u);  // the line was full
    EXPECT_EQ(p.positions, positions);
    EXPECT_EQ(p.fused, by_code[0x0005]);
    EXPECT_EQ(p.raw, by_code[0x0003]);
    // The queued kinds lose nothing; of the single-record kinds each packet is handed over
    // or counted as replaced (a drain late by more than the kind's period).
    EXPECT_EQ(p.beacons + p.telemetries + p.qualities + log.distances + p.replaced_records(),
              by_code[0x0002] + by_code[0x0006] + by_code[0x0007] + by_code[0x0004]);
    RecordProperty("replaced_single_records", std::to_string(p.replaced_records()));
    EXPECT_EQ(p.error_count(), 0);
    reset_live_links();
  }

  static void unregister_callbacks(tstream_process_class&) {
    serial_stream_read_pause_name("");
    for (uint16_t code : tessaro::kStreamTypeCodes) serial_stream_add_callback_name("", code, nullptr);
    serial_stream_add_error_callback(nullptr);
    serial_stream_add_error_callback_name("", nullptr);
  }
};

TEST_F(stream_over_pty, ten_seconds_at_the_line_rate_reach_the_drain_complete) {
  run_for(std::chrono::seconds(10));
}

// A unit on a port of its own comes and goes again and again while the main port streams
// nothing but framing errors: the main port's errors keep reaching the main processor,
// and no reader calls into a unit's processor once it has been dropped (run under
// AddressSanitizer, a call into a freed processor ends the run).
TEST_F(stream_over_pty, a_unit_dropped_again_and_again_while_the_main_port_reports_framing_errors) {
  testsupport::sim_port main_sim, unit_sim;
  main_sim.open_in_registry("ttySIMA");
  unit_sim.open_in_registry("ttyUNIT");
  tessaro::stream_channels().mark_port("ttyUNIT");
  tstream_process_main main_processor;
  main_processor.register_stream_callbacks();
  serial_stream_read_start_name("");

  testsupport::framing_errors main_errors(main_sim), unit_errors(unit_sim);
  trobot_vodudoduz_parameters_ext_usb unit(1, nullptr, "ttyUNIT");
  for (int i = 0; i < 400; ++i) {
    add_port_unit_processor(&unit);
    start_port_unit_streams();
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    drop_port_unit_processor(&unit);
  }
  const int64_t before = main_processor.error_count();
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(testsupport::wait_until([&] { return main_processor.error_count() > before + 100; }, 2000))
      << "the main port's errors no longer reach the main processor";
  main_processor.unregister_stream_callbacks();
  tessaro::stream_channels().clear_marks();
  tessaro::stream_channels().remove_unmarked();
}

// The full half minute runs when VZ_LONG_TESTS is set (scripts or by hand); the ten-second
// run above covers the same path in every test run.
TEST_F(stream_over_pty, thirty_seconds_at_the_line_rate_reach_the_drain_complete) {
  if (!std::getenv("VZ_LONG_TESTS")) GTEST_SKIP() << "long run: set VZ_LONG_TESTS=1";
  run_for(std::chrono::seconds(30));
}
