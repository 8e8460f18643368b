// The random search of the track extrapolation model's parameters over recorded logs: one
// pass evaluates one parameter vector on every CSV log of a folder, a file per poll, in the
// current log player object; the pass's cost is the mean of the files' costs (the mean
// distance between the blended predictions and the reference track). The lowest pass cost
// and its vector are kept. The multi player window drives the passes from its timer and
// draws the vectors. GUI thread only.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace vz {

// What a search step needs of its window: start a pass with the vector it shows, poll the
// running pass, and tell whether there is nothing to do.
class multi_search_host {
 public:
  virtual ~multi_search_host() = default;
  virtual void start_pass() = 0;
  virtual bool poll_pass() = 0;
  virtual bool search_idle() = 0;
};

enum multi_search_state : int32_t { kSearchIdle = 0, kPassRunning = 1, kPassFinished = 2 };

class tmulti_searcher {
 public:
  virtual ~tmulti_searcher() = default;
  // The state machine: idle -> a pass runs -> finished -> the next pass or idle.
  void step(multi_search_host& host);
  virtual void begin_pass() = 0;
  // True when the pass has no more files.
  virtual bool process_next_file() { return true; }
  virtual std::string status_text() { return {}; }
  virtual void reset_state() { search_state = kSearchIdle; }
  virtual void reset_best() = 0;
  // A user pass keeps the vector it was given; a search pass continues from the best one.
  virtual void finish_pass(bool user_pass) = 0;

  int32_t search_state = kSearchIdle;
};

// The parameter vector: A, B, C, D (the weights of models 1 to 4), error correction (1 or
// 0), Kerr, the time shift in seconds, N1 .. N4.
constexpr size_t kParameterCount = 11;
enum parameter_index : size_t {
  kParamA = 0, kParamB, kParamC, kParamD, kParamErrorCorrection, kParamKerr, kParamTimeShift,
  kParamN1, kParamN2, kParamN3, kParamN4
};

struct extrapolation_best {
  float a = 1, b = 0, c = 0, d = 0, kerr = 1, time_shift = 0;
  std::array<int32_t, 4> n{2, 3, 4, 5};
  float cost = 1e9f;
};

class tmulti_searcher_extrapolation : public tmulti_searcher {
 public:
  tmulti_searcher_extrapolation();

  void begin_pass() override;
  bool process_next_file() override;
  std::string status_text() override;
  void reset_best() override;
  void finish_pass(bool user_pass) override;

  std::array<double, kParameterCount> parameter_vector{};
  std::string search_folder;
  const extrapolation_best& best() const { return best_; }
  // Sum of the file costs while the pass runs, then the pass mean; files that gave a cost.
  float pass_total = 0;
  int32_t pass_count = 0;
  const std::string& current_file() const { return current_file_; }

 private:
  void evaluate_file();
  // Whether the model's view of the vector is drawn on the map (after a pass).
  void show_track();

  std::vector<std::string> files_;
  size_t next_file_ = 0;
  int32_t find_result_ = 1;  // 0 while a file is at hand
  std::string current_file_;
  bool file_busy_ = false;
  extrapolation_best best_;
  std::string status_;
  double status_until_ = 0;  // mono seconds
};

}  // namespace vz
