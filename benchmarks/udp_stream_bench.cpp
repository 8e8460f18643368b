// The UDP stream output on loopback: datagrams per second through a sender (queue on this
// thread, encode and send on the sender's, receive here), and the latency of one datagram
// from queueing to arrival.
#include <benchmark/benchmark.h>

#include <array>
#include <chrono>

#include "base/util/udp_socket.h"
#include "live/outputs/udp_stream_output.h"

namespace {

vz::udp_stream_item position(int i) {
  vz::rovik_position_item p;
  p.x_mm = i;
  p.y_mm = -i;
  p.flags = vz::kPosMillimetres;
  p.stamp = uint64_t(i);
  return vz::udp_stream_item{i & 0xFF, p};
}

void BM_UdpStreamThroughput(benchmark::State& state) {
  vz::udp_socket rx;
  rx.bind("127.0.0.1", 0);
  vz::tudp_stream_thread sender("127.0.0.1", rx.local_port(), true);
  sender.start();
  std::array<uint8_t, 2048> buf{};
  const int burst = int(state.range(0));
  int64_t received = 0;
  for (auto _ : state) {
    int queued = 0;
    int got = 0;
    while (got < burst) {
      while (queued < burst && sender.queue(position(queued))) ++queued;
      if (rx.receive(buf.data(), buf.size(), 1000, nullptr) > 0) ++got;
      else break;  // lost on loopback: counted as missing below
    }
    received += got;
  }
  state.SetItemsProcessed(received);
  state.counters["lost"] = double(int64_t(state.iterations()) * burst - received);
}
BENCHMARK(BM_UdpStreamThroughput)->Arg(32)->UseRealTime();

void BM_UdpStreamLatency(benchmark::State& state) {
  vz::udp_socket rx;
  rx.bind("127.0.0.1", 0);
  vz::tudp_stream_thread sender("127.0.0.1", rx.local_port(), true);
  sender.start();
  std::array<uint8_t, 2048> buf{};
  int i = 0;
  for (auto _ : state) {
    const auto t0 = std::chrono::steady_clock::now();
    sender.queue(position(i++));
    if (rx.receive(buf.data(), buf.size(), 1000, nullptr) <= 0) state.SkipWithError("datagram lost");
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
}
BENCHMARK(BM_UdpStreamLatency)->UseManualTime();

}  // namespace
