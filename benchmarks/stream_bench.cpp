// The stream parser and decoders over a recorded mix of every packet type: throughput
// per core (the target is 50 MB/s or more) and allocations per packet (the target is none).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "benchmarks/counting_new.h"
#include "tessaro/stream/stream_decoders.h"
#include "tessaro/stream/stream_parser.h"
#include "tools/devsim/stream_source.h"


namespace {

// About 1 MB: the sample of every type once, then the moving streams, over and over.
std::vector<uint8_t> recorded_mix() {
  std::vector<uint8_t> out;
  devsim::stream_source source;
  while (out.size() < (1u << 20)) {
    for (uint16_t code : tessaro::kStreamTypeCodes) {
      auto p = devsim::fixture_packet(code);
      out.insert(out.end(), p.begin(), p.end());
    }
    for (int i = 0; i < 200; ++i) {
      auto p = source.next_in_mix();
      out.insert(out.end(), p.begin(), p.end());
    }
  }
  return out;
}

struct counting_sink final : tessaro::stream_packet_sink {
  uint64_t packets = 0, errors = 0, checksum = 0;
  void on_stream_error(uint16_t) override { ++errors; }
  void on_stream_packet(tessaro::tparse_stream_packet& d, const void* record) override {
    ++packets;
    checksum += *static_cast<const uint8_t*>(record) + d.type_code;
  }
};

void parse_recorded_mix(benchmark::State& state) {
  const std::vector<uint8_t> mix = recorded_mix();
  tessaro::tparse_stream_packets decoders;
  tessaro::stream_packet_parser parser(decoders);
  counting_sink sink;
  // Reads of the size a serial port hands over.
  const size_t chunk = size_t(state.range(0));
  const uint64_t allocations_before = g_allocations.load();
  for (auto _ : state) {
    for (size_t pos = 0; pos < mix.size(); pos += chunk)
      parser.feed(mix.data() + pos, std::min(chunk, mix.size() - pos), sink);
    benchmark::DoNotOptimize(sink.checksum);
  }
  const uint64_t allocations = g_allocations.load() - allocations_before;
  state.SetBytesProcessed(int64_t(state.iterations() * mix.size()));
  state.counters["packets"] = benchmark::Counter(double(sink.packets), benchmark::Counter::kIsRate);
  state.counters["errors"] = double(sink.errors);
  state.counters["allocs_per_packet"] = sink.packets ? double(allocations) / double(sink.packets) : 0.0;
}
BENCHMARK(parse_recorded_mix)->Arg(1)->Arg(255)->Arg(1000);

}  // namespace
