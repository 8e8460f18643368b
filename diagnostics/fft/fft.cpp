/*
 * Computes magnitude spectra with an iterative radix-2 transform. The constructor fills the
 * tables, magnitude_spectrum reorders the samples through bit_reverse, and transform then combines
 * them in place with the cosine and sine tables.
 */
#include "diagnostics/fft/fft.h"

#include <cmath>
#include <stdexcept>

namespace vz {

namespace {
constexpr double kPi = 3.141592653589793;
}

// Moves the lowest bit of i into r once for each halving of n: i = 3 (011) with n = 8 gives 6
// (110).
int64_t bit_reverse_index(int64_t i, int64_t n) {
  int64_t r = 0;
  for (int64_t m = n; m > 1; m >>= 1, i >>= 1) r = (r << 1) | (i & 1);
  return r;
}

TFFT::TFFT(int64_t n, bool direction) : size(n) {
  if (n < 2 || (n & (n - 1)) != 0) throw std::invalid_argument("transform length must be a power of two, at least 2");
  bit_reverse.resize(size_t(n));
  for (int64_t i = 0; i < n; ++i) bit_reverse[size_t(i)] = bit_reverse_index(i, n);
  const int64_t s = direction ? 1 : -1;
  cos_table.resize(size_t(n / 2));
  sin_table.resize(size_t(n / 2));
  // The angle is formed in this order so that the tables match bit for bit wherever they
  // are rebuilt.
  for (int64_t k = 0; k < n / 2; ++k) {
    const double a = ((double(s * k) / double(n)) * 2.0) * kPi;
    cos_table[size_t(k)] = float(std::cos(a));
    sin_table[size_t(k)] = float(std::sin(a));
  }
}

void TFFT::transform(double* re, double* im) const {
  const int64_t n = size;
  const float half_factor = 0.5f;
  for (int64_t half = 1, span = 2; span <= n; half = span, span *= 2) {
    for (int64_t g = 0; g < n; g += span) {
      for (int64_t i = 0; i < half; ++i) {
        const int64_t a = g + i, b = a + half;
        // Steps through the half-circle table at the pace of the pass: for n = 8 and span 4, i = 1
        // reads entry 2, a quarter turn. The index stays below n / 2.
        const size_t t = size_t((i * n) / span);
        const float c = cos_table[t], s = sin_table[t];
        const float ar = float(re[a]), ai = float(im[a]), br = float(re[b]), bi = float(im[b]);
        const float xr = br * c - bi * s;
        const float xi = bi * c + br * s;
        re[a] = double((ar + xr) * half_factor);
        im[a] = double((ai + xi) * half_factor);
        re[b] = double((ar - xr) * half_factor);
        im[b] = double((ai - xi) * half_factor);
      }
    }
  }
}

void TFFT::magnitude_spectrum(const TFFTVector& input, TFFTVector& output) const {
  const size_t n = size_t(size);
  if (input.size() < n || output.size() < n)
    throw std::invalid_argument("spectrum vectors must hold at least the transform length");
  std::vector<double> imaginary(n, 0.0);
  // output doubles as the real work array, so it must not be the same vector as input: samples
  // would be overwritten before they are read.
  for (size_t i = 0; i < n; ++i) output[i] = input[size_t(bit_reverse[i])];
  transform(output.data(), imaginary.data());
  for (size_t i = 0; i < n; ++i) output[i] = std::sqrt(imaginary[i] * imaginary[i] + output[i] * output[i]);
}

}  // namespace vz
