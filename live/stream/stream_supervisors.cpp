/*
 * Judges frame stamps against the spacing their counters predict, keeps the latest radio level of
 * each device pair, looks for linked devices whose stream stopped, and logs changed debug
 * registers. The parts keep separate state, and each has a shared instance made on first use. The
 * stamp guard expects frames in arrival order, because each judgement rests on the entry the
 * previous frame left. The diagnosis works across repeated passes: one requests the radio
 * settings, a later one acts on the answer.
 */
#include "live/stream/stream_supervisors.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/util/data_folders.h"
#include "base/util/text_format.h"
#include "base/settings/global_params.h"
#include "live/live_links.h"
#include "live/stream/live_clock.h"
#include "live/trackers/device_health.h"

namespace vz {

namespace {
std::string n(int64_t v) { return std::to_string(v); }
constexpr double kSecond = 1.0 / 86400.0;
// Whole milliseconds between two date-times.
int64_t ms_between(double from, double to) { return std::llround((to - from) * kMsPerDay); }
}  // namespace

// ---- Time-stamp guard --------------------------------------------------------------

int32_t stamp_guard::check(const void* processor, int32_t key, int32_t counter, int32_t modulus, int64_t stamp,
                           const stamp_guard_settings& s, int64_t& out_stamp, int64_t& out_expected) {
  // Both outputs start as the received stamp, so every early return and every relock leaves the
  // caller a usable value.
  out_stamp = out_expected = stamp;
  const double nominal = s.grid_ms;
  if (s.guard_ms <= 0 || counter < 0 || modulus <= 0 || nominal <= 0) return kGuardNotJudged;
  // Each pair of processor and key has its own clock history. The pointer is only compared, and
  // entries stay until reset.
  auto it = std::find_if(entries_.begin(), entries_.end(),
                         [&](const entry& e) { return e.processor == processor && e.key == key; });
  if (it == entries_.end()) {
    entry e;
    e.processor = processor;
    e.key = key;
    e.period = nominal;
    entries_.push_back(e);
    // The iterator is taken again because push_back may move the vector's storage.
    it = entries_.end() - 1;
  }
  entry& e = *it;
  if (!e.locked) {
    e.locked = true;
    e.last_counter = counter;
    e.last_stamp = stamp;
    e.offset = 0;
    return kGuardNotJudged;
  }
  // The counter distance allows for wrapping: with modulus 256, going from 254 to 1 gives -253,
  // then 3 frames. The second modulo is needed because % keeps the sign in C++. A repeated counter
  // gives 0 and ends in a relock.
  const int64_t frames = ((int64_t(counter) - e.last_counter) % modulus + modulus) % modulus;
  if (frames > 0) {
    const int64_t span = std::llround(double(frames) * e.period);
    if (span <= s.relock_ms) {
      out_expected = stamp_add(e.last_stamp, span);
      ++judged;
      // The deviation is measured from the last received stamp, not the corrected one. A clock
      // step therefore shows up once, and later frames look regular again while the offset carries
      // the correction.
      const int64_t deviation = stamp_sub(stamp_sub(stamp, span), e.last_stamp);
      last_deviation = deviation;
      if (std::llabs(deviation) <= s.relock_ms) {
        // The tolerance grows with the gap: a guard of 20 ms, 10 percent and a span of 150 ms
        // allow 35 ms, so a deviation of 36 ms is a step.
        if (double(std::llabs(deviation)) > s.guard_ms + double(span) * s.gap_pct / 100.0) {
          ++steps;
          last_step = deviation;
          // Steps add up, so +1000 ms followed by -1000 ms brings the offset back to 0 and stamps
          // pass unchanged again.
          e.offset = stamp_add(e.offset, deviation);
        } else {
          max_kept_deviation = std::max<int64_t>(max_kept_deviation, std::llabs(deviation));
          // Only frames within the tolerance move the period, which keeps a clock step from
          // distorting the grid used for later predictions.
          const double sample = double(stamp_sub(stamp, e.last_stamp)) / double(frames);
          move_period(e.period, sample, s.period_frames > 0 ? s.period_frames : 1,
                      std::max(double(gparams().stream_fill_grid_hole_x), 1.0));
        }
        e.last_counter = counter;
        e.last_stamp = stamp;
        out_stamp = stamp_sub(stamp, e.offset);
        last_offset = e.offset;
        last_period = e.period;
        if (e.offset == 0) return kGuardKept;
        ++replaced;
        return kGuardReplaced;
      }
    }
  }
  // A step beyond the relock limit, or a counter that did not advance.
  ++relocked;
  // A gap whose span exceeds the relock limit also ends here. The new clock is accepted as it is
  // and the offset dropped, but the learned period is kept.
  e.last_counter = counter;
  e.last_stamp = stamp;
  e.offset = 0;
  last_offset = 0;
  return kGuardRelocked;
}

void stamp_guard::reset() { *this = stamp_guard{}; }

std::string stamp_guard::text(const stamp_guard_settings& s) const {
  if (s.guard_ms <= 0) return "stampguard=off (stream_stamp_guard_ms=0: the frame stamps are used as received)";
  return "stampguard=on guard=" + n(s.guard_ms) + "ms gap_pct=" + n(s.gap_pct) + " relock=" + n(s.relock_ms) +
         "ms period_frames=" + n(s.period_frames) + " judged=" + n(judged) + " steps=" + n(steps) +
         " replaced=" + n(replaced) + " relocked=" + n(relocked) + " off=" + n(last_offset) +
         "ms period=" + float_to_text(last_period, 2, false) + "ms last_dev=" + n(last_deviation) +
         "ms max_kept_dev=" + n(max_kept_deviation) + "ms last_step=" + n(last_step) + "ms";
}

stamp_guard& stream_stamp_guard() {
  static stamp_guard g;
  return g;
}

// ---- Radio levels ------------------------------------------------------------------

void radio_level_table::store(int32_t device, int32_t peer, int32_t dbm) {
  const double now = live_now();
  for (record& r : records_)
    if (r.device == device && r.peer == peer) {
      r.dbm = dbm;
      r.time = now;
      return;
    }
  // Once 64 pairs are stored, new pairs are dropped until clear(); known pairs still update. Stale
  // records keep their place.
  if (int(records_.size()) < kRecords) records_.push_back({device, peer, dbm, now});
}

// The index n counts only records that are fresh now, so the same n can mean another peer once one
// goes stale. When it is out of range the outputs stay untouched.
bool radio_level_table::get(int32_t device, int32_t n, int32_t& peer, int32_t& dbm, double& age_s) const {
  const double now = live_now();
  std::vector<const record*> fresh;
  for (const record& r : records_)
    if (r.device == device && ms_between(r.time, now) <= 5000) fresh.push_back(&r);
  std::sort(fresh.begin(), fresh.end(), [](const record* a, const record* b) { return a->peer < b->peer; });
  if (n < 0 || n >= int32_t(fresh.size())) return false;
  peer = fresh[size_t(n)]->peer;
  dbm = fresh[size_t(n)]->dbm;
  age_s = (now - fresh[size_t(n)]->time) * 86400.0;
  return true;
}

std::string radio_level_table::text(int32_t device) const {
  std::string t;
  int32_t peer = 0, dbm = 0;
  double age = 0;
  for (int32_t k = 0; k < 4 && get(device, k, peer, dbm, age); ++k) {
    if (!t.empty()) t += " | ";
    t += "n" + n(peer) + " " + n(dbm) + " dBm";
  }
  return t.empty() ? "n/a (no record 24 for 5 s)" : t;
}

radio_level_table& radio_levels() {
  static radio_level_table t;
  return t;
}

// ---- Silent-stream diagnosis -------------------------------------------------------

void silent_stream_diagnosis::run() {
  if (!gparams().rovik_stream_follow_rhu) return;
  int32_t rhu_channel = 0;
  if (!devices->rhu_channel(rhu_channel)) return;
  const double now = live_now();
  live_journal& journal = *live_links().journal;
  for (int32_t a = 1; a <= 255; ++a) {
    const double last_frame = stream_frame_last_time(a);
    if (last_frame == 0) continue;
    diagnosed_device d;
    // A pending request is kept while the device fails this test, and is looked at again once it
    // passes.
    if (!devices->device(a, d) || !d.awake || !d.has_radio_settings || d.is_rhu) continue;
    double& pending = pending_[size_t(a)];
    // A nonzero pending is the time of the settings request. While it is set, only the answer or
    // the 30 s timeout is handled, so requests do not pile up.
    if (pending != 0) {
      if (d.settings_answered) {
        if (d.channel == rhu_channel) {
          journal.journal("ROVIK STREAM: " + d.name + " is on the RHU channel " + n(rhu_channel) +
                          " - its silence has another cause");
        } else {
          devices->write_channel(a, rhu_channel);
          journal.journal("ROVIK STREAM: " + d.name + " stream channel " + n(d.channel) + " -> " + n(rhu_channel) +
                          " (back on the RHU channel)");
        }
        pending = 0;
      } else if (ms_between(pending, now) > 30000) {
        journal.journal("ROVIK STREAM: " + d.name + " - its stream block did not answer within 30 s");
        pending = 0;
      }
      continue;
    }
    const int64_t silent_ms = ms_between(last_frame, now);
    // A sleeping device is expected to be quiet, so it starts no request. An already pending one
    // is still finished above.
    if (d.sleeping || silent_ms < 8000) continue;
    // This spaces the requests for one device at least 30 s apart, even when the last one was
    // answered at once.
    if (last_read_[size_t(a)] != 0 && ms_between(last_read_[size_t(a)], now) < 30000) continue;
    pending = last_read_[size_t(a)] = now;
    devices->reread_radio_settings(a);
    journal.journal("ROVIK STREAM: " + d.name + " streamed before and is silent for " +
                    n(silent_ms / 1000) + " s while linked - reading its stream block");
  }
}

void silent_stream_diagnosis::reset() {
  pending_.fill(0);
  last_read_.fill(0);
}

silent_stream_diagnosis& stream_diagnosis() {
  static silent_stream_diagnosis d;
  return d;
}

// ---- debug_regs.log ----------------------------------------------------------------

void debug_regs_log::write(const debug_regs& r, int32_t address) {
  // The file is opened by the first write, and folder is read only then. If opening fails, this
  // report is dropped and the next call tries again.
  if (!open_) {
    file_.assign((folder.empty() ? logs_folder() : folder) + "/debug_regs.log");
    if (file_.append() != 0) return;
    open_ = true;
  }
  std::string line = " ";
  for (float v : r.floats) line += float_to_text(v, 3, false) + " ";
  for (int32_t v : r.words) line += n(v) + " ";
  if (line == last_line_) return;
  last_line_ = line;
  file_.writeln(n(address) + " " + line);
  file_.flush();
}

void debug_regs_log::close() {
  if (!open_) return;
  file_.close();
  open_ = false;
}

debug_regs_log& debug_regs_logger() {
  static debug_regs_log l;
  return l;
}

}  // namespace vz
