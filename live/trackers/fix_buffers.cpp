/*
 * Decodes binary position packets into ring buffers, one for each channel of a device address, and
 * answers time queries on them. decode_packet checks a packet, finds or claims the device's slot
 * and appends the samples. The queries go through find and channel_of, and an unknown address
 * gives them an empty result. The binary searches need samples in ascending order, which rewind
 * keeps on channels 1 to 4 when the monotonic join setting is on. collect_head merges channels 5
 * and 6 into one run of rising times.
 */
#include "live/trackers/fix_buffers.h"

#include <algorithm>
#include <limits>

#include "base/settings/global_params.h"
#include "base/util/text_format.h"
#include "live/stream/live_clock.h"
#include "wire/bytes.h"

namespace vz {

namespace {

// Millimetres to metres as the device's single-precision arithmetic gives them.
double metres(int32_t mm) { return double(float(mm) / 1000.0f); }
std::string coordinate(double v) { return float_to_text(v, 3, false); }

}  // namespace

int fix_buffer_store::find(int32_t address) const {
  for (int i = 0; i < kSlots; ++i)
    if (slots_[size_t(i)].used && slots_[size_t(i)].address == address) return i;
  return -1;
}

// Gives -1 for an unknown address when create is false, and also when the slots are all in use; no
// other device is pushed out.
int fix_buffer_store::slot_of(int32_t address, bool create) {
  const int found = find(address);
  if (found >= 0 || !create) return found;
  for (int i = 0; i < kSlots; ++i) {
    slot& s = slots_[size_t(i)];
    if (s.used) continue;
    s.used = true;
    s.address = address;
    for (channel& c : s.channels) {
      // Full length once; an earlier owner's samples stay in memory, unreachable.
      if (c.samples.size() != size_t(kRing)) c.samples.assign(size_t(kRing), fix_buffer_sample{});
      c.head = 0;
      c.count = 0;
    }
    return i;
  }
  return -1;
}

const fix_buffer_store::channel* fix_buffer_store::channel_of(int32_t address, int32_t ch) const {
  if (ch < 1 || ch > kChannels) return nullptr;
  const int i = find(address);
  return i < 0 ? nullptr : &slots_[size_t(i)].channels[size_t(ch - 1)];
}

// head is the next place to write. On a full ring that is the oldest sample, which is overwritten
// while count stays the same.
void fix_buffer_store::append(channel& c, const fix_buffer_sample& s) {
  c.samples[size_t(c.head)] = s;
  c.head = (c.head + 1) % kRing;
  if (c.count < kRing) ++c.count;
}

// Drops the newest samples at or after the time, so the one appended next is later than what
// remains: 100, 110, 120 with a new 110 becomes 100, 110.
void fix_buffer_store::rewind(channel& c, int64_t time) {
  while (c.count > 0 && c.newest().time >= time) {
    c.head = (c.head - 1 + kRing) % kRing;
    --c.count;
  }
}

// Index of the first sample whose key is not less than the given one, or count if there is none.
// For times 10, 20, 30 the key 20 gives 1, 25 gives 2 and 31 gives 3.
int32_t fix_buffer_store::lower_bound(const channel& c, bool by_reference, int64_t key) {
  int32_t lo = 0, hi = c.count;
  while (lo < hi) {
    const int32_t mid = (lo + hi) / 2;
    const fix_buffer_sample& s = c.at(mid);
    if ((by_reference ? s.reference : s.time) < key)
      lo = mid + 1;
    else
      hi = mid;
  }
  return lo;
}

bool fix_buffer_store::decode_packet(std::string& text, bool& is_3d, const uint8_t* packet, int32_t length,
                                     int64_t reference) {
  text.clear();
  is_3d = false;
  // 28 bytes cover the fixed fields of the 2D layout and two closing bytes; the full length is
  // checked below, before the 3D base is read.
  if (!packet || length < 28) return false;
  const tessaro::byte_view p(packet, size_t(length));
  if (p.u8(0) != 0xFF || p.u8(1) != 0x47 || p.u8(3) != 0 || (p.u8(2) != 0x88 && p.u8(2) != 0x89)) return false;
  const bool three_d = p.u8(2) == 0x89;
  const int32_t header = three_d ? 30 : 26;
  const int32_t sample_size = three_d ? 6 : 4;
  const int32_t address = p.u8(5);
  const int32_t ch = p.u8(6);
  const int32_t n = p.u8(7);
  if (ch < 1 || ch > kChannels || n == 0) return false;
  const int32_t step = p.u8(16);
  // A step of 0 means that each sample carries its own time increment byte. Three 2D samples then
  // need 26 + 3 * 5 + 2 = 43 bytes, against 40 with a fixed step.
  const int32_t stride = sample_size + (step == 0 ? 1 : 0);
  if (header + n * stride + 2 > length) return false;
  int64_t t = int64_t(p.get<uint64_t>(8));
  const double base_x = metres(p.get<int32_t>(18));
  const double base_y = metres(p.get<int32_t>(22));
  const double base_z = three_d ? metres(p.get<int32_t>(26)) : 0.0;

  // Claimed only after the length check, so a malformed packet does not use up a slot.
  int s = slot_of(address, true);
  if (s < 0) return false;
  {
    const channel& c = slots_[size_t(s)].channels[size_t(ch - 1)];
    // The device clock went back by more than 10 s: the device starts afresh.
    if (c.count > 0 && t < stamp_sub(c.newest().time, 10000)) {
      release(address);
      s = slot_of(address, true);
      if (s < 0) return false;
    }
  }
  // Looked up again because a fresh start may have put the device in a different slot.
  channel& c = slots_[size_t(s)].channels[size_t(ch - 1)];
  ++packet_seq_;
  text = std::to_string(address) + "," + std::to_string(ch) + "," + std::to_string(n);
  const bool rewinds = gparams().gold_monotonic_join && ch <= 4;
  size_t at = size_t(header);
  for (int32_t i = 0; i < n; ++i) {
    // An increment byte also moves the first sample, while a fixed step starts with the second.
    // From 1000, increments 5 and 7 give 1005 and 1012; a step of 10 gives 1000 and 1010.
    if (step == 0) {
      t = stamp_add(t, p.u8(at));
      ++at;
    } else if (i > 0) {
      t = stamp_add(t, step);
    }
    fix_buffer_sample sample;
    sample.time = t;
    sample.reference = reference;
    sample.x = metres(p.get<int16_t>(at)) + base_x;
    sample.y = metres(p.get<int16_t>(at + 2)) + base_y;
    sample.z = three_d ? metres(p.get<int16_t>(at + 4)) + base_z : base_z;
    sample.packet_seq = packet_seq_;
    at += size_t(sample_size);
    if (rewinds) rewind(c, t);
    append(c, sample);
    text += "," + std::to_string(t) + "," + coordinate(sample.x) + "," + coordinate(sample.y);
    if (three_d) text += "," + coordinate(sample.z);
  }
  is_3d = three_d;
  return true;
}

bool fix_buffer_store::has_samples(int32_t address) const {
  const channel* c1 = channel_of(address, 1);
  const channel* c4 = channel_of(address, 4);
  return (c1 && c1->count > 0) || (c4 && c4->count > 0);
}

int64_t fix_buffer_store::newest_post_time(int32_t address) const {
  const channel* c = channel_of(address, 4);
  return c && c->count > 0 ? c->newest().time : 0;
}

int32_t fix_buffer_store::count(int32_t address, int32_t ch) const {
  const channel* c = channel_of(address, ch);
  return c ? c->count : 0;
}

bool fix_buffer_store::get_sample(int32_t address, int32_t ch, int32_t n, fix_buffer_sample& out) const {
  out = fix_buffer_sample{};
  const channel* c = channel_of(address, ch);
  if (!c || n < 0 || n >= c->count) return false;
  out = c->at(n);
  return true;
}

// 0 can mean an unknown channel as well as the first sample; a time after the newest sample gives
// count.
int32_t fix_buffer_store::find_time(int32_t address, int32_t ch, int64_t time) const {
  const channel* c = channel_of(address, ch);
  return c ? lower_bound(*c, false, time) : 0;
}

bool fix_buffer_store::gap_joins(int64_t gap_ms) {
  const int64_t join = gparams().post_join_ms;
  // In monotonic mode a gap of 0 or less does not join.
  return gparams().gold_monotonic_join ? gap_ms > 0 && gap_ms <= join : gap_ms <= join;
}

// A time is covered when it lies between two channel 4 samples whose gap joins. With samples at
// 1000 and 1100 and a join limit of 150 ms, 1050 is covered; with 50 ms it is not. The exact time
// of a sample may also join forwards, which lets the oldest one count.
bool fix_buffer_store::time_covered(int32_t address, int64_t time) const {
  const channel* c = channel_of(address, 4);
  if (!c || c->count == 0) return false;
  const int32_t i = lower_bound(*c, false, time);
  if (i == c->count) return false;
  const int64_t m = c->at(i).time;
  if (i > 0 && gap_joins(stamp_sub(m, c->at(i - 1).time))) return true;
  return time == m && i + 1 < c->count && gap_joins(stamp_sub(c->at(i + 1).time, m));
}

bool fix_buffer_store::collect_head(int32_t address, int64_t upper, int64_t lower, std::vector<double>& x,
                                    std::vector<double>& y, std::vector<double>& z, std::vector<int64_t>& t,
                                    int32_t& count) const {
  count = 0;
  // The caller sizes the arrays beforehand; the smallest sets the limit. Points are taken after
  // lower and up to and including upper.
  const size_t capacity = std::min({x.size(), y.size(), z.size(), t.size()});
  if (find(address) < 0) return false;
  auto put = [&](const fix_buffer_sample& s) {
    const size_t k = size_t(count);
    x[k] = s.x, y[k] = s.y, z[k] = s.z, t[k] = s.time;
    ++count;
  };
  // Channel 5, packet by packet from the newest: where packets overlap, the newer wins.
  const channel& c5 = *channel_of(address, 5);
  std::vector<const fix_buffer_sample*> newest_first;
  // The last sample whose reference is not above upper, or -1 if there is none.
  int32_t i = lower_bound(c5, true, stamp_add(upper, 1)) - 1;
  int64_t later_oldest = std::numeric_limits<int64_t>::max();
  for (int packets = 0; packets < 8 && i >= 0; ++packets) {
    const int32_t seq = c5.at(i).packet_seq;
    int32_t j = i;
    while (j > 0 && c5.at(j - 1).packet_seq == seq) --j;
    for (int32_t k = i; k >= j; --k) {
      const fix_buffer_sample& s = c5.at(k);
      if (s.time < later_oldest && s.time > lower && s.time <= upper) {
        if (newest_first.capacity() == newest_first.size()) newest_first.reserve(newest_first.size() + 64);
        newest_first.push_back(&s);
      }
    }
    // Older packets may add only points before this one's oldest: if it starts at 130, an older
    // packet's points from 130 on are dropped. Once this time reaches lower, nothing older can
    // qualify.
    later_oldest = c5.at(j).time;
    if (later_oldest <= lower) break;
    i = j - 1;
  }
  // Collected newest first, so reading backwards gives rising times. When the arrays are full, the
  // newest points are the ones left out.
  for (auto it = newest_first.rbegin(); it != newest_first.rend() && size_t(count) < capacity; ++it) put(**it);
  int64_t last = count > 0 ? t[size_t(count - 1)] : lower;
  // Channel 6 extends the head beyond the last point written.
  const channel& c6 = *channel_of(address, 6);
  const int32_t i6 = lower_bound(c6, true, stamp_add(upper, 1)) - 1;
  int32_t k = i6;
  while (k >= 0 && c6.at(k).time > last) --k;
  // Starts at the sample the walk back stopped on, or at 0; the test against last skips points
  // already covered and keeps the times strictly rising.
  for (k = std::max(k, 0); k <= i6 && size_t(count) < capacity; ++k) {
    const fix_buffer_sample& s = c6.at(k);
    if (s.time > last && s.time > lower && s.time <= upper) {
      put(s);
      last = s.time;
    }
  }
  return count > 0;
}

void fix_buffer_store::clear_all() {
  // Only the flag is cleared; the rings stay allocated for the next owner, and slot_of empties
  // them.
  for (slot& s : slots_) s.used = false;
}

void fix_buffer_store::release(int32_t address) {
  const int i = find(address);
  if (i >= 0) slots_[size_t(i)].used = false;
}

size_t fix_buffer_store::allocated_bytes() const {
  size_t bytes = 0;
  for (const slot& s : slots_)
    for (const channel& c : s.channels) bytes += c.samples.capacity() * sizeof(fix_buffer_sample);
  return bytes;
}

fix_buffer_store& fix_buffers() {
  static fix_buffer_store store;
  return store;
}

}  // namespace vz
