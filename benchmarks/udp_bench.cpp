// Round trips of a request over the UDP link to the simulated network modem on loopback.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessaro.h"
#include "tessaro/core/library.h"
#include "tessaro/ports/port_registry.h"
#include "tessaro/transport/transaction.h"
#include "tools/devsim/udp_link.h"

static void udp_round_trip(benchmark::State& state) {
  tessaro::library_init();
  devsim::sim_network net;
  // The register is filled to exactly the length the request below reads. Both lengths, 8 and 200,
  // fit the uint8_t cast; above 255 it would wrap.
  net.modem().set_register(0x0102, std::vector<uint8_t>(size_t(state.range(0)), 0x42));
  devsim::udp_link link(net);
  if (!link.start() || !robot_port_open_udp("127.0.0.1", link.port(), 500)) {
    state.SkipWithError("cannot open the UDP link");
    return;
  }
  const auto block = tessaro::request_template::read(0x0102, uint8_t(state.range(0)), 0);
  for (auto _ : state) {
    if (!tessaro::device_transaction(255, block).ok) {
      state.SkipWithError("request failed");
      // SkipWithError does not leave the loop by itself.
      break;
    }
  }
  // Runs while link and net still exist, since both are destroyed on return.
  tessaro::port_registry().reset();
}
// Wall time counts the wait for the reply, which uses no CPU time on this thread.
BENCHMARK(udp_round_trip)->Arg(8)->Arg(200)->Unit(benchmark::kMicrosecond)->UseRealTime();
