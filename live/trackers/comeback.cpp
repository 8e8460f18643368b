/*
 * Decides when a device that was found again may be read again, and follows that read to its end.
 * Stream frames mark the stream live; a found-again report either starts a read or queues the
 * address. Repeated calls of tick settle the read in flight and then take the next address from
 * the queue. The single in_flight_ field, -1 when idle, keeps two reads from running together.
 * Callers pass the time in, so one scheduler needs all its times from the same clock.
 */
#include "live/trackers/comeback.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "live/live_links.h"
#include "live/stream/live_clock.h"

namespace vz {

namespace {
std::string n(int64_t v) { return std::to_string(v); }
std::string tag(int32_t address) { return "COMEBACK n" + n(address); }
void write(live_journal* journal, const std::string& text) {
  if (journal) journal->journal(text);
}
}  // namespace

comeback_device_reads*& comeback_reads() {
  static comeback_device_reads* reads = &shared_stand_in<comeback_device_reads_stand_in>();
  return reads;
}

int64_t datetime_now_ms() { return std::llround(live_now() * kMsPerDay); }

void comeback_scheduler::configure(int32_t mode, int32_t quiet_s) {
  // An unknown mode falls back to 1. A quiet time of 0 would make stream_live false even for a
  // frame that has just come, so 1 s is the least.
  mode_ = mode == 0 || mode == 1 ? mode : 1;
  quiet_s_ = std::max(quiet_s, 1);
}

void comeback_scheduler::note_stream_frame(int64_t now_ms) {
  last_frame_ = now_ms;
  frame_seen_ = true;
}

bool comeback_scheduler::stream_live(int64_t now_ms) const {
  // With quiet_s_ = 5, a frame 4999 ms old is live and one 5000 ms old is not.
  return frame_seen_ && now_ms - last_frame_ < int64_t(quiet_s_) * 1000;
}

int32_t comeback_scheduler::seconds_since_frame(int64_t now_ms) const {
  if (!frame_seen_) return -1;
  // -1 is kept for "no frame yet", so a clock that went back gives 0 instead of a negative age.
  return int32_t(std::clamp<int64_t>((now_ms - last_frame_) / 1000, 0, INT32_MAX));
}

void comeback_scheduler::start(int32_t address, int64_t now_ms, comeback_device_reads* reads) {
  in_flight_ = address;
  in_flight_start_ = now_ms;
  if (reads) reads->start(address, now_ms);
}

// True only when the read starts here. An address already queued or in flight returns at once, so
// a repeated report is neither counted nor queued twice.
bool comeback_scheduler::on_found_again(int32_t address, int64_t now_ms, comeback_device_reads* reads,
                                        live_journal* journal) {
  if (address == in_flight_ || std::find(deferred_.begin(), deferred_.end(), address) != deferred_.end()) return false;
  const bool live = stream_live(now_ms);
  if (!live && in_flight_ < 0) {
    ++armed_at_once;
    start(address, now_ms, reads);
    return true;
  }
  deferred_.push_back(address);
  ++deferred_count;
  write(journal, live ? tag(address) + ": re-read deferred (rovik stream live)"
                      : tag(address) + ": re-read deferred (re-read of n" + n(in_flight_) + " in flight)");
  return false;
}

void comeback_scheduler::tick(int64_t now_ms, comeback_device_reads* reads, live_journal* journal) {
  if (mode_ != 1) return;
  if (in_flight_ >= 0) {
    // Without reads nothing can be followed, so the read counts as done.
    const int32_t result = reads ? reads->check(in_flight_) : 1;
    if (result == 0) return;
    if (result == 1) {
      ++done;
      write(journal, tag(in_flight_) + ": re-read done");
    } else if (result == 2) {
      ++gave_up;
      write(journal, tag(in_flight_) + ": re-read gave up (no answer within the read deadline)");
    } else {
      ++gave_up;
      write(journal, tag(in_flight_) + ": re-read dropped (device gone)");
    }
    // Settling comes before the queue step, so the tick that ends one read can start the next; at
    // most one read starts per tick.
    in_flight_ = -1;
  }
  if (!deferred_.empty() && !stream_live(now_ms)) {
    const int32_t address = deferred_.front();
    deferred_.erase(deferred_.begin());
    write(journal, tag(address) + ": re-read started (stream quiet " + n(seconds_since_frame(now_ms)) + " s)");
    start(address, now_ms, reads);
  }
}

void comeback_scheduler::explicit_read(int32_t address, live_journal* journal) {
  // Only a waiting address is taken out; a read in flight is left for tick to settle.
  auto it = std::find(deferred_.begin(), deferred_.end(), address);
  if (it == deferred_.end()) return;
  deferred_.erase(it);
  write(journal, tag(address) + ": re-read done (explicit read of the device covers it)");
  ++done;
}

std::string comeback_scheduler::state_text(int64_t now_ms) const {
  std::string t = "comeback: mode=" + n(mode_) + (mode_ == 1 ? "(deferred)" : "(legacy: re-read at once)");
  t += " quiet_s=" + n(quiet_s_);
  t += std::string(" stream=") + (stream_live(now_ms) ? "LIVE" : "quiet");
  t += " last_frame=" + (frame_seen_ ? n(seconds_since_frame(now_ms)) + " s ago" : std::string("never"));
  t += " in_flight=" + (in_flight_ >= 0 ? "n" + n(in_flight_) + " (" + n((now_ms - in_flight_start_) / 1000) + " s)"
                                        : std::string("none"));
  std::string list;
  for (int32_t a : deferred_) list += (list.empty() ? "n" : ",n") + n(a);
  t += " deferred=" + (list.empty() ? std::string("none") : list);
  t += " counters: deferred=" + n(deferred_count) + " armed_at_once=" + n(armed_at_once) + " done=" + n(done) +
       " gave_up=" + n(gave_up);
  return t;
}

comeback_scheduler& comeback() {
  static comeback_scheduler c;
  return c;
}

}  // namespace vz
