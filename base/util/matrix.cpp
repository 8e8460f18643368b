/*
 * Builds, reads and inverts small matrices held as flat arrays. The 2 x 2 and 3 x 3 cases are
 * written out by cofactors; the 4 x 4 determinant and inverse both start from the twelve minors of
 * minors_of. The inverses take the determinant from the caller, and it has to belong to the same
 * matrix, because its reciprocal scales the whole result.
 */
#include "base/util/matrix.h"

#include <algorithm>

namespace vz {

mat2 mat2_make(double m00, double m01, double m10, double m11) { return {{m00, m01, m10, m11}}; }
mat3 mat3_make(const std::array<double, 9>& rows) { return {rows}; }
mat4 mat4_make(const std::array<double, 16>& rows) { return {rows}; }

namespace {

// A row past the matrix gives zeros rather than what lies behind it.
template <size_t N>
void copy_row(const std::array<double, N * N>& m, uint8_t row, double out[N]) {
  if (row >= N) {
    std::fill_n(out, N, 0.0);
    return;
  }
  // Row 2 of a 3 x 3 matrix starts at index 2 * 3 = 6.
  std::copy_n(&m[size_t(row) * N], N, out);
}

}  // namespace

void mat2_row(const mat2& a, uint8_t row, double out[2]) { copy_row<2>(a.m, row, out); }
void mat3_row(const mat3& a, uint8_t row, double out[3]) { copy_row<3>(a.m, row, out); }
void mat4_row(const mat4& a, uint8_t row, double out[4]) { copy_row<4>(a.m, row, out); }

double mat2_det(const mat2& a) { return a.m[0] * a.m[3] - a.m[1] * a.m[2]; }

double mat3_det(const mat3& a) {
  const auto& m = a.m;
  return m[0] * (m[4] * m[8] - m[5] * m[7]) - m[1] * (m[3] * m[8] - m[5] * m[6]) +
         m[2] * (m[3] * m[7] - m[4] * m[6]);
}

namespace {

// The 2 x 2 minors of the first two rows (s) and of the last two rows (c), shared by
// the determinant and the adjugate of a 4 x 4 matrix.
struct minors4 {
  // The numbers follow the column pairs 01, 02, 03, 12, 13, 23 in both groups, so s0 goes with c5,
  // the minor of the two remaining columns.
  double s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
};

minors4 minors_of(const mat4& a) {
  const auto& m = a.m;
  return {m[0] * m[5] - m[4] * m[1],   m[0] * m[6] - m[4] * m[2],   m[0] * m[7] - m[4] * m[3],
          m[1] * m[6] - m[5] * m[2],   m[1] * m[7] - m[5] * m[3],   m[2] * m[7] - m[6] * m[3],
          m[8] * m[13] - m[12] * m[9], m[8] * m[14] - m[12] * m[10], m[8] * m[15] - m[12] * m[11],
          m[9] * m[14] - m[13] * m[10], m[9] * m[15] - m[13] * m[11], m[10] * m[15] - m[14] * m[11]};
}

// Laplace expansion over the first two rows: each s minor times the c minor of the other two
// columns, with the sign set by the column pair. For the identity just s0 = c5 = 1 remain, giving
// 1.
double det_of(const minors4& k) {
  return k.s0 * k.c5 - k.s1 * k.c4 + k.s2 * k.c3 + k.s3 * k.c2 - k.s4 * k.c1 + k.s5 * k.c0;
}

}  // namespace

double mat4_det(const mat4& a) { return det_of(minors_of(a)); }

void mat2_inverse(const mat2& a, mat2& out, double det) {
  const double f = 1.0 / det;
  // The right side is complete before out changes, so out may be the same object as a.
  out.m = {a.m[3] * f, -a.m[1] * f, -a.m[2] * f, a.m[0] * f};
}

double mat3_inverse(const mat3& a, mat3& out, double det) {
  const auto& m = a.m;
  const double f = 1.0 / det;
  out.m = {(m[4] * m[8] - m[5] * m[7]) * f, (m[2] * m[7] - m[1] * m[8]) * f, (m[1] * m[5] - m[2] * m[4]) * f,
           (m[5] * m[6] - m[3] * m[8]) * f, (m[0] * m[8] - m[2] * m[6]) * f, (m[2] * m[3] - m[0] * m[5]) * f,
           (m[3] * m[7] - m[4] * m[6]) * f, (m[1] * m[6] - m[0] * m[7]) * f, (m[0] * m[4] - m[1] * m[3]) * f};
  return out.m[8];
}

void mat4_inverse(const mat4& a, mat4& out, double det) {
  const auto& m = a.m;
  const minors4 k = minors_of(a);
  const double f = 1.0 / det;
  // The first two columns use the bottom minors c, the last two the top minors s: a cofactor
  // leaves out its own row and so needs the minors of the opposite pair of rows.
  out.m = {(m[5] * k.c5 - m[6] * k.c4 + m[7] * k.c3) * f,  (-m[1] * k.c5 + m[2] * k.c4 - m[3] * k.c3) * f,
           (m[13] * k.s5 - m[14] * k.s4 + m[15] * k.s3) * f, (-m[9] * k.s5 + m[10] * k.s4 - m[11] * k.s3) * f,
           (-m[4] * k.c5 + m[6] * k.c2 - m[7] * k.c1) * f, (m[0] * k.c5 - m[2] * k.c2 + m[3] * k.c1) * f,
           (-m[12] * k.s5 + m[14] * k.s2 - m[15] * k.s1) * f, (m[8] * k.s5 - m[10] * k.s2 + m[11] * k.s1) * f,
           (m[4] * k.c4 - m[5] * k.c2 + m[7] * k.c0) * f,  (-m[0] * k.c4 + m[1] * k.c2 - m[3] * k.c0) * f,
           (m[12] * k.s4 - m[13] * k.s2 + m[15] * k.s0) * f, (-m[8] * k.s4 + m[9] * k.s2 - m[11] * k.s0) * f,
           (-m[4] * k.c3 + m[5] * k.c1 - m[6] * k.c0) * f, (m[0] * k.c3 - m[1] * k.c1 + m[2] * k.c0) * f,
           (-m[12] * k.s3 + m[13] * k.s1 - m[14] * k.s0) * f, (m[8] * k.s3 - m[9] * k.s1 + m[10] * k.s0) * f};
}

void vec3_from_xy(double out[3], const double p[2]) {
  out[0] = p[0];
  out[1] = p[1];
  out[2] = 0;
}

void vec4_from_xyz(double out[4], const double p[3]) {
  out[0] = p[0];
  out[1] = p[1];
  out[2] = p[2];
  out[3] = 0;
}

}  // namespace vz
