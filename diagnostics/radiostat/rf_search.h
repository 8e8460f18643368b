// The search for one device that does not answer on the network's working radio
// settings: step by step the modem on the main port is moved to other radio settings for
// a dwell time, and after each step the device list is asked whether the device has
// come up. With a list of radio profile files each step sends one profile to the modem
// as a temporary profile; with a modem HW v2.7 each step sends one of 48 frequency offsets
// that the modem carries out itself. Plain logic: the window runs its timers and mirrors
// the view after every call.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "diagnostics/radiostat/radiostat_links.h"

namespace vz {

// ---- The radio profile list ----

// In the profiles folder: one profile file name per line, relative to that folder.
constexpr const char* kSearchListFile = "search___list.ini";
constexpr size_t kSearchLineMax = 255;

struct search_list {
  bool file_found = false;
  // The profiles folder joined with each usable line, in file order.
  std::vector<std::string> paths;
  // One text per line refused ("line 3: ..."); blank lines are no problem.
  std::vector<std::string> problems;
};
// A line is used when it names an existing file inside the profiles folder; a line that
// would leave the folder (absolute, or through "..") is refused without looking.
search_list read_search_list(const std::string& profiles_folder);

// ---- The frequency offsets ----

constexpr int kRfScanSteps = 48;
struct rf_scan_offset {
  double fraction;  // of 256 offset steps
  uint8_t flag;
};
extern const std::array<rf_scan_offset, kRfScanSteps> rf_scan_offset_table;
// The step's offset: the fraction x 256 rounded, limited to -127 .. 127; an index outside
// the table counts as its nearest end.
int32_t rf_scan_offset_steps(int index);
uint8_t rf_scan_flag(int index);
// The offset in kHz as the label shows it (26000/16384 kHz a step, the sign turned).
std::string rf_scan_offset_khz_text(int32_t offset);

// ---- Timing ----

constexpr uint32_t kDwellFastMs = 3500;
constexpr uint32_t kDwellMs = 13000;
// Modems HW v3.2 newer than this version step in kDwellFastMs.
constexpr int32_t kFastDwellAfterVersion = 7909;
constexpr int32_t kModemHw27 = 24;
constexpr int32_t kModemHw32 = 48;
uint32_t step_duration_ms(bool list_exists, const search_modem& device0);
// Whole seconds as hh:mm:ss.
std::string hms_text(double seconds);

// ---- The search ----

enum class search_mode { profile_list, frequency_offsets };
enum class step_end_result { next_step, found, next_pass, closed };

// What the window shows.
struct rf_search_view {
  std::string caption;
  std::string scan_freq_label;
  std::string profile_name_label;
  std::string cancel_text = "Cancel";
  bool infinite_visible = true;
  int progress = 0;
  int progress_max = 0;
  // Lines of the profile list that were refused at its last reading.
  std::vector<std::string> list_problems;
};

class rf_search {
 public:
  explicit rf_search(rf_search_network& network) : net_(network) {}

  // Restarts from step 0 whatever the state; now in seconds of any steady clock.
  void start(int32_t searched_address, double now);
  // The end of a dwell: found, the next step, the first step of another pass, or the end.
  step_end_result step_end(bool infinite_checked);
  // The elapsed time, and in profile-list mode the expected total or "Infinite search".
  std::string elapsed_text(double now, bool infinite_checked) const;
  // The elapsed-time timer has something to show.
  bool elapsed_running() const { return step_count_ != 0; }

  // Reads the list again; answers its length (0 when missing).
  int load_search_list();
  // Loads list entry index into the scan slot and sends it to the modem.
  void apply_scan_profile(int index, int32_t searched_address);
  int step_count();
  uint32_t dwell_ms() const { return step_duration_ms(net_.list_exists(), net_.device0()); }

  search_mode mode() const { return mode_; }
  int index() const { return index_; }
  int passes() const { return passes_; }
  int32_t searched_address() const { return address_; }
  const std::vector<std::string>& paths() const { return paths_; }
  const rf_search_view& view() const { return view_; }

 private:
  void search_step(int index);
  void profile_step(int index);
  void offset_step(int index);

  rf_search_network& net_;
  rf_search_view view_;
  search_mode mode_ = search_mode::profile_list;
  int32_t address_ = 0;
  int index_ = 0;
  int step_count_ = 0;
  int passes_ = 0;
  double start_ = 0;
  std::vector<std::string> paths_;
};

}  // namespace vz
