/*
 * Scores one parameter vector at a time over a folder of CSV logs and keeps the cheapest one. step
 * is the state machine that starts and polls passes through its host. Within a pass, begin_pass
 * comes first to list the files, each process_next_file call takes one of them, and finish_pass
 * turns the summed cost into a mean and compares it with the best so far. The sum, the count and
 * the place in the list are members, which carry a pass from one call to the next.
 */
#include "live/playback/multi_search.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "base/util/mono_clock.h"
#include "base/util/text_format.h"
#include "live/playback/log_player.h"

namespace vz {

namespace {

constexpr double kStatusHoldSeconds = 1.0;
constexpr int32_t kModelBlend = 0;  // the blend of the four models, drawn on the map

bool is_csv(const std::filesystem::path& p) { return lower_ascii(p.extension().string()) == ".csv"; }

}  // namespace

// Makes at most one transition per call, so a pass started here is first polled on the next call.
// A finished pass leads straight into the next one unless the host has nothing to do.
void tmulti_searcher::step(multi_search_host& host) {
  switch (search_state) {
    case kSearchIdle:
      if (!host.search_idle()) {
        host.start_pass();
        search_state = kPassRunning;
      }
      break;
    case kPassRunning:
      if (host.poll_pass()) search_state = kPassFinished;
      break;
    case kPassFinished:
      if (host.search_idle()) {
        search_state = kSearchIdle;
      } else {
        host.start_pass();
        search_state = kPassRunning;
      }
      break;
    default: break;
  }
}

tmulti_searcher_extrapolation::tmulti_searcher_extrapolation() { reset_best(); }

// The folder's CSV files are listed when the pass begins, in name order; a file that is
// gone by its turn is skipped.
void tmulti_searcher_extrapolation::begin_pass() {
  if (search_folder.empty() || search_folder.back() != '/') search_folder += '/';
  pass_total = 0;
  pass_count = 0;
  files_.clear();
  next_file_ = 0;
  // With the error code no exception is thrown: a folder that cannot be read leaves the list empty
  // and the pass is over at once.
  std::error_code ec;
  for (std::filesystem::directory_iterator it(search_folder, ec), end; !ec && it != end; it.increment(ec))
    if (is_csv(it->path())) files_.push_back(it->path().filename().string());
  std::sort(files_.begin(), files_.end());
  find_result_ = files_.empty() ? 1 : 0;
}

// The last file still returns false and only the call after it returns true: two files give false,
// false, true.
bool tmulti_searcher_extrapolation::process_next_file() {
  if (file_busy_) return false;
  if (find_result_ != 0) return true;
  file_busy_ = true;
  current_file_ = search_folder + files_[next_file_];
  std::error_code ec;
  // The listing went by extension alone, so a directory named like a CSV file is turned away here.
  if (std::filesystem::is_regular_file(current_file_, ec)) evaluate_file();
  ++next_file_;
  find_result_ = next_file_ < files_.size() ? 0 : 1;
  file_busy_ = false;
  return false;
}

// A log without usable reference samples has no cost: it is left out of the pass rather
// than turning the pass mean into a number that can never compare.
void tmulti_searcher_extrapolation::evaluate_file() {
  tlog_roviks* log = current_log_player();
  if (!log) return;
  if (!log->load_log_for_search(current_file_, kLoadSilent)) return;
  const std::vector<double> params(parameter_vector.begin(), parameter_vector.end());
  const bool correction = parameter_vector[kParamErrorCorrection] != 0;
  // The four single models are computed before the evaluation, which gets the weights A to D.
  for (int32_t model = 1; model <= 4; ++model) log->extrapolate_track(model, correction, false, params);
  const float cost =
      log->evaluate_extrapolation(float(parameter_vector[kParamA]), float(parameter_vector[kParamB]),
                                  float(parameter_vector[kParamC]), float(parameter_vector[kParamD]));
  if (!std::isfinite(cost)) return;
  pass_total += cost;
  ++pass_count;
}

void tmulti_searcher_extrapolation::show_track() {
  if (tlog_roviks* log = current_log_player())
    log->extrapolate_track(kModelBlend, parameter_vector[kParamErrorCorrection] != 0, true,
                           std::vector<double>(parameter_vector.begin(), parameter_vector.end()));
}

void tmulti_searcher_extrapolation::finish_pass(bool user_pass) {
  if (pass_count == 0) return;
  // Replaces the sum by the mean in place, so this must run once per pass.
  pass_total = pass_total / float(pass_count);
  // A tie keeps the earlier vector.
  if (pass_total < best_.cost) {
    best_.cost = pass_total;
    best_.a = float(parameter_vector[kParamA]);
    best_.b = float(parameter_vector[kParamB]);
    best_.c = float(parameter_vector[kParamC]);
    best_.d = float(parameter_vector[kParamD]);
    best_.kerr = float(parameter_vector[kParamKerr]);
    best_.time_shift = float(parameter_vector[kParamTimeShift]);
    for (size_t i = 0; i < 4; ++i) best_.n[i] = int32_t(std::nearbyint(parameter_vector[kParamN1 + i]));
    show_track();
  }
  // The error correction entry has no place in best_ and stays as the pass had it.
  if (!user_pass) {
    parameter_vector[kParamA] = best_.a;
    parameter_vector[kParamB] = best_.b;
    parameter_vector[kParamC] = best_.c;
    parameter_vector[kParamD] = best_.d;
    parameter_vector[kParamKerr] = best_.kerr;
    parameter_vector[kParamTimeShift] = best_.time_shift;
    for (size_t i = 0; i < 4; ++i) parameter_vector[kParamN1 + i] = best_.n[i];
  }
  show_track();
}

// The default cost of 1e9 lets the first pass with a lower mean become the best.
void tmulti_searcher_extrapolation::reset_best() { best_ = extrapolation_best{}; }

std::string tmulti_searcher_extrapolation::status_text() {
  const double now = mono_now();
  if (search_state == kPassRunning && find_result_ == 0) {
    status_ = "Processing: " + current_file_;
    status_until_ = now + kStatusHoldSeconds;
    return status_;
  }
  // The last file name stays readable for the hold time after the final call that saw a file at
  // hand.
  if (now > status_until_) status_.clear();
  return status_;
}

}  // namespace vz
