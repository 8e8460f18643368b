/*
 * Checks the magnitude spectrum of a transform object that is built once for a length and a
 * direction and then applied to real vectors. The tests first look at its precomputed tables, then
 * feed signals whose spectrum is known in closed form, and then compare random input with a
 * directly summed transform. The last ones cover vectors longer than the transform and the lengths
 * that are refused. Results are scaled by 1/n throughout, which is what the expected amplitudes
 * rest on.
 */
#include "diagnostics/fft/fft.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <random>
#include <stdexcept>

using namespace vz;

namespace {

constexpr double kPi = 3.141592653589793;

// The tone makes bin full cycles over the n samples, so a whole number puts it exactly on one
// spectrum line.
TFFTVector cosine(size_t n, double amplitude, double bin, double phase = 0) {
  TFFTVector v(n);
  for (size_t m = 0; m < n; ++m) v[m] = amplitude * std::cos(2 * kPi * bin * double(m) / double(n) + phase);
  return v;
}

// |(1/n) Σ x[m]·e^(±j·2πkm/n)| in double precision.
TFFTVector reference(const TFFTVector& x, bool direction) {
  const size_t n = x.size();
  const double s = direction ? 1 : -1;
  TFFTVector out(n);
  for (size_t k = 0; k < n; ++k) {
    std::complex<double> sum = 0;
    // The phase repeats every n steps, so k·m is reduced first to keep the angle small and
    // precise. For n = 256 and k = m = 255, 65025 % 256 = 1.
    for (size_t m = 0; m < n; ++m) sum += x[m] * std::polar(1.0, s * 2 * kPi * double(k * m % n) / double(n));
    out[k] = std::abs(sum) / double(n);
  }
  return out;
}

TEST(Fft, TablesOfLength256) {
  const TFFT f(256, false);
  EXPECT_EQ(f.size, 256);
  ASSERT_EQ(f.bit_reverse.size(), 256u);
  ASSERT_EQ(f.cos_table.size(), 128u);
  ASSERT_EQ(f.sin_table.size(), 128u);
  EXPECT_EQ(f.cos_table[0], 1.0f);
  EXPECT_EQ(f.sin_table[0], 0.0f);
  // Entry 64 is a quarter turn, 2π · 64 / 256. Its sine is -1 for direction false and +1 for true,
  // so the flag sets the sign of the exponent.
  EXPECT_EQ(f.sin_table[64], -1.0f);
  EXPECT_EQ(f.bit_reverse[0], 0);
  EXPECT_EQ(f.bit_reverse[1], 128);
  // Length 256 means eight bits: 6 is 00000110, reversed 01100000, which is 96.
  EXPECT_EQ(f.bit_reverse[6], 96);
  EXPECT_EQ(f.bit_reverse[255], 255);
  EXPECT_EQ(TFFT(256, true).sin_table[64], 1.0f);
  // The second argument is the length, not the bit count. Length 8 gives three bits, so 001
  // becomes 100, which is 4.
  EXPECT_EQ(bit_reverse_index(1, 8), 4);
  EXPECT_EQ(bit_reverse_index(3, 8), 6);
  EXPECT_EQ(bit_reverse_index(1, 2), 1);
}

TEST(Fft, ConstantGoesToBinZero) {
  for (double v : {3.5, -2.0}) {
    const TFFT f(256, false);
    TFFTVector out(256);
    f.magnitude_spectrum(TFFTVector(256, v), out);
    // The spectrum holds magnitudes, so the sign is lost and -2.0 gives 2.0.
    EXPECT_NEAR(out[0], std::fabs(v), 1e-6);
    for (size_t k = 1; k < 256; ++k) EXPECT_NEAR(out[k], 0, 1e-6) << k;
  }
}

TEST(Fft, ToneOnABinGivesHalfItsAmplitudeThereAndAtTheMirror) {
  const struct {
    int64_t n;
    size_t bin;
    double amplitude, phase;
    bool direction;
  } cases[] = {{256, 10, 2.0, 0, false}, {256, 127, 1.0, 0.3, false}, {512, 37, 1000.0, 1.1, false},
               {256, 1, 4.0, 0, true}};
  for (const auto& c : cases) {
    const TFFT f(c.n, c.direction);
    TFFTVector out(size_t(c.n));
    f.magnitude_spectrum(cosine(size_t(c.n), c.amplitude, double(c.bin), c.phase), out);
    const double tolerance = 1e-5 * c.amplitude;
    for (size_t k = 0; k < size_t(c.n); ++k) {
      // An amplitude of 2.0 at bin 10 of 256 appears as 1.0 at bin 10 and 1.0 at bin 246.
      const bool on = k == c.bin || k == size_t(c.n) - c.bin;
      EXPECT_NEAR(out[k], on ? c.amplitude / 2 : 0, tolerance) << "n " << c.n << " bin " << k;
    }
  }
}

TEST(Fft, NyquistToneKeepsItsWholeAmplitude) {
  const TFFT f(256, false);
  TFFTVector x(256), out(256);
  for (size_t m = 0; m < 256; ++m) x[m] = m % 2 ? -1.5 : 1.5;
  f.magnitude_spectrum(x, out);
  // Bin 128 is its own mirror, 256 - 128, so the two halves fall together and give the full 1.5.
  for (size_t k = 0; k < 256; ++k) EXPECT_NEAR(out[k], k == 128 ? 1.5 : 0, 1e-6) << k;
}

TEST(Fft, MatchesTheTransformWrittenOutForBothDirections) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-1000, 1000);
  for (int64_t n : {2, 4, 64, 256}) {
    TFFTVector x(static_cast<size_t>(n));
    for (double& v : x) v = u(rng);
    // For real input both directions have equal magnitudes, so the sign itself is pinned by the
    // sine table test above.
    for (bool direction : {false, true}) {
      const TFFT f(n, direction);
      TFFTVector out(static_cast<size_t>(n));
      f.magnitude_spectrum(x, out);
      const TFFTVector want = reference(x, direction);
      for (size_t k = 0; k < size_t(n); ++k) EXPECT_NEAR(out[k], want[k], 0.01) << n << " " << k;
      // A real input's spectrum is symmetric.
      for (size_t k = 1; k < size_t(n); ++k) EXPECT_NEAR(out[k], out[size_t(n) - k], 0.01);
    }
  }
}

TEST(Fft, LongerVectorsKeepTheirTailAndLength) {
  const TFFT f(4, false);
  const TFFTVector in = {1, 2, 3, 4, 99, 99};
  TFFTVector out = {0, 0, 0, 0, 7, 8, 9};
  f.magnitude_spectrum(in, out);
  ASSERT_EQ(out.size(), 7u);
  // The two 99s lie beyond the length of 4 and must not enter the mean, (1 + 2 + 3 + 4) / 4.
  EXPECT_NEAR(out[0], 2.5, 1e-6);  // the mean of the first four
  EXPECT_EQ(out[4], 7);
  EXPECT_EQ(out[5], 8);
  EXPECT_EQ(out[6], 9);
}

TEST(Fft, LengthsThatAreNoPowerOfTwoAndShortVectorsAreRefused) {
  // Length 1 is refused as well, although it is 2 to the power 0.
  for (int64_t n : {-4, 0, 1, 3, 6, 100, 257}) EXPECT_THROW(TFFT(n, false), std::invalid_argument) << n;
  for (int64_t n : {2, 8, 1024}) EXPECT_NO_THROW(TFFT(n, false)) << n;
  const TFFT f(8, false);
  TFFTVector out(8, -1);
  EXPECT_THROW(f.magnitude_spectrum(TFFTVector(7, 1), out), std::invalid_argument);
  // The -1 fill shows that the sizes are checked before anything is written to the output.
  EXPECT_EQ(out, TFFTVector(8, -1));
  TFFTVector short_out(7, -1);
  EXPECT_THROW(f.magnitude_spectrum(TFFTVector(8, 1), short_out), std::invalid_argument);
  EXPECT_EQ(short_out, TFFTVector(7, -1));
}

}  // namespace
