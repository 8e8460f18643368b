// Replaying the timeline of a loaded log on the map at the pace it was recorded: the play
// state, the track bar range and the selection, the play step of each timer tick, the
// drawing of one sample and of the whole track, and the statistics of the played range.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "base/state/busy_predicates.h"
#include "base/util/colors.h"
#include "base/util/data_folders.h"
#include "base/util/date_time.h"
#include "base/util/mono_clock.h"
#include "devices/records/device_record.h"
#include "devices/records/robots_list.h"
#include "live/playback/log_player.h"

namespace vz {

namespace {

// Shared by all player objects: there is one play clock and one redraw request, however many
// players exist.
struct kernel_state {
  // Number of players now playing; set_playing changes it only when a player's state really
  // changes.
  int32_t play_count = 0;
  // Stays true after a player stops, so log_player_active keeps answering true until
  // player_map_end.
  bool map_from_player = false;
  tlog_roviks* current = nullptr;
  double clock_start = 0;  // mono seconds
  // Log time in Unix ms that belongs to clock_start; -1 until the first step after a clock reset.
  int64_t first_played = -1;
  // Once set, the waits follow the plain gaps between samples until reset_play_clock clears it.
  bool catch_up = false;
  int32_t redraw_countdown = 0;
};

kernel_state& kernel() {
  static kernel_state k;
  return k;
}

}  // namespace

// ---- The kernel ----------------------------------------------------------------------

bool log_player_active() { return kernel().play_count > 0 || kernel().map_from_player; }
tlog_roviks* current_log_player() { return kernel().current; }

void player_map_begin() {
  kernel().map_from_player = true;
  playback_links().map->remove_all_device_items();
}

void player_map_end() {
  kernel().map_from_player = false;
  playback_links().map->remove_all_device_items();
}

// The clock fields need no reset here, since each start of playback goes through reset_play_clock.
void log_player_kernel_init() {
  kernel_state& k = kernel();
  k.play_count = 0;
  k.current = nullptr;
  k.redraw_countdown = 0;
  k.catch_up = false;
  k.map_from_player = false;
  busy_register([] { return log_player_active(); });
}

void log_player_device_selected() {
  // Forced, because the time range is usually unchanged and an unforced refresh would then skip
  // the new device.
  if (log_player_active() && kernel().current) kernel().current->refresh_statistics(true);
}

void driving_statistics::reset(double start_time) {
  *this = driving_statistics{};
  start = previous = start_time;
}

// Books the time since the previous fed sample under the state given now. Times are in days, so
// samples 36 s apart add 0.01 hours.
void driving_statistics::feed(double time, uint8_t robot_state) {
  const double hours = (time - previous) * 24.0;
  // Moves on even for an unknown state, whose gap is then left out of the total instead of being
  // booked under the next state.
  previous = time;
  switch (robot_state) {
    case 0: inactivity += hours; break;
    case 1: hold_up += hours; break;
    case 2: movement += hours; break;
    case 3: charging += hours; break;
    default: return;
  }
  total += hours;
}

// ---- The object --------------------------------------------------------------------

tlog_roviks::tlog_roviks(player_controls* controls) {
  open_folder = logs_folder();
  created_ = mono_now();
  // A negative entry ends the filter list, so this makes it empty.
  device_filter_.fill(-1);
  sequence_.fill(1);
  attach(controls);
}

// Gives back the play count if still playing, and unbinds the controls, which must therefore still
// exist at this point.
tlog_roviks::~tlog_roviks() {
  if (playing_) kernel().play_count = std::max(0, kernel().play_count - 1);
  if (kernel().current == this) kernel().current = nullptr;
  if (controls_) controls_->bind(nullptr);
}

// The object attached last becomes the current player.
void tlog_roviks::attach(player_controls* controls) {
  controls_ = controls;
  kernel().current = this;
  if (controls_) controls_->bind(this);
}

// Needed whenever the position jumps or playback starts; otherwise the pace would be measured from
// a sample that no longer fits the clock.
void tlog_roviks::reset_play_clock() {
  kernel_state& k = kernel();
  k.clock_start = mono_now();
  k.first_played = -1;
  k.catch_up = false;
}

void tlog_roviks::set_playing(bool on) {
  if (!controls_) return;
  // Only a change counts, so that a second start or stop leaves the count right.
  if (on != playing_) {
    kernel_state& k = kernel();
    if (on)
      ++k.play_count;
    else
      k.play_count = std::max(0, k.play_count - 1);
  }
  // Tests the old value of playing_, so it has to stand before the assignment below. A repeated
  // start keeps the counters but still restarts the clock.
  if (on && !playing_) play_stepped_ = play_drawn_ = 0;
  playing_ = on;
  if (on) {
    kernel().map_from_player = true;
    reset_play_clock();
    kernel().redraw_countdown = 1;
  }
  controls_->show_playing(on);
  controls_->set_play_state(on ? 2 : 1);
  controls_->set_play_interval(100);
}

bool tlog_roviks::redraw_pending() const { return kernel().redraw_countdown != 0; }

// Requests do not add up: several in a row leave one pending, and each call with false takes it
// down, not below zero.
void tlog_roviks::request_redraw(bool on) {
  int32_t& c = kernel().redraw_countdown;
  if (on)
    c = 1;
  else if (c > 0)
    --c;
}

// ---- Range, position and selection -------------------------------------------------------

void tlog_roviks::show_range(bool seek) {
  // A nested call returns at once, and positioning_ holds play_step back while the bar is being
  // changed.
  if (range_guard_ || !controls_) return;
  range_guard_ = positioning_ = true;
  // Clears both flags on every way out of the function.
  struct clear_guards {
    tlog_roviks* p;
    ~clear_guards() { p->range_guard_ = p->positioning_ = false; }
  } guard{this};
  const int32_t n = timeline_.count();
  controls_->set_track_range(0, n > 0 ? n - 1 : 0);
  if (seek) {
    const auto& v = timeline_.items();
    // Finds the last sample at or before the current time, which needs a time-sorted timeline.
    // With times 10, 20, 20, 30 and the current time 20, later is index 3 and the position becomes
    // 2.
    auto later = std::upper_bound(v.begin(), v.end(), current_time_ms_,
                                  [](int64_t t, const tlog_item& s) { return t < s.time; });
    // Also the result when the current time lies before the first sample or not before the last
    // one.
    int32_t pos = 0;
    if (later != v.end() && later != v.begin()) pos = int32_t(later - v.begin()) - 1;
    controls_->set_track_position(pos);
  }
  // Reads the position back, so the current time becomes that of the sample the bar stands on.
  show_position_time();
}

void tlog_roviks::show_position_time() {
  if (!controls_) return;
  const int32_t n = timeline_.count();
  // Without samples the present moment stands in for the position.
  if (n == 0) {
    current_time_ = now_local_days();
    current_time_ms_ = datetime_to_unix_ms(current_time_);
  } else {
    const int32_t i = std::clamp(controls_->track_position(), 0, n - 1);
    current_time_ms_ = timeline_[i].time;
    current_time_ = timeline_.time_at(i);
  }
  controls_->set_time_labels(player_instant::position, date_text(current_time_), time_ms_text(current_time_));
}

void tlog_roviks::show_log_range() {
  if (!controls_) return;
  const int32_t n = timeline_.count();
  const double first = n ? timeline_.time_at(0) : now_local_days();
  const double last = n ? timeline_.time_at(n - 1) : first;
  controls_->set_time_labels(player_instant::start, date_text(first), time_ms_text(first));
  controls_->set_time_labels(player_instant::end, date_text(last), time_ms_text(last));
  controls_->set_view_range(first, last);
}

void tlog_roviks::update_selection_times() {
  if (!controls_) return;
  const int32_t lo = controls_->track_min(), hi = controls_->track_max();
  const int32_t n = timeline_.count();
  // With an empty timeline or a range of one place the earlier selection times are kept.
  if (lo == hi || n == 0) return;
  // Only the looked-up index is limited; selection_start_ and selection_end_ keep their values.
  const int32_t a = std::clamp(std::max(selection_start_, lo), 0, n - 1);
  const int32_t b = std::clamp(std::min(selection_end_, hi), 0, n - 1);
  selection_start_time_ = timeline_.time_at(a);
  selection_end_time_ = timeline_.time_at(b);
}

void tlog_roviks::select_all() {
  selection_start_ = 0;
  selection_end_ = controls_ ? controls_->track_max() : std::max(0, timeline_.count() - 1);
  update_selection_times();
}

void tlog_roviks::set_selection(int32_t start, int32_t end) {
  selection_start_ = start;
  selection_end_ = end;
  update_selection_times();
}

int32_t tlog_roviks::index_closest_to(double when) const {
  const int32_t n = timeline_.count();
  if (n == 0) return 0;
  // The wanted time is rounded to a whole second first, so 10:00:00.400 looks for the sample
  // nearest 10:00:00.000.
  const int64_t target = datetime_to_unix_ms(std::round(when * 86400.0) / 86400.0);
  int32_t best = 0;
  int64_t best_diff = INT64_MAX;
  for (int32_t i = 0; i < n; ++i) {
    const int64_t diff = std::llabs(timeline_[i].time - target);
    // Strictly smaller, so the first of several equally near samples wins. The full scan does not
    // depend on the order.
    if (diff < best_diff) {
      best_diff = diff;
      best = i;
    }
  }
  return best;
}

// Finds the selected times again in the present timeline. The indices come first, because
// update_selection_times then overwrites the times with those of the samples found.
void tlog_roviks::restart() {
  selection_start_ = index_closest_to(selection_start_time_);
  selection_end_ = index_closest_to(selection_end_time_);
  update_selection_times();
  show_range(true);
  reset_play_clock();
}

int32_t tlog_roviks::clamp_position() {
  if (!controls_) return 0;
  const int32_t pos = controls_->track_position();
  // Brings the bar back to the selection start from outside. With a track of 0 to 99 and a
  // selection of 20 to 60, positions 5 and 60 both go to 20, while 59 stays. If the selection
  // reaches the track's end, the last position stays too.
  if ((controls_->track_min() <= selection_start_ && pos <= selection_start_) ||
      (controls_->track_max() > selection_end_ && pos >= selection_end_))
    controls_->set_track_position(selection_start_);
  return controls_->track_position();
}

void tlog_roviks::go_to_index(int32_t i) {
  if (!controls_) return;
  // The last sample is a place to go to like any other.
  i = std::clamp(i, controls_->track_min(), controls_->track_max());
  // The bar is already there, so setting it would change nothing; the map is cleared and the track
  // drawn directly.
  if (i == controls_->track_position()) {
    playback_links().map->clear_map(true);
    redraw_track();
  } else {
    controls_->set_track_position(i);
  }
}

void tlog_roviks::copy_from(const tlog_roviks& other) {
  timeline_.items() = other.timeline_.items();
  loaded_file_ = other.loaded_file_;
  open_folder = other.open_folder;
  selection_start_ = other.selection_start_;
  selection_end_ = other.selection_end_;
  // Needs the selection copied above. set_playing follows last, and a copy of a playing object
  // counts as a player of its own.
  clamp_position();
  set_playing(other.playing_);
}

// ---- Buttons -----------------------------------------------------------------------

void tlog_roviks::on_play_pause() {
  if (!controls_) return;
  clamp_position();
  // Play at the very end starts over; if the selection begins later, play_step moves on to its
  // start.
  if (controls_->track_position() == controls_->track_max()) controls_->set_track_position(0);
  set_playing(!playing_);
  // Replaces the state that set_playing has just reported for a stop.
  if (!playing_) controls_->set_play_state(3);
}

void tlog_roviks::on_stop_button() {
  if (!controls_) return;
  set_playing(false);
  controls_->set_play_state(4);
  go_to_index(selection_start_);
}

void tlog_roviks::on_step_forward() {
  if (controls_) go_to_index(std::min(controls_->track_position() + 100, selection_end_));
}

void tlog_roviks::on_step_back() {
  if (controls_) go_to_index(std::max(controls_->track_position() - 100, selection_start_));
}

void tlog_roviks::on_to_start() { go_to_index(selection_start_); }
void tlog_roviks::on_to_end() { go_to_index(selection_end_); }

void tlog_roviks::on_track_bar_change() {
  show_position_time();
  // play_step sets stepping_ around its own moves. Without this return each step would restart the
  // clock and the pace would be lost.
  if (stepping_) return;
  reset_play_clock();
  request_redraw(true);
}

// ---- Playing -----------------------------------------------------------------------

void tlog_roviks::play_step(player_controls* timer_owner) {
  if (!controls_ || timer_owner != controls_) return;
  // Statistics are refreshed while paused too, but not within the first second of the object's
  // life.
  if (mono_now() - created_ > 1.0) refresh_statistics(false);
  if (!playing_ || positioning_) return;
  kernel_state& k = kernel();
  const int32_t n = timeline_.count();
  int32_t i = controls_->track_position();
  if (i >= controls_->track_max() || i >= n || i >= selection_end_) {
    play_ended();
    return;
  }
  i = clamp_position();
  const int32_t decimation = controls_->dots_decimation();
  const tlog_item first = timeline_[i];
  const int64_t t0 = first.time;
  // Draws the sample the bar was left on by the previous tick, whose wait has now passed.
  draw_sample(first, true, decimation, true);
  int64_t wait = 0, lead = 0;
  // Reads i anew on each call, as the loop below moves it.
  auto at_end = [&] { return i >= n || i >= selection_end_; };
  for (;;) {
    ++i;
    stepping_ = true;
    controls_->set_track_position(i);
    stepping_ = false;
    // Pairs the log time of this first step with the clock started by reset_play_clock.
    if (k.first_played == -1) k.first_played = t0;
    if (i >= n) {
      play_ended();
      return;
    }
    const int64_t d = timeline_[i].time - t0;
    if (d < 0) return;  // times going backwards: the next tick starts again from here
    // Samples with the same time as the first are drawn in this tick without a look at the clock.
    if (d > 0) {
      const int64_t real = std::llround((mono_now() - k.clock_start) * 1000.0);
      // How far the replay is ahead of real time, in ms. With 5000 ms of log played in 5030 ms,
      // lead is -30: a sample 100 ms on waits 70 ms, and one 20 ms on is overdue and drawn now.
      lead = (t0 - k.first_played) - real;
      wait = k.catch_up ? d : d + lead;
      // The bar already stands on this sample; it is drawn when the next tick begins.
      if (wait > 0) break;
      if (!log_player_active()) break;
      // Playback may have been stopped or the bar taken over since the tick began.
      if (!playing_ || positioning_) return;
    }
    draw_sample(timeline_[i], true, decimation, true);
    if (at_end()) {
      play_ended();
      return;
    }
  }
  if (at_end()) {
    play_ended();
    return;
  }
  // More than a second ahead of the clock: one pause of a second, after which the waits no longer
  // depend on lead.
  if (lead > 1000 && !k.catch_up) {
    controls_->set_play_interval(1000);
    k.catch_up = true;
  } else {
    // wait can be zero or less when the loop ended because no player was active, hence the lower
    // limit of 1 ms.
    controls_->set_play_interval(int32_t(std::clamp<int64_t>(wait, 1, INT32_MAX)));
  }
}

void tlog_roviks::draw_sample(const tlog_item& s, bool show_counter, int32_t decimation, bool time_notice) {
  if (!identify_device_from_log(s.address, 31)) return;
  uint32_t flags = 0;
  bool draw = sample_filter(s, flags);
  // Thins out generated samples only, counted per address: with a decimation of 5, the 5th, 10th
  // and 15th are drawn. Samples the filter rejects are not counted.
  if (draw && s.generated) {
    const int32_t c = ++decimation_counter_[s.address];
    if (decimation > 1 && c % decimation != 0) draw = false;
  }
  playback_map& map = *playback_links().map;
  // A measured sample with bit 0 or bit 31 set is still passed to the map, but marked.
  const bool unusable = !s.generated && (s.flags & 0x80000001u) != 0;
  const bool shown = draw && map.view_exists();
  // True for played samples and false from redraw_track, so the counters measure playback alone.
  if (time_notice) {
    ++play_stepped_;
    if (shown) ++play_drawn_;
  }
  if (shown) {
    map.show_sample({.address = s.address,
                     .sub_key = s.sub_key,
                     .time = s.time,
                     .x = float(s.x),
                     .y = float(s.y),
                     .z = float(s.z),
                     .display_flags = flags,
                     .unusable = unusable,
                     .generated = s.generated});
    map.mark_repaint();
    if (time_notice && !(flags & 0x100) && !unusable)
      map.show_notice(date_time_ms_text(unix_ms_to_datetime(s.time)), 5, kColourGreen);
  }
  // Shown even when the filter kept the sample off the map.
  if (show_counter && !s.generated && controls_) controls_->show_counter(int64_t(s.sequence));
}

void tlog_roviks::redraw_track() {
  if (!controls_) return;
  const int32_t n = timeline_.count();
  const int32_t decimation = controls_->dots_decimation();
  playback_map& map = *playback_links().map;
  // Fading is switched off first, so a setting from an earlier pass does not last when saturation
  // is 100.
  map.set_fade(false, 100);
  const int32_t saturation = controls_->saturation_per_pass();
  if (saturation < 100) map.set_fade(true, saturation);
  for (int32_t i = std::max(selection_start_, 0); i <= selection_end_ && i < n; ++i) {
    // Relies on the time order: everything after the first later sample is later as well.
    if (timeline_[i].time > current_time_ms_) break;
    // The counter is refreshed on every hundredth sample and near the end: with 1000 samples at 0,
    // 100 and so on up to 900, then at each one from 901.
    draw_sample(timeline_[i], i % 100 == 0 || n - i < 100, decimation, false);
  }
}

// ---- Statistics ----------------------------------------------------------------------

void tlog_roviks::set_statistics_mode(int32_t mode) {
  statistics_mode_ = mode;
  refresh_statistics(false);
}

void tlog_roviks::refresh_statistics(bool force) {
  if (statistics_mode_ == 0 || !controls_) return;
  // Brings the range and the current time up to date without moving the bar.
  show_range(false);
  const int32_t n = timeline_.count();
  if (n == 0) return;
  const int32_t from = std::clamp(selection_start_, 0, n - 1);
  // Mode 1 counts up to the bar's position, other modes up to the selection's end.
  const int32_t to = std::clamp(statistics_mode_ == 1 ? controls_->track_position() : selection_end_, 0, n - 1);
  const double start = timeline_.time_at(from), end = timeline_.time_at(to);
  if (!force && start == last_stats_from_ && end == last_stats_to_) return;
  last_stats_from_ = start;
  last_stats_to_ = end;
  // Comes before the next check, so the times are shown even for a range too short for statistics.
  set_time_range(start, end);
  if (from >= to) return;
  fill_device_filter();
  if (device_filter_[0] < 0) return;
  trobots_list* list = robots_list();
  std::bitset<256> in_filter;
  for (size_t f = 0; f < 256 && device_filter_[f] >= 0; ++f) {
    const int32_t a = device_filter_[f] & 255;
    // One filtered device without a record ends the refresh before statistics_begin. Past this
    // loop list is not null, because the filter has at least one entry.
    if (!list || !list->device_record(a)) return;
    statistics_[size_t(a)].reset(start);
    in_filter.set(size_t(a));
  }
  statistics_begin();
  // Every sample of a filtered device counts: the timeline holds the log's own samples.
  for (int32_t k = from; k < to; ++k) {
    const tlog_item& s = timeline_[k];
    if (!in_filter.test(s.address)) continue;
    const trobot_vodudoduz_parameters* d = list->device(s.address);
    // For a device that is not found 0xFF goes in, which feed books under no state.
    statistics_[s.address].feed(timeline_.time_at(k), d ? d->robot_state : 0xFF);
  }
  for (size_t f = 0; f < 256 && device_filter_[f] >= 0; ++f)
    show_device_statistics(device_filter_[f], statistics_[size_t(device_filter_[f] & 255)]);
}

}  // namespace vz
