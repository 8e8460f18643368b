/*
 * Keeps the ring so that write_pos_ is the next slot to fill and, once the ring is full, also the
 * oldest entry. Dots enter through add; start_match puts the search just past the oldest entry,
 * and match walks on from there, stores the smoothed position and lets blend_from move the dots
 * before it. Blends start from the stored raw positions, so repeated ones do not pile up.
 */
#include "map/view/flexible_dots.h"

#include <cmath>
#include <cstdlib>

namespace vz {

namespace {
constexpr color_t kMatchedColour = 0x0158DC;  // orange
constexpr color_t kBlendedColour = 0x008000;  // green
}  // namespace

void tflexible_dots_buffer::clear() {
  slots_.clear();
  resize(kInitialSlots);
  write_pos_ = read_pos_ = 0;
  mismatch_count_ = 0;
}

void tflexible_dots_buffer::resize(int32_t n) {
  if (n < 1) n = 1;
  slots_.resize(size_t(n));
  if (write_pos_ >= n) write_pos_ = 0;
  if (read_pos_ >= n) read_pos_ = 0;
}

void tflexible_dots_buffer::add(int64_t time_ms, track_dot* dot) {
  slot& s = slots_[size_t(write_pos_)];
  s = {};
  s.time_ms = time_ms;
  s.dot = dot;
  if (dot) s.raw_position = dot->position;
  write_pos_ = (write_pos_ + 1) % length();
}

// A window of 10 and a period of 0.1 s need 10 * 100 * 0.1 + 150 = 250 slots. The initial 10 are
// too few, so the ninth such call in a row grows the ring to 1000. A fitting call in between
// restarts the count.
void tflexible_dots_buffer::check_capacity(double fix_period_s, int32_t player_window) {
  if (fix_period_s == 0) return;
  int64_t needed = std::llround(double(player_window) * 100.0 * fix_period_s) + 150;
  if (needed < 100) return;
  if (needed > 3000) needed = 3000;
  const int64_t n = length();
  if (n + 10 < needed || needed < n - 400) {
    if (++mismatch_count_ > 8) {
      if (n != kGrownSlots) resize(kGrownSlots);
      mismatch_count_ = 0;
    }
  } else {
    mismatch_count_ = 0;
  }
}

void tflexible_dots_buffer::start_match() { read_pos_ = (write_pos_ + 1) % length(); }

bool tflexible_dots_buffer::match(int64_t time_ms, const tvector_3d& smoothed) {
  const int32_t n = length();
  int32_t i = read_pos_;
  for (int32_t k = 0; k < n; ++k, i = (i + 1) % n) {
    slot& s = slots_[size_t(i)];
    // An empty or forgotten slot ends the search, even if later slots hold dots.
    if (!s.dot) return false;
    if (std::llabs(s.time_ms - time_ms) >= kMatchWindowMs) continue;
    s.smoothed_position = smoothed;
    s.matched = true;
    if (coloured) s.dot->colour = kMatchedColour;
    blend_from(i);
    note_dots_changed_in_place();
    read_pos_ = (i + 1) % n;
    return true;
  }
  return false;
}

// Walks back from m by at most sigmoid_steps + 1 slots, not past the oldest, then forward with a
// growing raw share h. With 100 steps k is 101, and h rises from about 0.007 at i = 1 to 0.993 at
// i = 100.
void tflexible_dots_buffer::blend_from(int32_t m) {
  const int32_t n = length();
  int32_t at = m;
  int32_t k = 0;
  for (int32_t step = 0; step < sigmoid_steps + 1; ++step) {
    if (at == write_pos_) break;
    at = at == 0 ? n - 1 : at - 1;
    ++k;
  }
  ++pass_counter_;
  for (int32_t i = 1; i < k; ++i) {
    slot& s = slots_[size_t(at)];
    // Without a match there is no smoothed position to blend towards.
    if (!s.matched || !s.dot) break;
    const double h = 1.0 / (1.0 + std::exp(5.0 - 10.0 * i / k));
    s.dot->position = vector_3d_add(vector_3d_scale(s.smoothed_position, 1 - h), vector_3d_scale(s.raw_position, h));
    s.pass = pass_counter_;
    if (coloured) s.dot->colour = kBlendedColour;
    if (at == m) break;
    at = (at + 1) % n;
  }
  if (!coloured) return;
  for (slot& s : slots_)
    if (s.dot && s.pass != pass_counter_ && s.dot->colour == kBlendedColour) s.dot->colour = kMatchedColour;
}

void tflexible_dots_buffer::forget_dot(const track_dot* dot) {
  for (slot& s : slots_)
    if (s.dot == dot && dot) {
      s.dot = nullptr;
      s.matched = false;
      return;
    }
}

}  // namespace vz
