// One magnitude spectrum of the lengths the ultrasound windows use (256 and 512), the
// tables made once beforehand as the windows do.
#include <benchmark/benchmark.h>

#include <cmath>

#include "diagnostics/fft/fft.h"

namespace {

void BM_magnitude_spectrum(benchmark::State& state) {
  const int64_t n = state.range(0);
  const vz::TFFT fft(n, false);
  vz::TFFTVector in(static_cast<size_t>(n)), out(static_cast<size_t>(n));
  for (size_t m = 0; m < in.size(); ++m) in[m] = std::sin(0.37 * double(m)) * 1000;
  for (auto _ : state) {
    fft.magnitude_spectrum(in, out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_magnitude_spectrum)->Arg(256)->Arg(512);

}  // namespace
