/*
 * Estimates how often mobile beacons deliver fixes, and queues the fixes they compute themselves
 * until the owner drains them. own_fix_account decodes a packet, puts its stamp and that of the
 * fix before it into the sorted list of channel 0, and appends the fix to pending_ unless a modem
 * position is usable; own_fix_flush later hands the queue to the consumer. The rate and text calls
 * read the same lists through fix_rate_result. Stamps run on the device's clock and arrivals on
 * the program's tick, so the two are related through their offset.
 */
#include "live/stream/fix_rate.h"

#include <algorithm>
#include <cstdio>

#include "base/settings/global_params.h"
#include "live/stream/live_clock.h"
#include "live/stream/position_rules.h"
#include "wire/bytes.h"

namespace vz {

namespace {

// No bounds check here: both callers first make sure of 47 bytes, and the furthest read through
// this ends at byte 43.
template <class T>
T field(const uint8_t* p, int at) {
  return tessaro::load_le<T>(p + at);
}

std::string fixed3(double v) {
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.3f", v);
  return buf;
}

std::string rate_text(const trate_result& r, int decimals) {
  if (!r.valid) return "no data";
  char buf[48];
  std::snprintf(buf, sizeof buf, "%.*f Hz", decimals, r.rate);
  return buf;
}

}  // namespace

// On a refusal f stays untouched, because length and header are tested before the first
// assignment.
bool own_fix_decode(const uint8_t* p, int length, own_fix& f) {
  if (!p || length < kOwnFixMinLength) return false;
  if (p[0] != 0xFF || p[1] != 'G' || p[2] != 0x8A || p[3] != 0x00) return false;
  f.address = p[5];
  f.stamp = field<int64_t>(p, 6);
  f.x = field<int32_t>(p, 14);
  f.y = field<int32_t>(p, 18);
  f.z = field<int32_t>(p, 22);
  f.flags_word = field<uint16_t>(p, 26);
  f.fix_flags = p[28];
  f.byte29 = p[29];
  f.previous_age_ms = field<uint16_t>(p, 30);
  for (int i = 0; i < 3; ++i) f.values[i] = field<int32_t>(p, 32 + 4 * i);
  f.previous_flags = p[44];
  return true;
}

// Tests the length but not the header, so the caller has to know the packet type. The integers at
// 14 to 22 and 32 to 40 are printed as thousandths: 1234 becomes 1.234.
std::string own_fix_text(const uint8_t* p, int length) {
  if (!p || length <= 46) return {};
  std::string s = std::to_string(p[5]) + "," + std::to_string(field<int64_t>(p, 6));
  for (int at : {14, 18, 22}) s += "," + fixed3(field<int32_t>(p, at) / 1000.0);
  s += "," + std::to_string(field<uint16_t>(p, 26)) + "," + std::to_string(p[28]) + "," +
       std::to_string(p[29]) + "," + std::to_string(field<uint16_t>(p, 30));
  for (int at : {32, 36, 40}) s += "," + fixed3(field<int32_t>(p, at) / 1000.0);
  s += "," + std::to_string(p[44]);
  return s;
}

// Keeps the first count items strictly ascending by stamp, without duplicates; fix_rate_result
// relies on this when it takes the last items as the newest.
void fix_rate_store::insert(list& l, int64_t stamp, int64_t arrival) {
  auto* begin = l.items.data();
  auto* end = begin + l.count;
  auto* at = std::lower_bound(begin, end, stamp, [](const entry& e, int64_t s) { return e.stamp < s; });
  // A stamp learnt from the following packet has arrival 0; if its own packet still turns up, the
  // tick is filled in. A known arrival is kept, so a repeat cannot shift the clock offset.
  if (at != end && at->stamp == stamp) {
    if (at->arrival == 0) at->arrival = arrival;
    return;
  }
  if (l.count == kStamps) {
    if (at == begin) return;  // older than everything held
    // The oldest entry makes room: the entries up to the insertion point move down one and the new
    // one goes in just before it. If 10, 20, 30 filled the list, 25 would give 20, 25, 30.
    std::move(begin + 1, at, begin);
    --at;
    *at = entry{stamp, arrival};
    return;
  }
  std::move_backward(at, end, end + 1);
  *at = entry{stamp, arrival};
  ++l.count;
}

void fix_rate_store::fix_rate_add(int channel, int address, int64_t stamp, int64_t arrival) {
  if (!valid_key(channel, address) || stamp <= 0) return;
  list& l = slot(channel, address);
  if (l.count > 0 && stamp < l.items[size_t(l.count - 1)].stamp) {
    // A held stamp is a repeat or was inferred earlier, so it must not wipe the history.
    const bool held = std::any_of(l.items.begin(), l.items.begin() + l.count,
                                  [&](const entry& e) { return e.stamp == stamp; });
    if (!held) l.count = 0;  // the device clock went back
  }
  insert(l, stamp, arrival);
  // Set for a repeat too, so the age measures silence from the device and not the progress of its
  // stamps.
  l.last_arrival = arrival;
  last_address_[size_t(channel)] = address;
}

// Leaves last_arrival and last_address_ alone: an inferred stamp improves the rate but does not
// show that the device is heard now. A key with nothing but such stamps still reports "never".
void fix_rate_store::fix_rate_add_stamp(int channel, int address, int64_t stamp) {
  if (!valid_key(channel, address) || stamp <= 0) return;
  insert(slot(channel, address), stamp, 0);
}

trate_result fix_rate_store::fix_rate_result(int channel, int address, int64_t t, int32_t N,
                                             int64_t S) const {
  trate_result r;
  if (!valid_key(channel, address)) return r;
  const list& l = slot(channel, address);
  if (l.count == 0 || l.last_arrival == 0) return r;
  r.age = t - l.last_arrival;
  if (r.age > S) {
    r.text = "stale";
    return r;
  }
  r.n = std::min(N, l.count);
  if (r.n < 2) {
    r.text = "one fix";
    return r;
  }
  const int first = l.count - r.n;
  const int64_t newest = l.items[size_t(l.count - 1)].stamp;
  r.span = newest - l.items[size_t(first)].stamp;
  if (r.span <= 0) {
    r.text = "one fix";
    return r;
  }
  // The oldest interval of the window; it is given up for the open one once that has grown longer.
  const int64_t i1 = l.items[size_t(first + 1)].stamp - l.items[size_t(first)].stamp;
  // Stamps are the device's: the arrival offsets are taken in double, where a stamp of
  // nonsense cannot overflow.
  bool have = false;
  double o = 0;
  for (int i = first; i < l.count; ++i) {
    const entry& e = l.items[size_t(i)];
    if (e.arrival == 0) continue;
    const double v = double(e.arrival) - double(e.stamp);
    // The largest offset comes from the slowest delivery, so open counts just the wait beyond that
    // delay. With offsets 5000 and 5020, newest stamp 1300 and t 6340, open is 20 ms.
    if (!have || v > o) o = v;
    have = true;
  }
  const double open = have ? double(t) - o - double(newest) : 0;
  // Capped before the cast, since converting an out-of-range double to int64_t is undefined.
  r.open = open > 0 ? (open < 1e15 ? int64_t(open) : int64_t(1e15)) : 0;
  // Lets the rate sink while fixes fail to come. Stamps 1000, 1100, 1200, 1300 give span 300 and
  // 10 Hz; with open at 300, T is 300 - 100 + 300 = 500 and the rate falls to 6 Hz.
  const int64_t T = std::max(r.span, r.span - i1 + r.open);
  r.rate = double(r.n - 1) * 1000.0 / double(T);
  r.valid = true;
  r.text.clear();
  return r;
}

int32_t fix_rate_store::fix_rate_last_address(int channel) const {
  return channel >= 0 && channel < 2 ? last_address_[size_t(channel)] : -1;
}

void fix_rate_store::own_fix_account(const uint8_t* packet, int length) {
  own_fix f;
  if (!own_fix_decode(packet, length, f)) return;
  ++in;
  const int64_t tick = live_tick_ms();
  const bool usable = fix_flags_usable(f.fix_flags);
  if (usable) fix_rate_add(0, f.address, f.stamp, tick);
  // Recovers a fix whose own packet was lost: stamp 5000 with age 100 adds 4900. It follows the
  // current stamp because a clock that went back clears the list there, which would drop this one.
  if (f.previous_age_ms > 0 && fix_flags_usable(f.previous_flags) && f.stamp > f.previous_age_ms)
    fix_rate_add_stamp(0, f.address, f.stamp - f.previous_age_ms);
  const double now = live_now();
  const size_t a = f.address;
  last_fix_time_[a] = now;
  if (usable) {
    last_usable_time_[a] = now;
    any_usable_time_ = now;
    own_fixes().last[a] = now;
    own_fixes().latest = now;
  }
  // Intervals of a second or more are left out of the median as pauses. Fixes without a usable
  // position count too, as this measures the frame grid.
  if (newest_stamp_[a] > 0 && newest_stamp_[a] < f.stamp && f.stamp - newest_stamp_[a] < 1000) {
    grid_.add(double(f.stamp - newest_stamp_[a]));
    grid_time_ = now;
  }
  newest_stamp_[a] = std::max(newest_stamp_[a], f.stamp);
  // Rates and times above are kept up in either case; just the queueing stops while the modem
  // supplies the position.
  if (modem_position_usable(f.address)) return;
  if (f.stamp == last_pending_stamp_[a]) {
    ++repeat;
    return;
  }
  last_pending_stamp_[a] = f.stamp;
  // The limit matches the capacity reserved in the constructor, so push_back does not reallocate.
  if (int(pending_.size()) < kPending)
    pending_.push_back(f);
  else
    ++overflow;
}

// Fixes without a usable position are handed over as well, so the consumer has to check the flags.
// It must not call back into own_fix_account or clear, as the loop walks pending_ itself.
void fix_rate_store::own_fix_flush(own_fix_consumer& consumer) {
  for (const own_fix& f : pending_) {
    if (fix_flags_usable(f.fix_flags))
      ++used;
    else
      ++nopos;
    consumer.distribute_own_fix(f);
  }
  pending_.clear();
}

bool fix_rate_store::rovik_heard_within(int address, bool usable_only, int64_t ms) const {
  if (address < 0 || address > 255) return false;
  const double t = usable_only ? last_usable_time_[size_t(address)] : last_fix_time_[size_t(address)];
  const double now = live_now();
  // Times are in days. 0 means not heard yet, and a time later than now, after the clock was set
  // back, counts as not heard.
  return t > 0 && t <= now && (now - t) * kMsPerDay < double(ms);
}

int32_t fix_rate_store::rovik_fix_rates(trate_result& us, trate_result& fusion) {
  const int64_t now = live_tick_ms();
  const auto& p = gparams();
  auto compute = [&](int a) {
    us = fix_rate_result(0, a, now, p.rovik_rate_fixes, p.rovik_rate_stale_ms);
    fusion = fix_rate_result(1, a, now, p.fusion_rate_frames, p.rovik_rate_stale_ms);
  };
  // The shown address is kept while either of its rates is valid, so the display does not flip
  // between two beacons that are both active.
  if (shown_address_ >= 0) {
    compute(shown_address_);
    if (us.valid || fusion.valid) return shown_address_;
  }
  // Ultrasound decides first; the fusion channel chooses the address if no own fix has arrived.
  int a = last_address_[0];
  if (a < 0) a = last_address_[1];
  shown_address_ = a;
  if (a < 0) {
    us = trate_result{};
    fusion = trate_result{};
    return -1;
  }
  compute(a);
  return a;
}

std::string fix_rate_store::rovik_rate_text() {
  trate_result us, fusion;
  const int32_t a = rovik_fix_rates(us, fusion);
  if (a < 0) return "Rovik rate: no data";
  return "Rovik " + std::to_string(a) + ": ultrasound " + rate_text(us, 1) + ", fusion " +
         rate_text(fusion, 0);
}

// Calls rovik_fix_rates, so asking for diagnostics can also change the shown address.
std::string fix_rate_store::rovik_rate_diagnostics() {
  trate_result us, fusion;
  const int32_t a = rovik_fix_rates(us, fusion);
  auto channel = [](const char* name, const trate_result& r) {
    char buf[160];
    if (r.valid)
      std::snprintf(buf, sizeof buf, "%s=%.1fHz (n=%d span=%lldms open=%lldms age=%lldms)", name, r.rate, r.n,
                    (long long)r.span, (long long)r.open, (long long)r.age);
    else
      std::snprintf(buf, sizeof buf, "%s=no data (%s, age=%lldms)", name, r.text.c_str(), (long long)r.age);
    return std::string(buf);
  };
  const auto& p = gparams();
  return "rovik=" + std::to_string(a) + " " + channel("ultrasound", us) + " " + channel("fusion", fusion) +
         " | source=rovik own stamps (0x008A, 0x0085 via the RHU) N_us=" + std::to_string(p.rovik_rate_fixes) +
         " N_fusion=" + std::to_string(p.fusion_rate_frames) + " stale_ms=" + std::to_string(p.rovik_rate_stale_ms) +
         " | shown with rovik_only_source=" + (p.rovik_only_source ? "1" : "0") + " | " + own_fix_counters_text();
}

// The counts need not add up to in: fixes that were not queued because of a modem position appear
// in no other counter, and used and nopos move at the flush.
std::string fix_rate_store::own_fix_counters_text() const {
  return "own_fix in=" + std::to_string(in) + " used=" + std::to_string(used) +
         " nopos=" + std::to_string(nopos) + " repeat=" + std::to_string(repeat) +
         " overflow=" + std::to_string(overflow);
}

void fix_rate_store::clear() {
  // Field by field: a whole new store would put half a megabyte on the stack.
  for (auto& channel : lists_)
    for (list& l : channel) {
      // The old entries stay in memory; with count 0 no reader reaches them.
      l.count = 0;
      l.last_arrival = 0;
    }
  // -1 stands for none, because 0 is a valid address.
  last_address_ = {-1, -1};
  pending_.clear();
  last_pending_stamp_.fill(0);
  last_fix_time_.fill(0);
  last_usable_time_.fill(0);
  any_usable_time_ = 0;
  newest_stamp_.fill(0);
  grid_.clear();
  grid_time_ = 0;
  shown_address_ = -1;
  in = used = nopos = repeat = overflow = 0;
}

fix_rate_store& fix_rates() {
  static fix_rate_store store;
  return store;
}

}  // namespace vz
