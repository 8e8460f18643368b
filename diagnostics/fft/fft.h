// A radix-2 fast Fourier transform of one fixed power-of-two length, with its tables made
// once, for the magnitude spectra of the ultrasound windows. The butterflies run in single
// precision and every pass halves its results, so a spectrum carries the factor 1/n: a
// constant v gives |v| in bin 0, a cosine of amplitude A on bin k gives A/2 in bins k and
// n - k.
#pragma once

#include <cstdint>
#include <vector>

namespace vz {

using TFFTVector = std::vector<double>;

// i with its low log2(n) bits in reverse order.
int64_t bit_reverse_index(int64_t i, int64_t n);

class TFFT {
 public:
  // direction true: kernel e^(+j·2πk/n); false: e^(−j·2πk/n). A size that is not a power
  // of two of at least 2 throws std::invalid_argument.
  TFFT(int64_t size, bool direction);

  // Bins 0 … n−1 of output take the magnitudes of the first n samples of input; output
  // keeps its length and its elements from n on. Either vector shorter than n throws
  // std::invalid_argument.
  void magnitude_spectrum(const TFFTVector& input, TFFTVector& output) const;
  // The butterfly passes over n values already in bit-reversed order, in place.
  void transform(double* re, double* im) const;

  int64_t size;
  std::vector<int64_t> bit_reverse;
  std::vector<float> cos_table;
  std::vector<float> sin_table;
};

}  // namespace vz
