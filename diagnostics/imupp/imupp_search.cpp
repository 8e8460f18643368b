/*
 * Searches, by random trials, for the start state that makes each beacon's dead-reckoned track fit
 * its ultrasound fixes best. The button splits a recording into channels, and a pacing thread then
 * drives a step that gives every active channel one trial per sweep. Stage 1 varies the start
 * angles; stage 2 goes through the restart fixes in turn, varying angles, velocity or both. A
 * trial is written into the channel, run_pass leaves a cost and a track there, and keep_if_better
 * decides whether it becomes the new best. The timer tick ends stage 1, joins stopped threads and
 * reports progress; the channel's state field decides what each of these calls does.
 */
#include "diagnostics/imupp/imupp_search.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "base/util/random.h"
#include "diagnostics/imupp/imupp_preprocess.h"

namespace vz {

namespace {

// Stage 1 draws fresh angles over the full circle in tenths of a degree.
constexpr int32_t kAngleSteps = 3600;
// The spread of stage 1's local search around the best angles, degrees.
constexpr double kStartLocalSigma = 3.0;

tvector_3d angles_of(const timu_trial& t) { return {t.angles[0], t.angles[1], t.angles[2]}; }
// Trials hold single precision, so angles that went through here and back through angles_of can
// differ slightly from the drawn doubles.
std::array<float, 3> float_angles(const tvector_3d& v) { return {float(v.x), float(v.y), float(v.z)}; }
tvector_3d gauss_of(const tvector_3d& mean, double sd) {
  // Braces evaluate left to right, which fixes the order of the draws as x, y, z.
  return {imu_gauss(mean.x, sd), imu_gauss(mean.y, sd), imu_gauss(mean.z, sd)};
}
// Pascal's rounding: halves to even.
int32_t round_half_even(double v) { return int32_t(std::nearbyint(v)); }

}  // namespace

int32_t imu_uniform(int32_t n) { return random_below(n); }

// Returns one deviate per call; the second one the method yields is dropped, so no state is kept
// between calls.
double imu_gauss(double mean, double sd) {
  // The polar method on two uniform deviates in (-1, 1).
  constexpr int32_t kSteps = 1 << 30;
  // The half step keeps the value off -1, 0 and 1: the draw 0 gives -1 + 2^-30 and the largest
  // gives 1 - 2^-30.
  auto uniform = [] { return 2.0 * (double(random_below(kSteps)) + 0.5) / double(kSteps) - 1.0; };
  double u = 0, v = 0, s = 0;
  do {
    u = uniform();
    v = uniform();
    s = u * u + v * v;
  } while (s >= 1.0 || s == 0.0);
  // The loop has left s strictly between 0 and 1, so the logarithm is negative, the root is real
  // and the division is defined.
  return mean + sd * u * std::sqrt(-2.0 * std::log(s) / s);
}

imupp_search::imupp_search(imupp_window_link& window, imupp_track_display& display, imupp_gui_thread& gui,
                           seconds_clock clock)
    : window_(window), display_(display), gui_(gui), clock_(std::move(clock)) {}

// The thread's step captures this object, so threads are dealt with before the members go. Retired
// ones were told to terminate when they were put aside and only need joining.
imupp_search::~imupp_search() {
  if (thread_) thread_->terminate();
  for (auto& t : retired_) t->join();
  thread_.reset();
}

// Counts unticked beacons too, unlike the progress figures, which go through counted().
bool imupp_search::busy() const {
  return std::any_of(channels.begin(), channels.end(), [](const auto& c) { return c->state != kImuStateIdle; });
}

// Called for every channel that enters a stage; only the first call creates the thread. Both
// timers restart here, so the first refresh and autosave come a full interval after the start.
void imupp_search::ensure_thread() {
  if (thread_) return;
  last_refresh_ = last_autosave_ = now();
  // The thread paces itself on the monotonic clock: the search's own clock is read on the
  // GUI thread only.
  thread_ = std::make_unique<timu_process_thread>(gui_, [this] { post_processing_step(); });
}

void imupp_search::stop_thread_when_idle() {
  if (busy() || !thread_) return;
  // Possibly inside the thread's own step: terminate only, join later.
  thread_->terminate();
  // Leaves thread_ null, so a later ensure_thread makes a new one while this one waits for the
  // next tick's join.
  retired_.push_back(std::move(thread_));
}

// A beacon that is merely absent from the list still counts; only an explicit untick excludes it.
bool imupp_search::counted(const timu_post_processing_channel& channel) {
  return window_.listing(channel.address) != beacon_listing::unticked;
}

void imupp_search::redraw_final_tracks() {
  for (const auto& c : channels) display_.draw_final_track(*c);
}

// Channels come in the order in which their addresses first appear in the recording, and each gets
// its own samples only. Any earlier channels and their results are dropped.
void imupp_search::prepare_channels(const std::vector<timu_log_item>& recording) {
  channels.clear();
  std::vector<int32_t> order;
  for (const timu_log_item& s : recording)
    if (std::find(order.begin(), order.end(), s.address) == order.end()) order.push_back(s.address);
  for (const int32_t address : order) {
    auto c = std::make_unique<timu_post_processing_channel>(address, window_, display_);
    for (const timu_log_item& s : recording)
      if (s.address == address) c->samples.push_back(s);
    // The order matters: the static windows at the end must see the trimmed tail, and the
    // smoothing averages fixes on samples already marked static.
    trim_samples(*c);
    detect_static_intervals(*c);
    smooth_fixes(*c, imu_fix_source::primary);
    channels.push_back(std::move(c));
  }
}

bool imupp_search::keep_if_better(timu_post_processing_channel& c, double cost, timu_trial& best,
                                  const timu_trial& trial, int32_t local_search) {
  // A cost of exactly zero is never taken as a result, and neither is NaN, since the comparison
  // fails. An equal cost is no improvement either, so it does not refill the local search.
  const bool better = cost < c.best_cost && cost != 0;
  if (better) {
    c.best_cost = cost;
    // Saved before best is overwritten: stage 1 takes its next step from the difference of the
    // two.
    c.previous_best_trial = best;
    best = trial;
    c.local_search_left = local_search;
    c.best_track = c.track;
  }
  c.improved = better ? 1 : 0;
  display_.draw_best_track(c);
  ++c.iterations;
  redraw_needed = true;
  return better;
}

// ---- Stage 1: the start angles ----

void imupp_search::start_search(timu_post_processing_channel& c) {
  c.state = kImuStateStartSearch;
  c.start_iterations = 0;
  // The search opens with local draws around the present start angles. With improved at zero the
  // first trial is a Gaussian draw, not a step from a stale previous best.
  c.local_search_left = window_.settings().start_best_search;
  c.best_cost = kImuInitialBestCost;
  c.iterations = 0;
  c.search_started = now();
  c.best_track.clear();
  c.best_start_trial.angles = c.start_angles;
  c.improved = 0;
  ensure_thread();
}

void imupp_search::start_search_step(timu_post_processing_channel& c) {
  const imupp_settings& set = window_.settings();
  std::array<float, 3> trial{};
  // Two kinds of trial: local ones while the budget lasts, then fresh angles over the full circle.
  // Any improvement refills the budget, so a lucky fresh draw is explored locally next.
  if (c.local_search_left > 0) {
    for (size_t k = 0; k < 3; ++k) {
      // With a previous best of 10 and a best of 12 the next trial is 14. If that improves, 16
      // follows; if not, the draws scatter around 12.
      const float best = c.best_start_trial.angles[k];
      // One more step along the last improvement, else a draw around the best.
      trial[k] = c.improved ? best + (best - c.previous_best_trial.angles[k])
                            : float(imu_gauss(best, kStartLocalSigma));
    }
    --c.local_search_left;
  } else {
    // Draws 0 to 3599 become -180.0 to 179.9 degrees; 2700, for example, gives 90.0.
    for (float& a : trial) a = float(imu_uniform(kAngleSteps) - kAngleSteps / 2) / 10.0f;
  }
  c.start_angles = trial;
  run_pass(c);
  // Copied from the best so that the velocity, which this stage does not vary, is carried along.
  timu_trial candidate = c.best_start_trial;
  candidate.angles = trial;
  keep_if_better(c, c.start_cost, c.best_start_trial, candidate, set.start_best_search);
  if (c.state != kImuStateStartSearch) return;
  ++c.start_iterations;
  // Only raises a flag; the timer tick makes the change to stage 2. Until then the channel stays
  // in stage 1 and may take further steps.
  if (set.auto_continue && c.start_iterations > set.start_max_search && c.local_search_left == 0) {
    c.start_search_done = 1;
    window_.stage_timings().stop(timu_timing_stage::start_angles);
  }
}

void imupp_search::end_start_search(timu_post_processing_channel& c) {
  // Idle must be set first: next_restart_fix takes an idle channel as one entering stage 2 and
  // starts it at point 0. If no other channel is active the thread is retired here, and entering
  // stage 2 creates another.
  c.state = kImuStateIdle;
  c.start_iterations = 0;
  c.local_search_left = 0;
  stop_thread_when_idle();
  c.start_angles = c.best_start_trial.angles;
  smooth_and_run_pass(c);
  build_final_track(c);
  c.point_ranges.clear();
  next_restart_fix(c);
}

// ---- Stage 2: the restart fixes ----

void imupp_search::segment_search_step(timu_post_processing_channel& c) {
  // A finished fix waits here until the pacing step moves the channel on.
  if (c.segment_done) return;
  const imupp_settings& set = window_.settings();
  const branch_mode mode = set.branches_mode;
  // Without a point at this index, as when the channel has no points, the pass still runs, on the
  // best trial unchanged.
  const bool held = c.current_point >= 0 && c.current_point < int32_t(c.points.size());
  timu_trial trial = c.best_segment_trial;
  if (held) {
    timu_start_branch_item& p = c.points[size_t(c.current_point)];
    p.static_average_done = 0;
    if (mode == branch_mode::angles) {
      p.trial_start_angles = gauss_of(p.recorded_start_angles, set.ang_sigma);
      trial.angles = float_angles(p.trial_start_angles);
    } else if (mode == branch_mode::velocity) {
      p.trial_velocity = gauss_of(p.recorded_velocity, set.v_sigma);
      trial.velocity = p.trial_velocity;
    } else {
      // The base is chosen in rising priority: the recorded values, the best end state of the fix
      // before, and, while the local budget lasts, the best trial of this search.
      tvector_3d base_angles = p.recorded_start_angles, base_velocity = p.recorded_velocity;
      if (c.current_point > 0 && c.points[size_t(c.current_point - 1)].fix_number < p.fix_number) {
        // Where the fix before left off, when it lies earlier in the recording.
        base_angles = c.points[size_t(c.current_point - 1)].best_end_angles;
        base_velocity = c.points[size_t(c.current_point - 1)].best_end_velocity;
      }
      if (c.local_search_left > 0) {
        base_angles = angles_of(c.best_segment_trial);
        base_velocity = c.best_segment_trial.velocity;
        --c.local_search_left;
      }
      const tvector_3d angles = gauss_of(base_angles, set.ang_sigma);
      const tvector_3d velocity = gauss_of(base_velocity, set.v_sigma);
      trial.angles = float_angles(angles);
      trial.velocity = velocity;
      // Read back from the trial so that the pass works on the same single-precision angles that
      // are kept as the best.
      p.trial_start_angles = angles_of(trial);
      p.trial_velocity = velocity;
      // Seeded before the pass, in radians, so that no end state of an earlier trial is left in
      // the point.
      p.end_angles = vector_3d_scale(p.trial_start_angles, kImuDegToRad);
      p.end_velocity = velocity;
      // The first trial of a fix supplies an end state even if no candidate is ever accepted; the
      // next fix may start from it.
      if (c.iterations == 0) {
        p.best_end_angles = p.trial_start_angles;
        p.best_end_velocity = velocity;
      }
    }
  }
  run_pass(c);
  // keep_if_better comes first in the condition because it also counts the iteration and draws the
  // track, which must happen with or without a held point.
  if (keep_if_better(c, c.segment_cost, c.best_segment_trial, trial, set.best_search) && held) {
    timu_start_branch_item& p = c.points[size_t(c.current_point)];
    p.best_interval_points = p.current_interval_points;
    p.best_cost = c.segment_cost;
    // Back to degrees, the unit in which the search of the next fix reads it as a base.
    p.best_end_angles = vector_3d_scale(p.end_angles, kImuRadToDeg);
    p.best_end_velocity = p.end_velocity;
  }
  if (c.state != kImuStateRestartSearch) return;
  // With max_search at 50 the 51st trial is the first that can end the fix, and only once the
  // local budget is used up; a segment gap ends it at once.
  ++c.segment_iterations;
  if (set.auto_continue &&
      ((c.segment_iterations > set.max_search && c.local_search_left == 0) || c.segment_gap))
    c.segment_done = 1;
}

void imupp_search::next_restart_fix(timu_post_processing_channel& c) {
  // Coming from stage 1 no fix has been searched yet, so -1 keeps a leftover trial from being
  // written to a point.
  advance_restart_fix(c, c.state == kImuStateRestartSearch ? c.current_point : -1);
}

void imupp_search::advance_restart_fix(timu_post_processing_channel& c, int32_t searched) {
  const imu_stage_timing_switch& timing = window_.stage_timings();
  // The best trial belongs to the fix whose search ran, and only when a candidate was taken.
  const bool found = searched >= 0 && c.best_cost < kImuInitialBestCost;
  c.segment_iterations = 0;
  c.local_search_left = 0;
  c.segment_done = 0;
  c.improved = 0;
  if (c.state == kImuStateIdle) {
    c.state = kImuStateRestartSearch;
    c.current_point = 0;
    timing.start(timu_timing_stage::branches);
  } else {
    ++c.current_point;
    if (c.current_point >= c.points_count) {
      timing.stop(timu_timing_stage::branches);
      // Idle before the call below, since busy() would otherwise count this channel and keep the
      // thread.
      c.state = kImuStateIdle;
      stop_thread_when_idle();
      c.final_start_angles = {c.start_angles[0], c.start_angles[1], c.start_angles[2]};
    }
  }
  if (found && c.current_point - 1 == searched && c.current_point <= int32_t(c.points.size())) {
    timu_start_branch_item& done = c.points[size_t(c.current_point - 1)];
    const branch_mode mode = window_.settings().branches_mode;
    if (mode != branch_mode::velocity) done.trial_start_angles = angles_of(c.best_segment_trial);
    if (mode != branch_mode::angles) done.trial_velocity = c.best_segment_trial.velocity;
  }
  if (c.state == kImuStateRestartSearch) {
    // Each fix is judged afresh; costs of different segments are not compared. A zero iteration
    // count also marks its first trial.
    c.best_cost = kImuInitialBestCost;
    c.iterations = 0;
    c.best_track.clear();
    ensure_thread();
    return;
  }
  // Reached only after the last fix. The replay flag stays set, and the smoothing and both tracks
  // are redone with the trials now stored in the points.
  timing.start(timu_timing_stage::really_final_track);
  c.replay = 1;
  smooth_and_run_pass(c);
  build_final_track(c);
  timing.stop(timu_timing_stage::really_final_track);
}

void imupp_search::end_restart_search(timu_post_processing_channel& c) {
  // Makes the call harmless for idle channels, which the stop button's sweeps also reach.
  if (c.state != kImuStateRestartSearch) return;
  // The fixes after the one under search keep their own values.
  const int32_t searched = c.current_point;
  // The increment in advance_restart_fix then passes the end, so the search finishes instead of
  // going to the next fix.
  c.current_point = c.points_count;
  advance_restart_fix(c, searched);
}

// ---- The final track ----

void imupp_search::build_final_track(timu_post_processing_channel& c) {
  // Also run as a periodic refresh in mid-search, so state and replay are put back afterwards. In
  // stage 1 the best angles replace those of the last trial, which the next step overwrites
  // anyway.
  if (c.state == kImuStateStartSearch) c.start_angles = c.best_start_trial.angles;
  const uint8_t replay = c.replay;
  if (c.state == kImuStateRestartSearch) c.replay = 1;
  const int32_t state = c.state;
  c.state = kImuStateIdle;
  run_pass(c);
  c.state = kImuStateFinal;
  final_track_pass(c);
  c.state = state;
  c.replay = replay;
}

void imupp_search::final_track_pass(timu_post_processing_channel& c) {
  const imu_stage_timing_switch& timing = window_.stage_timings();
  timing.start(timu_timing_stage::final_track);
  // Cleared so that entry k again belongs to point k. The caller has set the final state, under
  // which the pass below runs.
  c.final_values.clear();
  for (timu_start_branch_item& p : c.points) {
    c.final_values.push_back({p.trial_start_angles, p.trial_velocity, p.position_at_fix_copy});
    p.final_angles = p.trial_start_angles;
    p.final_velocity = p.trial_velocity;
    p.final_position = p.position_at_fix_copy;
  }
  run_pass(c);
  c.final_track = c.track;
  display_.draw_final_track(c);
  timing.stop(timu_timing_stage::final_track);
}

// ---- The window's button, tick and the pacing step ----

void imupp_search::search_stop_button_click(const std::vector<timu_log_item>& recording) {
  search_finished_shown_ = false;
  if (!busy()) {
    imu_stage_timing_switch& timing = window_.stage_timings();
    // Set up ahead of prepare_channels, whose smoothing already reports its time through this
    // switch.
    timing.enabled = window_.timing_window_visible();
    if (timing.enabled && timing.store) timing.store->reset();
    prepare_channels(recording);
    for (auto& c : channels) start_search(*c);
    timing.start(timu_timing_stage::start_angles);
    window_.run_state().pass_counter = 0;
    stop_request_ = false;
    return;
  }
  // Remembered until the status update sees the search end: it is passed to the log and suppresses
  // the finished notice.
  stop_request_ = true;
  // The first sweep moves stage-1 channels into stage 2; the second ends those too.
  for (int sweep = 0; sweep < 2; ++sweep)
    for (auto& c : channels) {
      if (c->state == kImuStateStartSearch)
        end_start_search(*c);
      else
        end_restart_search(*c);
    }
}

imupp_search_status imupp_search::timer_tick(bool recording, int32_t samples) {
  // Threads retired inside their own step could not be joined there; this happens a tick later,
  // before any channel below can retire another.
  for (auto& t : retired_) t->join();
  retired_.clear();
  for (auto& c : channels)
    if (c->start_search_done) {
      c->start_search_done = 0;
      end_start_search(*c);
    }
  return search_status_update(recording, samples);
}

imupp_search_status imupp_search::search_status_update(bool recording, int32_t samples) {
  imupp_search_status st;
  search_stage_ = 0;
  st.busy = busy();
  st.search_button_enabled = st.busy || (!recording && samples >= 1);
  st.search_button_caption = st.busy ? "STOP SEARCH" : "Search track";

  double stage1 = std::numeric_limits<double>::infinity();
  bool counted_busy = false, any_stage1 = false;
  for (const auto& c : channels) {
    if (!counted(*c)) continue;
    if (c->state != kImuStateIdle) counted_busy = true;
    if (c->state == kImuStateStartSearch) {
      any_stage1 = true;
      // The slowest counted beacon sets the figure: the smallest share of the allotted time is
      // shown.
      stage1 = std::min(stage1, (now() - c->search_started) / kImuStartSearchSeconds * 100.0);
    }
  }
  bool shown = false;
  if (any_stage1) {
    search_stage_ = 1;
    st.progress_text = "Stage 1/2";
    st.progress = round_half_even(stage1);
    shown = true;
  }
  if (!counted_busy) {
    // Only unticked beacons can still be active here; they are idled so that they do not keep the
    // search alive.
    for (auto& c : channels) c->state = kImuStateIdle;
    stop_thread_when_idle();
  } else if (!any_stage1) {
    double stage2 = std::numeric_limits<double>::infinity();
    bool any_stage2 = false;
    for (const auto& c : channels) {
      if (!counted(*c) || c->state != kImuStateRestartSearch) continue;
      any_stage2 = true;
      stage2 = std::min(stage2, c->points_count == 0 ? 100.0 : double(c->current_point) / c->points_count * 100.0);
    }
    if (any_stage2) {
      search_stage_ = 2;
      st.progress_text = "Stage 2/2";
      // Halves go to even: 1 of 8 fixes is 12.5 and shows 12, 3 of 8 is 37.5 and shows 38.
      st.progress = round_half_even(stage2);
      shown = true;
    }
  }
  if (!shown) {
    st.progress_text = "Not searching";
    st.progress = 0;
  }
  // Asked again because the branch above may have idled channels since the first answer.
  const bool now_busy = busy();
  st.record_button_enabled = !now_busy;
  // True on one tick per search, the first that finds it over, so the final log is saved once.
  if (was_busy_ && !now_busy) {
    window_.dots().clear_dots();
    redraw_final_tracks();
    window_.save_log_final(stop_request_);
    search_finished_shown_ = !stop_request_;
    stop_request_ = false;
  }
  was_busy_ = now_busy;
  st.busy = now_busy;
  st.stage = search_stage_;
  st.search_finished_shown = search_finished_shown_;
  st.pass_count = window_.run_state().pass_counter;
  return st;
}

void imupp_search::post_processing_step() {
  // Stage 2 packs several sweeps into one step, stage 1 makes just one. The stage is the one the
  // last status update found, so a change takes effect after the next tick.
  const int32_t sweeps = search_stage_ == 2 ? kImuRestartSweeps : 0;
  imupp_dot_sink& dots = window_.dots();
  imupp_run_state& run = window_.run_state();
  // The thread this step runs for; it stays alive among the retired ones until the next
  // timer tick, so it can be asked even after a channel stopped it.
  timu_process_thread* const self = thread_.get();
  for (int32_t i = 0; i <= sweeps; ++i) {
    if (self && self->terminated()) break;
    // Every beacon unticked stops the search; a list with no beacons in it leaves the
    // search to run (a loaded recording of beacons the network does not hold).
    const beacon_ticks ticks = window_.list_ticks();
    if (ticks.listed > 0 && ticks.ticked == 0 && busy()) {
      // The return below skips the release after the loop, so the dots are released here.
      dots.set_suspended(false);
      // The stop button needs no recording when a search runs.
      search_stop_button_click({});
      return;
    }
    // Only the last sweep's dots stay on the map.
    if (i == sweeps)
      dots.request_clear();
    else
      dots.set_suspended(true);
    for (size_t k = 0; k < channels.size(); ++k) {
      timu_post_processing_channel& c = *channels[k];
      // An unticked beacon is passed over with its state kept, so it can go on if ticked again
      // while others are still searching.
      if (window_.listing(c.address) == beacon_listing::unticked || c.state == kImuStateIdle) continue;
      if (c.state == kImuStateStartSearch && !run.busy) {
        start_search_step(c);
      } else if (c.state == kImuStateRestartSearch && !run.busy) {
        // Moving on at the start of a turn gives the next fix, if there is one, its first trial in
        // the same sweep.
        if (c.segment_done) {
          c.segment_done = 0;
          next_restart_fix(c);
        }
        segment_search_step(c);
      }
    }
  }
  // Needed after an early break too, which can leave the dots suspended.
  dots.set_suspended(false);
  const double t = now();
  if (t - last_refresh_ > 0.5 && !run.busy) {
    last_refresh_ = t;
    // Shows the best found so far about twice a second; build_final_track restores each channel's
    // state, so the search goes on undisturbed.
    for (auto& c : channels) build_final_track(*c);
    redraw_needed = true;
  }
  if (t - last_autosave_ > 3.0 && !run.busy) {
    last_autosave_ = t;
    window_.save_log_auto();
  }
  redraw_final_tracks();
}

}  // namespace vz
