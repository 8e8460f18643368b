// One received frame through the display model, as the oscilloscope takes each one on the
// GUI thread: header decoding, 254 points per series, averaging, markers and windows.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "diagnostics/frames/frame_display.h"

namespace {

oscill_1chan packet_with_markers() {
  oscill_1chan p{};
  const uint16_t fields[][2] = {{0, 3000}, {2, 2500}, {4, 2500}, {6, 2100}, {8, 2600}, {12, 3200},
                                {14, 2300}, {21, 900},  {23, 50},   {25, 4000}, {27, 10}, {29, 5000}};
  // Some offsets are odd (21, 23, 25), so memcpy puts each two-byte value in place without a
  // misaligned write. The last pair fills bytes 29 and 30, which makes 31 header bytes in use.
  for (const auto& f : fields) std::memcpy(p.header + f[0], &f[1], 2);
  p.value_31 = 10000;
  p.byte_36 = 255;
  // Values run from 83 (remainder 0) to 172 (remainder 89), so the cast to a byte never wraps. For
  // i = 3, 111 % 90 = 21 gives 104.
  for (int i = 0; i < 256; ++i) p.samples[i] = uint8_t(128 + (i * 37) % 90 - 45);
  return p;
}

void BM_stream_frame(benchmark::State& state) {
  // One model serves every iteration, so what it keeps from earlier frames carries into the next
  // one.
  vz::tsignal_frames frames;
  frames.settings.display_mode = int32_t(state.range(0));
  frames.settings.average_m = 0.5;
  const oscill_1chan p = packet_with_markers();
  for (auto _ : state) {
    frames.add_stream_frame(p);
    benchmark::DoNotOptimize(frames.series(false).main.data());
  }
}
BENCHMARK(BM_stream_frame)->Arg(0)->Arg(1)->Arg(2);

void BM_listener_pair(benchmark::State& state) {
  vz::tsignal_frames frames;
  oscill_2chan p{};
  const oscill_1chan one = packet_with_markers();
  // Both channels get the same 31 header bytes and samples.
  std::memcpy(p.header[0], one.header, 31);
  std::memcpy(p.header[1], one.header, 31);
  p.value_62 = 10000;
  std::memcpy(p.samples1, one.samples, 256);
  std::memcpy(p.samples2, one.samples, 256);
  for (auto _ : state) {
    frames.add_listener_frame(p);
    benchmark::DoNotOptimize(frames.series(true).main.data());
  }
}
BENCHMARK(BM_listener_pair);

}  // namespace
