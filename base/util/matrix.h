// Small square matrices for the curve fits of the track players. The determinant is
// separate from the inverse so that a caller refuses a singular system (determinant 0 or
// NaN) before inverting; the inverses do not test it.
#pragma once

#include <array>
#include <cstdint>

namespace vz {

// Stored row by row: element (row, column) at row * size + column.
struct mat2 {
  std::array<double, 4> m{};
};
struct mat3 {
  std::array<double, 9> m{};
};
struct mat4 {
  std::array<double, 16> m{};
};

mat2 mat2_make(double m00, double m01, double m10, double m11);
mat3 mat3_make(const std::array<double, 9>& rows);
mat4 mat4_make(const std::array<double, 16>& rows);

// Copies row `row` (0-based); a row at or beyond the matrix's size gives zeros.
void mat2_row(const mat2& a, uint8_t row, double out[2]);
void mat3_row(const mat3& a, uint8_t row, double out[3]);
void mat4_row(const mat4& a, uint8_t row, double out[4]);

double mat2_det(const mat2& a);
double mat3_det(const mat3& a);
double mat4_det(const mat4& a);

void mat2_inverse(const mat2& a, mat2& out, double det);
// Returns the last element of the inverse.
double mat3_inverse(const mat3& a, mat3& out, double det);
void mat4_inverse(const mat4& a, mat4& out, double det);

void vec3_from_xy(double out[3], const double point[2]);    // (x, y, 0)
void vec4_from_xyz(double out[4], const double point[3]);   // (x, y, z, 0)

}  // namespace vz
