/*
 * Searches for a device by making the modem try one radio setting after another, either the
 * profiles named in a list file or a fixed table of frequency offsets. Starting picks the mode
 * from device 0 and runs step 0; after each step's waiting time the caller ends the step, which
 * checks for the device and then moves on, begins a new pass or reports the end. The steps leave
 * their labels and progress in the view data for the window to show.
 */
#include "diagnostics/radiostat/rf_search.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>

#include "base/util/text_format.h"

namespace vz {

// ---- The radio profile list ----

namespace {

std::string trimmed(const std::string& s) {
  const auto first = s.find_first_not_of(" \t\r\n");
  if (first == std::string::npos) return {};
  // The early return matters: from here on a non-blank character exists, so both positions are
  // valid.
  return s.substr(first, s.find_last_not_of(" \t\r\n") - first + 1);
}

// Lists written on other systems separate folders with '\'.
std::string with_slashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Relative, and no step of it goes up: the name stays inside the profiles folder.
bool stays_inside(const std::string& relative) {
  // Expects slashes already converted, since a backslash is not a separator on every platform.
  // "a/../b" is refused although it would end up inside, while "a..b" passes because only a whole
  // ".." step counts.
  const std::filesystem::path p(relative);
  if (p.is_absolute() || p.has_root_name() || relative.find(':') != std::string::npos) return false;
  for (const auto& part : p)
    if (part == "..") return false;
  return true;
}

std::string line_problem(int number, const std::string& text, const std::string& why) {
  return "line " + std::to_string(number) + ": \"" + text + "\" " + why;
}

}  // namespace

// A bad line is reported with its number and skipped, so the other profiles can still be used.
// Blank lines are passed over silently but still counted, which keeps the numbers equal to those
// in an editor.
search_list read_search_list(const std::string& profiles_folder) {
  search_list list;
  // Binary mode can leave a carriage return at the end of each line; trimming removes it before
  // the name is used.
  std::ifstream in(profiles_folder + kSearchListFile, std::ios::binary);
  if (!in) return list;
  list.file_found = true;
  std::string raw;
  int number = 0;
  while (std::getline(in, raw)) {
    ++number;
    const std::string line = with_slashes(trimmed(raw));
    if (line.empty()) continue;
    if (line.size() > kSearchLineMax) {
      list.problems.push_back(line_problem(number, line.substr(0, 40) + "...", "is longer than 255 characters"));
      continue;
    }
    if (!stays_inside(line)) {
      list.problems.push_back(line_problem(number, line, "names a file outside the profiles folder"));
      continue;
    }
    const std::string path = profiles_folder + line;
    std::error_code ec;
    // The error code overload keeps a failing file system query from throwing; such a line counts
    // as naming no file.
    if (!std::filesystem::is_regular_file(path, ec)) {
      list.problems.push_back(line_problem(number, line, "names no file in the profiles folder"));
      continue;
    }
    list.paths.push_back(path);
  }
  return list;
}

// ---- The frequency offsets ----

const std::array<rf_scan_offset, kRfScanSteps> rf_scan_offset_table = {{
    {0, 1},
    {-0.175, 0}, {-0.175, 1}, {-0.17, 0}, {-0.17, 1}, {-0.18, 0}, {-0.18, 1},
    {-0.5, 0}, {-0.5, 1}, {0.5, 0}, {0.5, 1},
    {0, 1},
    {-0.25, 0}, {-0.25, 1}, {0.25, 0}, {0.25, 1}, {-0.375, 0}, {-0.375, 1},
    {-0.125, 0}, {-0.125, 1}, {0.125, 0}, {0.125, 1}, {0.375, 0}, {0.375, 1},
    // Eighths from the top down, then sixteenths from the bottom up, between the others.
    {0.4375, 0}, {0.3125, 0}, {0.1875, 0}, {0.0625, 0}, {-0.0625, 0}, {-0.1875, 0}, {-0.3125, 0}, {-0.4375, 0},
    {-0.46875, 0}, {-0.40625, 0}, {-0.34375, 0}, {-0.28125, 0}, {-0.21875, 0}, {-0.15625, 0}, {-0.09375, 0},
    {-0.03125, 0}, {0.03125, 0}, {0.09375, 0}, {0.15625, 0}, {0.21875, 0}, {0.28125, 0}, {0.34375, 0},
    {0.40625, 0}, {0.46875, 0},
}};

namespace {
const rf_scan_offset& table_entry(int index) {
  // An index outside the table gives its first or last entry instead of reading past the array.
  return rf_scan_offset_table[size_t(std::clamp(index, 0, kRfScanSteps - 1))];
}
}  // namespace

int32_t rf_scan_offset_steps(int index) {
  // The fraction is scaled to 256ths, rounded and held within -127 .. 127: -0.175 * 256 = -44.8
  // gives -45, and 0.5 gives 128, which is cut to 127.
  return int32_t(std::clamp(std::lround(table_entry(index).fraction * 256.0), -127L, 127L));
}

uint8_t rf_scan_flag(int index) { return table_entry(index).flag; }

std::string rf_scan_offset_khz_text(int32_t offset) {
  constexpr double kKhzPerStep = 1.5869141;  // 26000 kHz / 16384
  // The sign is turned round for display: an offset of -45 is shown as about +71.411 kHz.
  return float_to_text(-offset * kKhzPerStep, 3, false);
}

// ---- Timing ----

uint32_t step_duration_ms(bool list_exists, const search_modem& d0) {
  // The short dwell needs all of these at once; a missing list or device, or firmware exactly at
  // the limit version, falls back to the long one.
  const bool fast = list_exists && d0.exists && d0.type_code == kModemHw32 && d0.is_modem &&
                    d0.firmware_version > kFastDwellAfterVersion;
  return fast ? kDwellFastMs : kDwellMs;
}

std::string hms_text(double seconds) {
  // Negative times count as zero and fractions are cut off: 3725.9 seconds are 1 hour, 2 minutes
  // and 5 seconds.
  const int64_t s = seconds > 0 ? int64_t(seconds) : 0;
  return int_to_str_pad2(int(s / 3600)) + ":" + int_to_str_pad2(int(s / 60 % 60)) + ":" + int_to_str_pad2(int(s % 60));
}

// ---- The search ----

int rf_search::load_search_list() {
  search_list list = read_search_list(net_.profiles_folder());
  paths_ = std::move(list.paths);
  view_.list_problems = std::move(list.problems);
  // The progress bar counts from 0, so its maximum is one less than the number of profiles; an
  // empty list gives -1.
  view_.progress_max = int(paths_.size()) - 1;
  return int(paths_.size());
}

void rf_search::apply_scan_profile(int index, int32_t searched_address) {
  // The address is stored before the index is checked, so it changes even when no profile is sent.
  address_ = searched_address;
  if (index < 0 || index >= int(paths_.size())) return;
  view_.profile_name_label = "Search: " + net_.apply_scan_profile(paths_[size_t(index)]);
}

// In profile mode this reads the list file again at each call, so edits made during a search take
// effect and the count can change between steps.
int rf_search::step_count() {
  if (mode_ == search_mode::frequency_offsets) {
    view_.progress_max = kRfScanSteps - 1;
    step_count_ = kRfScanSteps;
  } else {
    step_count_ = load_search_list();
  }
  return step_count_;
}

void rf_search::start(int32_t searched_address, double now) {
  address_ = searched_address;
  const search_modem d0 = net_.device0();
  // The mode has to be settled before the first step, because both the step count and the kind of
  // step depend on it.
  mode_ = d0.exists && d0.type_code == kModemHw27 ? search_mode::frequency_offsets : search_mode::profile_list;
  view_.infinite_visible = mode_ == search_mode::profile_list;
  view_.cancel_text = "Cancel";
  view_.scan_freq_label.clear();
  view_.caption = "Searching device: n" + std::to_string(searched_address);
  start_ = now;
  step_count_ = 0;
  passes_ = 0;
  search_step(0);
}

void rf_search::search_step(int index) {
  if (mode_ == search_mode::frequency_offsets) offset_step(index);
  else profile_step(index);
}

void rf_search::profile_step(int index) {
  // Stored before the checks, so that the end of the step continues from this index even when
  // nothing was sent.
  index_ = index;
  const int n = step_count();
  if (index >= n || !net_.list_exists()) return;
  view_.progress = index;
  view_.scan_freq_label = "Scanning profile " + std::to_string(index + 1) + " of " + std::to_string(n) + " ...";
  apply_scan_profile(index, address_);
}

void rf_search::offset_step(int index) {
  index_ = index;
  step_count();
  if (index >= kRfScanSteps || !net_.list_exists()) return;
  view_.progress = index;
  const int32_t offset = rf_scan_offset_steps(index);
  view_.scan_freq_label = rf_scan_offset_khz_text(offset);
  net_.send_rf_scan(uint8_t(address_ & 0xFF), offset, rf_scan_flag(index), dwell_ms());
}

step_end_result rf_search::step_end(bool infinite_checked) {
  // The device is looked for before anything else, so a hit on the last step still counts as
  // found.
  if (net_.device_found(address_)) {
    view_.scan_freq_label = "Beacon n" + std::to_string(address_) + " was found";
    view_.cancel_text = "OK";
    view_.progress = view_.progress_max;
    return step_end_result::found;
  }
  // With 10 steps, index 8 leads on to step 9, and index 9 ends the pass.
  if (index_ < step_count() - 1) {
    search_step(index_ + 1);
    return step_end_result::next_step;
  }
  if (infinite_checked) {
    ++passes_;
    search_step(0);
    return step_end_result::next_pass;
  }
  return step_end_result::closed;
}

std::string rf_search::elapsed_text(double now, bool infinite_checked) const {
  const double elapsed = now - start_;
  std::string text = hms_text(elapsed);
  if (!view_.infinite_visible) return text;
  if (infinite_checked) return text + " / Infinite search";
  // The estimate covers the finished passes and the current one: 10 profiles with one pass done
  // give 20 dwell times.
  const float total = float(step_count_) * float(passes_ + 1) * float(dwell_ms()) / 1000.0f;
  // The total is never shown below the elapsed time, as steps may take longer than their dwell.
  return text + " / " + hms_text(std::max(double(total), elapsed));
}

}  // namespace vz
