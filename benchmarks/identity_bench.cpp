// The library's cost of an identity read against devsim on a pseudo-terminal.
//
//   raw_round_trip   the same request and answer bytes over the same line through the
//                    library's serial line alone: what the bytes themselves cost
//   identity_read    mb_read_versions_and_id at address 255, devsim answering at once,
//                    with the main port's stream channel reported active as on a
//                    streaming modem: the port's reopen after a run of version reads
//                    then waits, so this is the reads alone (every third read after the
//                    third brings its prefix read along)
//   identity_read_polling_host
//                    the same reads with no stream active, as a host that only polls:
//                    every sixth version read at address 255 reopens the port by name,
//                    and the reopen (its settle time included) is part of the figure
//   identity_read_late_answer
//                    as identity_read with devsim answering 5 ms late: the CPU time per
//                    read stays that of identity_read, so the library sleeps while it waits
//
// Time is wall time per read; CPU is the calling thread's CPU time per read. The
// library's own time per exchange is identity_read minus raw_round_trip.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>

#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_control.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/ports/serial_line.h"
#include "tools/devsim/pty_link.h"
#include "tools/devsim/sim_network.h"
#include "wire/crc16.h"

namespace {

// devsim on a pseudo-terminal, opened as the library's main port.
struct bench_link {
  devsim::sim_network net;
  devsim::pty_link link{net};
  bool ok = false;

  explicit bench_link(bool streaming) {
    tessaro::library_init();
    tessaro::port_registry().reset();
    // No reopen hold left over from the benchmark before.
    tessaro::port_control().reset();
    if (!link.start()) return;
    if (!streaming) {
      ok = robot_port_open_by_name(link.slave_path().c_str()) == 1;
      return;
    }
    // As with a streaming modem: the reopen after repeated version reads waits.
    tessaro::port_control().default_stream_active = [] { return true; };
    auto* item = tessaro::port_registry().find_or_add_serial_port("ttyBENCH");
    item->device_path = link.slave_path();
    ok = item->open_device() == 0;
  }
  ~bench_link() {
    tessaro::port_registry().reset();
    tessaro::port_control().default_stream_active = nullptr;
  }
};

void run_identity_reads(benchmark::State& state, uint32_t late_ms, bool streaming) {
  bench_link b(streaming);
  if (!b.ok) {
    state.SkipWithError("devsim did not start");
    return;
  }
  if (late_ms) b.net.inject(devsim::fault::late_answer, 1 << 30, late_ms);
  versions_and_id rec{};
  uint8_t ok = 0;
  for (auto _ : state) {
    mb_read_versions_and_id(255, &rec, &ok);
    if (!ok) {
      state.SkipWithError("identity read failed");
      break;
    }
  }
  state.counters["requests_per_read"] = double(b.net.request_count()) / double(state.iterations());
}

void identity_read(benchmark::State& state) { run_identity_reads(state, 0, true); }
void identity_read_polling_host(benchmark::State& state) { run_identity_reads(state, 0, false); }
void identity_read_late_answer(benchmark::State& state) { run_identity_reads(state, 5, true); }

void raw_round_trip(benchmark::State& state) {
  devsim::sim_network net;
  devsim::pty_link link(net);
  tessaro::serial_line line;
  if (!link.start() || line.open(link.slave_path()) != 0) {
    state.SkipWithError("devsim did not start");
    return;
  }
  line.set_timeouts({100, 0, 100, 0, 100});
  uint8_t frame[8] = {0xFF, 0x03, 0x01, 0xFE, 0x02, 0x00};
  tessaro::crc16_append(frame, 6);
  uint8_t answer[37];
  for (auto _ : state) {
    line.write(frame, sizeof(frame));
    if (line.read(answer, sizeof(answer)).count != sizeof(answer)) {
      state.SkipWithError("no answer");
      break;
    }
  }
}

}  // namespace

BENCHMARK(raw_round_trip)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(identity_read)->Iterations(1000)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(identity_read_polling_host)->Iterations(300)->UseRealTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(identity_read_late_answer)->Iterations(200)->UseRealTime()->Unit(benchmark::kMicrosecond);
