// CRC throughput and the cost of building and checking request frames.
#include <benchmark/benchmark.h>

#include <vector>

#include "tessaro/transport/frame.h"
#include "wire/crc16.h"

// Each benchmark prepares its input before the timed loop and passes results to DoNotOptimize, so
// the compiler cannot drop the measured call.
static void crc16_throughput(benchmark::State& state) {
  std::vector<uint8_t> data(size_t(state.range(0)));
  // The cast wraps modulo 256: index 8 gives 255, index 9 gives 286, stored as 30.
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 31 + 7);
  for (auto _ : state) benchmark::DoNotOptimize(tessaro::crc16(data.data(), data.size()));
  state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(crc16_throughput)->Arg(8)->Arg(64)->Arg(4096)->Arg(1 << 20);

static void build_write_frame(benchmark::State& state) {
  auto t = tessaro::request_template::write(0x0801, 48, 1);
  uint8_t data[256] = {};
  uint8_t out[tessaro::kFrameBufferSize];
  for (auto _ : state) {
    size_t n = tessaro::build_request_frame(5, t, data, false, out);
    benchmark::DoNotOptimize(n);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(build_write_frame);

static void check_read_answer(benchmark::State& state) {
  // The 37 bytes are 3 of header, 32 of data (the count in the third byte) and 2 of CRC, appended
  // after the first 35.
  uint8_t answer[37] = {255, 3, 32};
  tessaro::crc16_append(answer, 35);
  for (auto _ : state) benchmark::DoNotOptimize(tessaro::check_answer_crc(answer, sizeof(answer), 37));
}
BENCHMARK(check_read_answer);
