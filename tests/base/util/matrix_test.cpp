/*
 * Exercises determinants, inverses, row reads and point widening for square matrices of size 2, 3
 * and 4, stored row after row. The inverse functions take the determinant from the caller, so the
 * tests compute it first and pass it on. Results are compared with values worked out by hand or,
 * for less simple matrices, by multiplying the inverse back.
 */
#include <gtest/gtest.h>

#include <random>

#include "base/util/matrix.h"

namespace {
// Element (r, c) lies at r * N + c in both arrays. Testing a times b is enough, because a right
// inverse of a square matrix is also its left inverse.
template <size_t N>
void expect_product_is_identity(const std::array<double, N * N>& a, const std::array<double, N * N>& b) {
  for (size_t r = 0; r < N; ++r)
    for (size_t c = 0; c < N; ++c) {
      double sum = 0;
      for (size_t k = 0; k < N; ++k) sum += a[r * N + k] * b[k * N + c];
      EXPECT_NEAR(sum, r == c ? 1.0 : 0.0, 1e-9) << "at " << r << "," << c;
    }
}
}  // namespace

TEST(matrix, determinants) {
  EXPECT_EQ(vz::mat2_det(vz::mat2_make(1, 2, 3, 4)), -2);
  EXPECT_EQ(vz::mat3_det(vz::mat3_make({2, 0, 0, 0, 3, 0, 0, 0, 4})), 24);
  EXPECT_EQ(vz::mat3_det(vz::mat3_make({1, 2, 3, 4, 5, 6, 1, 2, 3})), 0);  // two equal rows
  EXPECT_EQ(vz::mat3_det(vz::mat3_make({0, 1, 0, 1, 0, 0, 0, 0, 1})), -1);  // a row swap
  EXPECT_EQ(vz::mat4_det(vz::mat4_make({1, 0, 0, 0, 0, 2, 0, 0, 0, 0, 3, 0, 0, 0, 0, 4})), 24);
  // The second row is twice the first, so the determinant is zero.
  EXPECT_EQ(vz::mat4_det(vz::mat4_make({1, 2, 3, 4, 2, 4, 6, 8, 0, 1, 0, 1, 5, 0, 2, 1})), 0);
  // A known non-trivial value.
  EXPECT_NEAR(vz::mat4_det(vz::mat4_make({3, 2, 0, 1, 4, 0, 1, 2, 3, 0, 2, 1, 9, 2, 3, 1})), 24, 1e-12);
}

TEST(matrix, inverses) {
  vz::mat2 i2;
  // The determinant is 2 * 4 = 8, which gives 4 / 8 = 0.5 and 2 / 8 = 0.25 on the diagonal.
  vz::mat2_inverse(vz::mat2_make(2, 0, 0, 4), i2, 8);
  EXPECT_EQ(i2.m, (std::array<double, 4>{0.5, 0, 0, 0.25}));

  const vz::mat3 id3 = vz::mat3_make({1, 0, 0, 0, 1, 0, 0, 0, 1});
  vz::mat3 i3;
  EXPECT_EQ(vz::mat3_inverse(id3, i3, 1), 1);
  EXPECT_EQ(i3.m, id3.m);

  const vz::mat3 a3 = vz::mat3_make({2, -1, 0, -1, 2, -1, 0, -1, 2});
  // The determinant is 4. The function returns the last element it wrote, here 3 / 4 = 0.75.
  const double last = vz::mat3_inverse(a3, i3, vz::mat3_det(a3));
  EXPECT_EQ(last, i3.m[8]);
  expect_product_is_identity<3>(a3.m, i3.m);

  // The fixed seed repeats the same matrices on each run with a given library, so a failure can be
  // reproduced.
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> u(-10, 10);
  for (int trial = 0; trial < 20; ++trial) {
    vz::mat4 a;
    for (double& x : a.m) x = u(rng);
    const double d = vz::mat4_det(a);
    // Stops before dividing by a tiny determinant, where rounding could exceed the 1e-9 allowed
    // for the product.
    ASSERT_GT(std::abs(d), 1e-3);
    vz::mat4 inv;
    vz::mat4_inverse(a, inv, d);
    expect_product_is_identity<4>(a.m, inv.m);
  }
}

TEST(matrix, rows_and_widened_points) {
  const vz::mat4 a = vz::mat4_make({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
  double row[4];
  vz::mat4_row(a, 2, row);
  EXPECT_EQ(row[0], 8);
  EXPECT_EQ(row[3], 11);
  double r3[3];
  vz::mat3_row(vz::mat3_make({0, 1, 2, 3, 4, 5, 6, 7, 8}), 1, r3);
  EXPECT_EQ(r3[2], 5);
  double r2[2];
  vz::mat2_row(vz::mat2_make(1, 2, 3, 4), 1, r2);
  EXPECT_EQ(r2[0], 3);

  const double p2[2] = {1.5, -2}, p3[3] = {1, 2, 3};
  double v3[3], v4[4];
  vz::vec3_from_xy(v3, p2);
  vz::vec4_from_xyz(v4, p3);
  // The added component is 0, not 1, so a translation column would add nothing to the widened
  // point.
  EXPECT_EQ(v3[2], 0);
  EXPECT_EQ(v3[1], -2);
  EXPECT_EQ(v4[3], 0);
  EXPECT_EQ(v4[2], 3);
}

// A row index at or beyond the size reads nothing behind the matrix: the row is zeros.
TEST(matrix, a_row_beyond_the_matrix_gives_zeros) {
  // Each matrix is followed by other nonzero values: a read past m4 meets twos, past m3 threes and
  // past m2 nines, none of which can pass for the expected zeros.
  struct guarded {
    vz::mat4 m4;
    vz::mat3 m3;
    vz::mat2 m2;
    double behind[16];
  } g{vz::mat4_make({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}), vz::mat3_make({2, 2, 2, 2, 2, 2, 2, 2, 2}),
      vz::mat2_make(3, 3, 3, 3), {9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9}};
  // Row 2 lies beyond the 2x2 matrix alone, row 3 beyond the 3x3 as well, and rows 4 and 5 beyond
  // all three.
  for (uint8_t row : {uint8_t(2), uint8_t(3), uint8_t(4), uint8_t(5)}) {
    // The sevens show that the zeros were written by the call and were not there before.
    double out[4] = {7, 7, 7, 7};
    if (row >= 2) {
      vz::mat2_row(g.m2, row, out);
      EXPECT_EQ(out[0], 0) << "mat2 row " << int(row);
      EXPECT_EQ(out[1], 0) << "mat2 row " << int(row);
    }
    if (row >= 3) {
      vz::mat3_row(g.m3, row, out);
      EXPECT_EQ(out[2], 0) << "mat3 row " << int(row);
    }
    if (row >= 4) {
      vz::mat4_row(g.m4, row, out);
      EXPECT_EQ(out[3], 0) << "mat4 row " << int(row);
    }
  }
}
