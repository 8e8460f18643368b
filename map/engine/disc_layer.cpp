#include "map/engine/disc_layer.h"

#include <algorithm>
#include <cstdlib>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace vz {

namespace {

// Radii below this keep their rows' half-widths for the layer's life.
constexpr int kKeptRadii = 256;
// A layer of more distinct pixel values than this is not judged value by value: the
// buffer is then not trusted to take it plainly.
constexpr size_t kMaxValues = 256;

// The covered pixels of src over dst, n of them. Every pixel of the stretch is written back,
// covered or not: a sweep without jumps, sixteen pixels at a time, as the covers are spread
// at random.
void blend_covered(pixel_t* dst, const pixel_t* src, const uint8_t* cover, size_t n) {
  size_t x = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128();
  for (; x + 16 <= n; x += 16) {
    // 0xFF per covered byte, widened to one 32-bit mask per pixel.
    const __m128i covered =
        _mm_xor_si128(_mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(cover + x)), zero),
                      _mm_set1_epi8(char(0xFF)));
    const __m128i lo = _mm_unpacklo_epi8(covered, covered), hi = _mm_unpackhi_epi8(covered, covered);
    const __m128i masks[4] = {_mm_unpacklo_epi16(lo, lo), _mm_unpackhi_epi16(lo, lo), _mm_unpacklo_epi16(hi, hi),
                              _mm_unpackhi_epi16(hi, hi)};
    for (size_t k = 0; k < 4; ++k) {
      __m128i* d = reinterpret_cast<__m128i*>(dst + x + 4 * k);
      const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x + 4 * k));
      const __m128i was = _mm_loadu_si128(d);
      _mm_storeu_si128(d, _mm_or_si128(_mm_and_si128(masks[k], s), _mm_andnot_si128(masks[k], was)));
    }
  }
#endif
  for (; x < n; ++x) {
    const pixel_t m = pixel_t(0) - pixel_t(cover[x] != 0);
    dst[x] = (src[x] & m) | (dst[x] & ~m);
  }
}

// The pixels of src over dst, n of them, except those holding kUncovered: one load of the
// layer per pixel, with no cover to widen into masks, which made the sweep twice as slow.
void blend_marked(pixel_t* dst, const pixel_t* src, size_t n) {
  size_t x = 0;
#ifdef __SSE2__
  static_assert(disc_layer::kUncovered == 0, "the sweep tests for zero");
  const __m128i zero = _mm_setzero_si128();
  for (; x + 4 <= n; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    __m128i* d = reinterpret_cast<__m128i*>(dst + x);
    _mm_storeu_si128(d, _mm_or_si128(s, _mm_and_si128(_mm_cmpeq_epi32(s, zero), _mm_loadu_si128(d))));
  }
#endif
  for (; x < n; ++x)
    if (src[x] != disc_layer::kUncovered) dst[x] = src[x];
}

// blend_marked onto a row of the one value: the row need not be read.
void blend_marked_over(pixel_t* dst, const pixel_t* src, size_t n, pixel_t under) {
  size_t x = 0;
#ifdef __SSE2__
  const __m128i zero = _mm_setzero_si128(), u = _mm_set1_epi32(int(under));
  for (; x + 4 <= n; x += 4) {
    const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + x));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + x), _mm_or_si128(s, _mm_and_si128(_mm_cmpeq_epi32(s, zero), u)));
  }
#endif
  for (; x < n; ++x) dst[x] = src[x] != disc_layer::kUncovered ? src[x] : under;
}

}  // namespace

void disc_half_widths(int r, std::vector<int32_t>& out) {
  const int64_t limit = int64_t(r) * r + 1;
  out.assign(size_t(r) + 1, 0);
  int64_t w = r;
  for (int64_t j = 0; j <= r; ++j) {
    while (w > 0 && w * w + j * j > limit) --w;
    out[size_t(j)] = int32_t(w);
  }
}

void disc_layer::reset(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  const size_t n = size_t(width_) * size_t(height_);
  pixels_.assign(n, kUncovered);
  cover_.assign(n, kNothing);
  uncovered_value_put_ = false;
  first_.assign(size_t(height_), width_);
  last_.assign(size_t(height_), -1);
  values_.clear();
}

const int32_t* disc_layer::spans_of(int r) {
  if (r < kKeptRadii) {
    if (spans_.size() <= size_t(r)) spans_.resize(size_t(r) + 1);
    std::vector<int32_t>& kept = spans_[size_t(r)];
    if (kept.empty()) disc_half_widths(r, kept);
    return kept.data();
  }
  disc_half_widths(r, scratch_);
  return scratch_.data();
}

template <typename Row>
bool disc_layer::each_row(const map_canvas::disc_dot& d, Row&& row) {
  if (d.r < 0) return false;
  const int64_t lo = std::max<int64_t>(int64_t(d.y) - d.r, 0);
  const int64_t hi = std::min<int64_t>(int64_t(d.y) + d.r, int64_t(height_) - 1);
  if (lo > hi || int64_t(d.x) + d.r < 0 || int64_t(d.x) - d.r >= width_) return false;
  const int32_t* spans = spans_of(d.r);
  for (int64_t y = lo; y <= hi; ++y) {
    const int64_t j = y - d.y;
    const int64_t w = spans[j < 0 ? -j : j];
    const int64_t x0 = std::max<int64_t>(int64_t(d.x) - w, 0);
    const int64_t x1 = std::min<int64_t>(int64_t(d.x) + w, int64_t(width_) - 1);
    if (x0 <= x1) row(y, x0, x1);
  }
  return true;
}

void disc_layer::note_value(pixel_t value) {
  if (values_.size() <= kMaxValues && std::find(values_.begin(), values_.end(), value) == values_.end())
    values_.push_back(value);
}

void disc_layer::put_under(std::span<const map_canvas::disc_dot> discs, cover kind) {
  // The last disc drawn lies on top: taken first, each earlier one fills only what is left.
  put(discs.rbegin(), discs.rend(), kind, kind);
}

void disc_layer::put_over(std::span<const map_canvas::disc_dot> discs, cover kind) {
  put(discs.begin(), discs.end(), kind, uint8_t(kind + 1));
}

template <typename It>
void disc_layer::put(It first, It last, cover kind, uint8_t below) {
  pixel_t last_value = 0;
  bool any_value = false;
  for (It it = first; it != last; ++it) {
    const map_canvas::disc_dot& d = *it;
    const bool inside = each_row(d, [&](int64_t row, int64_t x0, int64_t x1) {
      const size_t base = size_t(row) * size_t(width_);
      pixel_t* p = pixels_.data() + base;
      uint8_t* c = cover_.data() + base;
      for (int64_t x = x0; x <= x1; ++x)
        if (c[x] < below) c[x] = kind, p[x] = d.pixel;
      int32_t& f = first_[size_t(row)];
      int32_t& l = last_[size_t(row)];
      f = std::min(f, int32_t(x0));
      l = std::max(l, int32_t(x1));
    });
    if (inside && (!any_value || d.pixel != last_value)) {
      any_value = true;
      last_value = d.pixel;
      note_value(d.pixel);
      if (d.pixel == kUncovered) uncovered_value_put_ = true;
    }
  }
}

void disc_layer::draw_halos_under_discs(tbmp_buf& buf, std::span<const map_canvas::disc_dot> halos) {
  if (buf.width() != width_ || buf.height() != height_) return;
  for (const map_canvas::disc_dot& d : halos) {
    const bool plain =
        buf.writes_plainly(int64_t(d.x) - d.r, int64_t(d.y) - d.r, int64_t(d.x) + d.r, int64_t(d.y) + d.r, d.pixel);
    each_row(d, [&](int64_t row, int64_t x0, int64_t x1) {
      const uint8_t* c = cover_.data() + size_t(row) * size_t(width_);
      pixel_t* p = buf.row_pixels(int(row));
      for (int64_t x = x0; x <= x1; ++x) {
        if (c[x] == kDisc) continue;
        if (plain)
          p[x] = d.pixel;
        else
          buf.plot(int(x), int(row), d.pixel);
      }
    });
  }
}

void disc_layer::draw_onto(tbmp_buf& buf) const {
  for (int row = 0; row < height_; ++row) {
    const int32_t f = first_[size_t(row)], l = last_[size_t(row)];
    if (f > l) continue;
    const size_t base = size_t(row) * size_t(width_);
    const pixel_t* src = pixels_.data() + base;
    const uint8_t* c = cover_.data() + base;
    pixel_t under = 0;
    // A row still waiting for the buffer's fill is written here once, fill and layer together.
    if (pixel_t* waiting = uncovered_value_put_ ? nullptr : buf.take_waiting_row(row, under)) {
      std::fill_n(waiting, f, under);
      blend_marked_over(waiting + f, src + f, size_t(l - f) + 1, under);
      std::fill(waiting + l + 1, waiting + width_, under);
      continue;
    }
    pixel_t* dst = buf.row_pixels(row);
    if (uncovered_value_put_)
      blend_covered(dst + f, src + f, c + f, size_t(l - f) + 1);
    else
      blend_marked(dst + f, src + f, size_t(l - f) + 1);
  }
}

bool disc_layer::buffer_takes_plainly(const tbmp_buf& buf) const {
  if (buf.width() != width_ || buf.height() != height_ || values_.size() > kMaxValues) return false;
  if (width_ == 0 || height_ == 0) return true;
  for (pixel_t v : values_)
    if (!buf.writes_plainly(0, 0, width_ - 1, height_ - 1, v)) return false;
  // With no value at all, the clip and the tracking still decide.
  return !values_.empty() || buf.writes_plainly(0, 0, width_ - 1, height_ - 1, 0);
}

}  // namespace vz
